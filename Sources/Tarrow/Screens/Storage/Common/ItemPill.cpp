/*
 * Attaches a popover to a pill and rebuilds its content whenever it opens or its data changes.
 * `PillPopover` filters the pill's mouse events, keeps one popup frame and swaps a single inner
 * widget in it. `ItemPill` plugs into it twice: `check` runs on opening and `fill` draws the
 * content. A finished check stores its report, rebuilds the view model and refreshes the popover,
 * so `fill` reads only the view model for what to show.
 */
#include "Screens/Storage/Common/ItemPill.h"

#include "Screens/Storage/Checks/CheckViews.h"

#include "Kit/Typography.h"
#include "Kit/Widgets/Texts.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFrame>
#include <QLayout>
#include <QMouseEvent>
#include <QPushButton>

using namespace ZovazozErar;

PillPopover::PillPopover(QWidget* pill, int width, Content content, std::function<void()> opening)
    : pill_(pill), width_(width), content_(std::move(content)), opening_(std::move(opening)) {
    pill_->setCursor(Qt::PointingHandCursor);
    pill_->installEventFilter(this);
}

// The popup is also a child of the pill, so it may already be gone. The `QPointer` is null then,
// and the delete does nothing.
PillPopover::~PillPopover() { delete popup_; }

bool PillPopover::shown() const { return popup_ && popup_->isVisible(); }

QWidget* PillPopover::popup() const { return shown() ? popup_.data() : nullptr; }

// Only a left-button release on the pill toggles the popover. Returning true consumes that event,
// so the pill's own handler does not see it.
bool PillPopover::eventFilter(QObject* watched, QEvent* event) {
    if (watched == pill_ && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        toggle();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void PillPopover::toggle() {
    if (shown()) {
        popup_->close();
        return;
    }
    // The frame is created on the first opening and reused afterwards, since closing only hides
    // it.
    if (!popup_) {
        popup_ = new QFrame(pill_, Qt::Popup);
        // The click that closes the popover is not also a click on the pill that opens it again.
        popup_->setAttribute(Qt::WA_NoMouseReplay);
        popup_->setFixedWidth(width_);
        auto* layout = new QVBoxLayout(popup_);
        layout->setContentsMargins(16, 16, 16, 16);
    }
    // This runs while the popup is still hidden. A report delivered at once makes `refresh` return
    // early, and the `build` below picks it up; a later report arrives through `refresh`.
    if (opening_) opening_();
    build();
    fit();
    // The arrow's place: the popover hangs below the pill, its trailing edge at the pill's.
    const QPoint below = pill_->mapToGlobal(QPoint(pill_->width(), pill_->height()));
    // The popup's width is needed here, so `fit` has to come first. A pill whose lower right
    // corner is at (700, 200) puts a popup 400 wide at (300, 204).
    popup_->move(below.x() - popup_->width(), below.y() + 4);
    popup_->show();
}

void PillPopover::refresh() {
    if (!shown()) return;
    build();
    fit();
}

void PillPopover::fit() {
    // Wrapped lines need the height that goes with the fixed width, which adjustSize misses.
    QLayout* layout = popup_->layout();
    // The content has just been swapped, so the layout must be recomputed before it is asked for a
    // height.
    layout->activate();
    popup_->resize(width_, layout->hasHeightForWidth() ? layout->heightForWidth(width_) : layout->sizeHint().height());
}

void PillPopover::build() {
    // The old content is destroyed at once, including its buttons, so this must not run from
    // inside one of their click handlers.
    delete inside_;
    inside_ = new QWidget(popup_);
    popup_->layout()->addWidget(inside_);
    content_(inside_);
}

// The popover's callbacks use the other members. It is declared last in the class, so it is
// destroyed before them.
ItemPill::ItemPill(LevelPill* pill, Actions actions)
    : QObject(pill),
      pill_(pill),
      actions_(std::move(actions)),
      popover_(
          pill, 400, [this](QWidget* popup) { fill(popup); }, [this] { check(); }) {}

void ItemPill::setItem(const QString& title, Level level, bool hasFiles, bool hasPath) {
    title_ = title;
    level_ = level;
    hasFiles_ = hasFiles;
    hasPath_ = hasPath;
    vm_ = ItemPillViewModel::build(title_, level_, report_, hasFiles_, hasPath_);
    pill_->setToolTip(vm_.tooltip);
    popover_.refresh();
}

void ItemPill::toggle() { popover_.toggle(); }

void ItemPill::check() {
    if (!actions_.check) return;
    // The report is kept even when the popover has closed meanwhile: the next opening shows it.
    actions_.check(this, [this](CheckReport report) {
        // The view model has to be rebuilt before the refresh, because `fill` reads it and not the
        // report.
        report_ = std::move(report);
        vm_ = ItemPillViewModel::build(title_, level_, report_, hasFiles_, hasPath_);
        popover_.refresh();
    });
}

void ItemPill::fill(QWidget* popup) {
    auto* column = new QVBoxLayout(popup);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* title = new FittedText(vm_.title, Typography::system(13, QFont::DemiBold), std::nullopt, 1.0, popup);
    title->setElideMode(Qt::ElideMiddle);
    column->addWidget(title);
    // No verdict means that no check has finished yet. On later openings the previous report stays
    // visible while the new check runs, as `check` does not clear it.
    if (!vm_.verdict) {
        column->addWidget(checkingRow(popup));
    } else {
        column->addWidget(new VerdictBanner(*vm_.verdict, vm_.headline, popup));
        for (const QString& fact : vm_.facts) column->addWidget(factLine(fact, Typography::callout(), popup));
        if (vm_.chats) column->addWidget(new SecondaryLabel(*vm_.chats, Typography::callout(), popup));
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    const auto add = [&](const QString& text, const std::function<void()>& action) {
        auto* button = new QPushButton(text, popup);
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, action] {
            // Closing comes before the action: the popup is only hidden, so this button survives,
            // and a `setItem` triggered by the action finds a closed popover and does not delete
            // the button during its own click.
            popover_.toggle(); // closes
            if (action) action();
        });
        buttons->addWidget(button);
    };
    if (vm_.openFullCheck) add(QStringLiteral("Open full check…"), actions_.openFullCheck);
    if (vm_.showInFiles) add(QStringLiteral("Show in Files"), actions_.showInFiles);
    if (vm_.showInFileManager) add(QStringLiteral("Show in File Manager"), actions_.showInFileManager);
    column->addLayout(buttons);
}

void fillLevelHelp(QWidget* popup) {
    auto* column = new QVBoxLayout(popup);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new LevelHelp(popup));
}

LevelInfoPill::LevelInfoPill(Level level, QWidget* parent)
    : LevelPill(level, parent), popover_(this, 380, fillLevelHelp) {
    setToolTip(ItemPillViewModel::levelTooltip(level));
}
