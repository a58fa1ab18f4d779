/*
 * Lays out one storage item as a row whose widgets are created once and then refilled by `apply`.
 * The handlers capture the row, not the item, and read `vm_` when the user acts, so a reused row
 * reports the item it shows now. The pill's popover, the button and the context menu all pass
 * through the same `Actions` callbacks, and each callback is tested before use because the holder
 * may leave it empty.
 */
#include "Screens/Storage/Common/ItemRowView.h"

#include "Kit/SessionStyles.h"
#include "Kit/Typography.h"
#include "Kit/Widgets/Bars.h"
#include "Kit/Widgets/LevelViews.h"
#include "Kit/Widgets/Painting.h"
#include "Kit/Widgets/Pills.h"
#include "Kit/Widgets/Texts.h"
#include "Screens/Storage/Common/ItemPill.h"
#include "Screens/Storage/Common/SizeAndLevel.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include <algorithm>

namespace {

// The checkbox and the lock both get this width plus 4. Only one of them is visible after `apply`,
// so titles line up in rows of either kind.
constexpr int lockWidth = 16;
constexpr int gaugeWidth = 200;
// In a row narrower than `fullGaugeRow` the gauge gives way first, down to
// `narrowestGauge`, so that the title keeps its room at the window's smallest size. The rows
// of a list are equally wide, so their gauges stay in one column.
constexpr int fullGaugeRow = 900;
constexpr int narrowestGauge = 120;
constexpr int sizeWidth = 76;
constexpr int pillWidth = 100;

} // namespace

