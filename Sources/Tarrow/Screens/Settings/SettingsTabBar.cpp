/*
 * Draws the strip of settings tabs and the Done button over it. The bar makes a fixed number of
 * cells up front; apply then gives them their titles, icons and selection and records the tab ids
 * in the same order, which is how a click on cell i finds the id to report. The cells paint
 * themselves, with a focus ring only when the focus did not come from the mouse.
 */
#include "Screens/Settings/SettingsTabBar.h"

#include "Kit/Typography.h"
#include "Kit/Widgets/FocusRing.h"
#include "Kit/Widgets/Painting.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>

namespace {

// Cells are made only in the constructor, so a tab beyond the fifth would get no cell until this
// number is raised.
constexpr int tabCount = 5;
constexpr int spacing = 4;
constexpr int margin = 8; // above and below the cells
constexpr int symbolSize = 18;
// The symbol is centred in a slightly larger frame: (22 - 18) / 2 leaves 2 pixels above it.
constexpr int symbolFrame = 22;
constexpr int doneInset = 14;

} // namespace

SettingsTabCell::SettingsTabCell(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setFixedSize(width, height);
    setFocusPolicy(Qt::StrongFocus);
}

void SettingsTabCell::focusInEvent(QFocusEvent* event) {
    // The window coming back, or a menu closing, gives back the focus as it came.
    const Qt::FocusReason reason = event->reason();
    // For the three excluded reasons byKeyboard_ keeps its earlier value, so a ring shown before
    // switching windows is shown again. Any other reason but the mouse counts as keyboard,
    // including focus set by code.
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && reason != Qt::MenuBarFocusReason)
        byKeyboard_ = reason != Qt::MouseFocusReason;
    QAbstractButton::focusInEvent(event);
}

void SettingsTabCell::apply(const SettingsViewModel::Tab& tab) {
    setText(tab.title);
    setAccessibleName(tab.title);
    icon_ = tab.icon;
    setChecked(tab.selected);
    // The icon is a plain member that Qt does not watch, so the repaint is asked for here.
    update();
}

void SettingsTabCell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool selected = isChecked();
    const QColor ink = Painting::resolve(selected ? Theme::Token::selectedTab : Theme::Token::secondary, this);
    if (selected) {
        QColor fill = palette().color(QPalette::WindowText);
        // A tenth of the window's text colour, so the fill follows light and dark palettes.
        fill.setAlphaF(0.10);
        painter.fillPath(Painting::rounded(rect(), 8), fill);
    }
    const QFont font = Typography::system(11, selected ? QFont::DemiBold : QFont::Normal);
    const int titleHeight = QFontMetrics(font).height();
    // Centres frame, 3-pixel gap and title as one block; the title height is measured in the
    // weight being drawn.
    const int top = (height - symbolFrame - 3 - titleHeight) / 2;
    painter.drawPixmap((width - symbolSize) / 2, top + (symbolFrame - symbolSize) / 2,
                       Painting::symbol(icon_, ink, symbolSize, this));
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(QRect(0, top + symbolFrame + 3, width, titleHeight), Qt::AlignCenter, text());
    if (hasFocus() && byKeyboard_) Painting::focusRing(painter, rect(), 8, this);
}

SettingsTabBar::SettingsTabBar(std::function<void(const std::string&)> chosen, std::function<void()> done,
                               QWidget* parent)
    : QWidget(parent), chosen_(std::move(chosen)) {
    setObjectName(QStringLiteral("settingsTabBar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, margin, 0, margin);
    row->setSpacing(spacing);
    // Equal stretches on both sides keep the cells centred whatever the bar's width.
    row->addStretch(1);
    for (int i = 0; i < tabCount; ++i) {
        auto* cell = new SettingsTabCell(this);
        // The strip shows what the model selects; a click only asks for it.
        connect(cell, &QAbstractButton::clicked, this, [this, i] {
            // ids_ is empty until the first apply and may be shorter than the row of cells; a
            // click on a cell without an id does nothing.
            if (static_cast<size_t>(i) < ids_.size()) chosen_(ids_[static_cast<size_t>(i)]);
        });
        cells_.push_back(cell);
        row->addWidget(cell);
    }
    row->addStretch(1);
    // "Done" is laid over the strip's trailing edge, outside the centred row.
    done_ = new QPushButton(QStringLiteral("Done"), this);
    done_->setDefault(true);
    done_->setAutoDefault(true);
    // The style draws a default button ringed whether it holds the focus or not.
    ringWhileFocused(done_);
    connect(done_, &QPushButton::clicked, this, std::move(done));
    setFixedHeight(SettingsTabCell::height + 2 * margin);
}

void SettingsTabBar::apply(const std::vector<SettingsViewModel::Tab>& tabs) {
    ids_.clear();
    // Stops at the shorter of the two lists, so ids_ never grows past the cells.
    for (size_t i = 0; i < cells_.size() && i < tabs.size(); ++i) {
        ids_.push_back(tabs[i].id);
        cells_[i]->apply(tabs[i]);
    }
}

// No layout manages the Done button, so it is placed by hand at each resize: its right edge stays
// 14 pixels from the bar's, centred in height.
void SettingsTabBar::resizeEvent(QResizeEvent*) {
    const QSize button = done_->sizeHint();
    done_->setGeometry(width() - doneInset - button.width(), (height() - button.height()) / 2, button.width(),
                       button.height());
}
