/*
 * Builds a project's row once and afterwards refreshes it in place. The constructor creates the
 * header and the body, including parts that may be hidden, and wires clicks to the functions in
 * Actions. Each apply stores the view model, pushes its texts, colours and visibility into those
 * widgets, and updates the item rows by key. The row does not change its own open state: a header
 * click asks the toggle action, and the result comes back through a later apply.
 */
#include "Screens/Storage/Projects/ProjectRowView.h"

#include "Kit/Typography.h"
#include "Kit/Widgets/Bars.h"
#include "Kit/Widgets/LevelViews.h"
#include "Kit/Widgets/Painting.h"
#include "Kit/Widgets/Pills.h"
#include "Kit/Widgets/Texts.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTransform>

namespace {

PillStyle alertPill(const QString& text) {
    return {text, Theme::Paint(Theme::Token::leftover), Theme::Paint(Theme::Token::inUse)};
}

// The open row's box: the secondary background in a rounded rectangle.
class Box : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(Painting::rounded(rect(), 12), Painting::secondaryFill(this));
    }
};

} // namespace

// The whole header takes the click.
class ProjectRowView::Header : public QWidget {
public:
    Header(std::function<void()> click, QWidget* parent) : QWidget(parent), click_(std::move(click)) {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // A press that is dragged off the header and released outside does not count as a click.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && click_) click_();
    }

private:
    std::function<void()> click_;
};