ItemRowView::ItemRowView(Actions actions, QWidget* parent) : QWidget(parent), actions_(std::move(actions)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(12);

    check_ = new QCheckBox(this);
    check_->setFixedWidth(lockWidth + 4);
    // `clicked` fires for user clicks but not for `setChecked`, so `apply` can set the box without
    // reporting a tick.
    connect(check_, &QCheckBox::clicked, this, [this](bool on) {
        if (actions_.tick) actions_.tick(vm_.id.toStdString(), on);
    });
    row->addWidget(check_);
    lock_ = new QLabel(this);
    lock_->setFixedWidth(lockWidth + 4);
    lock_->setAlignment(Qt::AlignCenter);
    paintLock();
    row->addWidget(lock_);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto* titleLine = new QHBoxLayout;
    titleLine->setSpacing(6);
    title_ = new FittedText(QString(), Typography::body(), std::nullopt, 1.0, this);
    title_->setElideMode(Qt::ElideMiddle);
    title_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    titleLine->addWidget(title_);
    badge_ = new AssistantBadge(SessionStyles::assistant(Assistant::codex), this);
    titleLine->addWidget(badge_);
    // The stretch takes the spare width, which keeps the badge right beside the title.
    titleLine->addStretch(1);
    texts->addLayout(titleLine);
    why_ = new FittedText(QString(), Typography::caption(), Theme::Token::secondary, 1.0, this);
    // The ignored horizontal policy keeps a long explanation from widening the row; it gets
    // whatever width is left.
    why_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    texts->addWidget(why_);
    row->addLayout(texts, 1);
    row->addSpacing(12);

    next_ = new QPushButton(this);
    next_->setFont(Typography::callout());
    next_->setCursor(Qt::PointingHandCursor);
    // One button serves both next steps, so the step is looked up at the time of the click.
    connect(next_, &QPushButton::clicked, this, [this] {
        if (vm_.next == ItemRowViewModel::NextStep::check && actions_.check) actions_.check(vm_.id.toStdString());
        if (vm_.next == ItemRowViewModel::NextStep::showFiles && actions_.showFiles) actions_.showFiles(vm_.paths);
    });
    row->addWidget(next_);

    gauge_ = new LevelGauge({}, 1, this);
    gauge_->setFixedWidth(gaugeWidth);
    row->addWidget(gauge_);
    const SizeAndLevel ending = addSizeAndLevel(row, this, sizeWidth, pillWidth);
    size_ = ending.size;
    pill_ = ending.pill;
    ItemPill::Actions pillActions;
    // The popover knows nothing of item ids, so these wrappers add the current id or paths. "Open
    // full check…" ends in the same `check` action as the row's own button.
    pillActions.check = [this](QObject* receiver, std::function<void(ZovazozErar::CheckReport)> done) {
        if (actions_.checkItem) actions_.checkItem(receiver, vm_.id.toStdString(), std::move(done));
    };
    pillActions.openFullCheck = [this] {
        if (actions_.check) actions_.check(vm_.id.toStdString());
    };
    pillActions.showInFiles = [this] {
        if (actions_.showFiles) actions_.showFiles(vm_.paths);
    };
    pillActions.showInFileManager = [this] {
        if (actions_.reveal && vm_.revealPath) actions_.reveal(*vm_.revealPath);
    };
    itemPill_ = new ItemPill(pill_, std::move(pillActions));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ItemRowView::apply(const ItemRowViewModel& vm) {
    // An unchanged item is skipped to avoid needless updates. The id test lets a first call
    // through even if its model equals the default one, since the widgets have not been filled by
    // then.
    if (vm == vm_ && !vm_.id.isEmpty()) return;
    vm_ = vm;
    check_->setVisible(vm.checkable);
    check_->setChecked(vm.checked);
    check_->setAccessibleName(vm.checkLabel);
    lock_->setVisible(!vm.checkable);
    lock_->setToolTip(vm.lockHelp);
    title_->setText(vm.title);
    title_->setToolTip(vm.title);
    badge_->setVisible(vm.codexBadge);
    why_->setText(vm.why);
    next_->setVisible(vm.next != ItemRowViewModel::NextStep::none);
    next_->setText(vm.nextTitle);
    next_->setToolTip(vm.nextHelp);
    gauge_->setVisible(vm.gaugeLargest.has_value());
    // The gauge has a single part, the item's own bytes, measured against the largest item of the
    // list.
    if (vm.gaugeLargest) gauge_->setParts(levelGaugeParts({{vm.level, vm.bytes}}), *vm.gaugeLargest);
    size_->setText(vm.size);
    pill_->setLevel(vm.level);
    // The popover's two "Show in" buttons depend on the same two values as the context menu
    // entries, so both offer the same ways on.
    itemPill_->setItem(vm.title, vm.level, vm.menuShowsFiles, vm.revealPath.has_value());
}

void ItemRowView::paintLock() {
    // The colour is baked into the pixmap, so the lock must be painted again whenever the palette
    // changes; `changeEvent` does that.
    lock_->setPixmap(Painting::symbol(QStringLiteral("lock-fill"),
                                      Painting::resolve(Theme::Paint(Theme::Token::gray, 0.7), this), 12, this));
}

void ItemRowView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The gauge gives up one unit for each unit the row is short of 900: a row of 860 gets 160,
    // one of 820 gets 120, and narrower rows stay at 120. Rows wider than 900 are held at 200.
    const int gauge = std::clamp(gaugeWidth - (fullGaugeRow - width()), narrowestGauge, gaugeWidth);
    // A fixed width sets the minimum too, so the minimum tells the current width. Skipping an
    // equal value avoids another layout pass on each resize.
    if (gauge_->minimumWidth() != gauge) gauge_->setFixedWidth(gauge);
}

void ItemRowView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) paintLock();
}

QMenu* ItemRowView::contextMenu() {
    // The menu is built afresh because its entries depend on the current item. The row owns it,
    // and a pointer from an earlier call is invalid after this.
    delete menu_;
    menu_ = new QMenu(this);
    if (vm_.menuShowsFiles)
        menu_->addAction(QStringLiteral("Show in Files"), this, [this] {
            if (actions_.showFiles) actions_.showFiles(vm_.paths);
        });
    if (vm_.revealPath)
        menu_->addAction(QStringLiteral("Show in File Manager"), this, [this] {
            // The path is tested again because `apply` may have replaced the item while the menu
            // was open.
            if (actions_.reveal && vm_.revealPath) actions_.reveal(*vm_.revealPath);
        });
    return menu_;
}

void ItemRowView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = contextMenu();
    // `popup` returns at once, so the menu has to outlive this handler, which the member pointer
    // ensures. A menu without entries is not opened.
    if (!menu->isEmpty()) menu->popup(event->globalPos());
}
