/*
 * Lays out the live indicator, the pause button and the refresh button in one row, and redraws
 * them from view models. The constructor builds the widgets once; each apply() then passes on
 * text, help, enabled state and symbol. Clicks go straight out as signals, so the buttons change
 * their look only with the next apply().
 */
#include "Shell/MainWindow/DetailToolbar.h"

#include "Kit/Typography.h"
#include "Kit/Widgets/Painting.h"
#include "Kit/Widgets/Spinner.h"
#include "Shell/MainWindow/LiveIndicator.h"

#include <QBoxLayout>
#include <QPainter>
#include <QToolButton>

namespace {

QToolButton* toolButton(QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    button->setFont(Typography::body());
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

void applyButton(QToolButton* button, const ToolbarButtonViewModel& vm) {
    button->setText(vm.text);
    button->setToolTip(vm.help);
    // A button that shows only its symbol takes its help text as the name screen readers announce.
    button->setAccessibleName(vm.text.isEmpty() ? vm.help : vm.text);
    // Goes before the colour is read below: a disabled widget's palette gives the disabled text
    // colour, so the symbol is drawn to match.
    button->setEnabled(vm.enabled);
    if (vm.symbol.isEmpty()) return;
    // Every refresh applies the toolbar; the symbol is drawn again only when it or its colour changed.
    const QColor color = button->palette().color(QPalette::ButtonText);
    const QString drawn = vm.symbol + u' ' + color.name(QColor::HexArgb);
    // The null check matters for the refresh button: apply() empties its icon while the spinner
    // runs but leaves the property, so a match alone would keep the symbol away after the scan.
    if (!button->icon().isNull() && button->property("drawnSymbol").toString() == drawn) return;
    button->setProperty("drawnSymbol", drawn);
    button->setIcon(QIcon(Painting::symbol(vm.symbol, color, 14, button)));
}

} // namespace

DetailToolbar::DetailToolbar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("detailToolbar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(6);
    live_ = new LiveIndicator(this);
    row->addWidget(live_);
    row->addStretch();
    pause_ = toolButton(this);
    row->addWidget(pause_);
    refresh_ = toolButton(this);
    row->addWidget(refresh_);
    // The spinner sits inside the refresh button, which stays pressable while storage is rescanned.
    spinner_ = new Spinner(16, refresh_);
    // Presses over the spinner fall through to the refresh button under it.
    spinner_->setAttribute(Qt::WA_TransparentForMouseEvents);
    spinner_->hide();
    auto* inside = new QHBoxLayout(refresh_);
    inside->setContentsMargins(0, 0, 0, 0);
    inside->addWidget(spinner_, 0, Qt::AlignCenter);
    connect(pause_, &QToolButton::clicked, this, &DetailToolbar::pauseClicked);
    connect(refresh_, &QToolButton::clicked, this, &DetailToolbar::refreshClicked);
}

void DetailToolbar::apply(const LiveIndicatorViewModel& live, const ToolbarButtonViewModel& pause,
                          const ToolbarButtonViewModel& refresh) {
    live_->apply(live);
    applyButton(pause_, pause);
    applyButton(refresh_, refresh);
    // Has to follow applyButton(), which would put the symbol back under the spinner.
    if (refresh.spinning) refresh_->setIcon(QIcon());
    // Keeps room for the 16-pixel spinner once the icon is gone; 0 lifts the limit again.
    refresh_->setMinimumWidth(refresh.spinning ? 32 : 0);
    spinner_->setVisible(refresh.spinning);
}

void DetailToolbar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(Painting::resolve(Theme::Paint(Theme::Token::gray, 0.25), this));
    painter.drawLine(0, height() - 1, width(), height() - 1);
}