ProjectRowView::ProjectRowView(Actions actions, QWidget* parent) : QWidget(parent), actions_(std::move(actions)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    header_ = new Header([this] { clickHeader(); }, this);
    auto* row = new QHBoxLayout(header_);
    row->setContentsMargins(0, 10, 0, 10);
    row->setSpacing(14);
    chevron_ = new QLabel(header_);
    chevron_->setFixedWidth(12);
    chevron_->setAlignment(Qt::AlignCenter);
    row->addWidget(chevron_);

    // Fixed widths here and for the two size labels leave the gauge as the one stretching part, so
    // gauges of rows with equal width start and end at the same place.
    auto* nameBlock = new QWidget(header_);
    nameBlock->setFixedWidth(320);
    auto* texts = new QVBoxLayout(nameBlock);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(1);
    auto* nameLine = new QHBoxLayout;
    nameLine->setSpacing(6);
    name_ = new FittedText(QString(), Typography::system(13, QFont::DemiBold), std::nullopt, 1.0, nameBlock);
    name_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    nameLine->addWidget(name_);
    gone_ = new Pill(alertPill(QStringLiteral("Folder gone")), nameBlock);
    nameLine->addWidget(gone_);
    session_ = new Pill(alertPill(QStringLiteral("Open now")), nameBlock);
    nameLine->addWidget(session_);
    nameLine->addStretch();
    texts->addLayout(nameLine);
    subtitle_ = new FittedText(QString(), Typography::caption(), Theme::Token::secondary, 1.0, nameBlock);
    subtitle_->setElideMode(Qt::ElideMiddle);
    // Ignored means the path's own length puts no demand on the layout; a long one is cut in the
    // middle, which keeps its start and end readable.
    subtitle_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    texts->addWidget(subtitle_);
    row->addWidget(nameBlock);

    gauge_ = new LevelGauge({}, 1, header_);
    row->addWidget(gauge_, 1);
    total_ = new QLabel(header_);
    total_->setFont(Typography::body());
    total_->setFixedWidth(80);
    total_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(total_);
    removable_ = new QLabel(header_);
    removable_->setFont(Typography::caption());
    removable_->setFixedWidth(110);
    removable_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(removable_);
    column->addWidget(header_);

    body_ = new QWidget(this);
    auto* indent = new QHBoxLayout(body_);
    indent->setContentsMargins(26, 0, 0, 10);
    auto* box = new Box(body_);
    auto* stack = new QVBoxLayout(box);
    stack->setContentsMargins(14, 14, 14, 14);
    stack->setSpacing(2);
    // Item rows are inserted from index 0 of the stack, so they stay above the strip that is added
    // below.
    items_ = std::make_unique<KeyedRows<ItemRowView>>(stack, 0);
    auto* strip = new QHBoxLayout;
    strip->setContentsMargins(0, 6, 0, 0);
    strip->setSpacing(16);
    showAll_ = new QPushButton(box);
    showAll_->setFlat(true);
    showAll_->setCursor(Qt::PointingHandCursor);
    QPalette link = showAll_->palette();
    link.setColor(QPalette::ButtonText, Painting::resolve(Theme::Token::accent, this));
    showAll_->setPalette(link);
    connect(showAll_, &QPushButton::clicked, this, [this] {
        if (actions_.showAll) actions_.showAll();
    });
    strip->addWidget(showAll_);
    strip->addStretch();
    mark_ = new QPushButton(box);
    // One button serves two actions. The choice is made at click time from the last applied vm_,
    // so the action agrees with the text on the button.
    connect(mark_, &QPushButton::clicked, this, [this] {
        const auto action =
            vm_.sessions == ProjectRowViewModel::Sessions::marked ? actions_.checkAgain : actions_.markNotInUse;
        if (action) action();
    });
    strip->addWidget(mark_);
    neverTouch_ = new QCheckBox(QStringLiteral("Never touch this project"), box);
    neverTouch_->setToolTip(QStringLiteral("Leave everything in this project alone in every scan and clean-up"));
    // clicked reports user actions, while setChecked in apply does not emit it. With toggled,
    // refreshing the row could call the action again.
    connect(neverTouch_, &QCheckBox::clicked, this, [this](bool on) {
        if (actions_.neverTouch) actions_.neverTouch(on);
    });
    strip->addWidget(neverTouch_);
    stack->addLayout(strip);
    indent->addWidget(box);
    column->addWidget(body_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

ProjectRowView::~ProjectRowView() = default;

void ProjectRowView::clickHeader() {
    if (actions_.toggle) actions_.toggle();
}

void ProjectRowView::apply(const ProjectRowViewModel& vm, const std::vector<ItemRowViewModel>& items, int64_t largest,
                           bool isOpen) {
    // Kept because the mark button's handler reads vm_.sessions long after this call.
    vm_ = vm;
    open_ = isOpen;
    QPixmap chevron =
        Painting::symbol(QStringLiteral("chevron-right"), Painting::resolve(Theme::Token::secondary, this), 10, this);
    // The one right-pointing symbol serves both states: turned by 90 degrees it points down.
    if (isOpen) chevron = chevron.transformed(QTransform().rotate(90), Qt::SmoothTransformation);
    chevron_->setPixmap(chevron);
    header_->setAccessibleDescription(vm.headerHint);
    name_->setText(vm.name);
    name_->setToolTip(vm.name);
    gone_->setVisible(vm.folderGone);
    session_->setVisible(vm.sessions != ProjectRowViewModel::Sessions::none);
    session_->setToolTip(vm.sessionHelp);
    subtitle_->setText(vm.subtitle);
    subtitle_->setToolTip(vm.subtitle);
    gauge_->setParts(levelGaugeParts(vm.levels), largest);
    total_->setText(vm.total);
    removable_->setText(vm.removable);
    QPalette colors = removable_->palette();
    colors.setColor(QPalette::WindowText,
                    Painting::resolve(vm.canGo ? Theme::Token::accent : Theme::Token::secondary, this));
    removable_->setPalette(colors);

    body_->setVisible(isOpen);
    // Runs for closed rows too; body_ then merely stays hidden. Rows are matched by item id, and a
    // new one is made by the factory with the shared item actions.
    items_->show(
        items, [](const ItemRowViewModel& row) { return row.id; },
        [this] { return new ItemRowView(actions_.items, body_); },
        [](ItemRowView& view, const ItemRowViewModel& row) { view.apply(row); });
    // An empty optional hides the button and clears its label, so no text of an earlier view model
    // lingers.
    showAll_->setVisible(vm.showAll.has_value());
    showAll_->setText(vm.showAll.value_or(QString()));
    mark_->setVisible(vm.markButton.has_value());
    mark_->setText(vm.markButton.value_or(QString()));
    mark_->setToolTip(vm.markHelp);
    neverTouch_->setVisible(vm.offersNeverTouch);
    neverTouch_->setChecked(vm.neverTouch);

    // The pill is reused, so both branches set its style; otherwise a countdown would remain after
    // the sessions count as open again. With no sessions it gets the alert style too, but is
    // hidden.
    if (vm.sessions == ProjectRowViewModel::Sessions::marked)
        session_->setStyle({vm.countdownText, Theme::Token::secondary, Theme::Paint(Theme::Token::secondary)});
    else session_->setStyle(alertPill(QStringLiteral("Open now")));
}

// isHidden looks at the pill's own flag, so the answer holds even when the window was never shown;
// isVisible would be false then.
QString ProjectRowView::sessionText() const { return session_->isHidden() ? QString() : session_->style().text; }
