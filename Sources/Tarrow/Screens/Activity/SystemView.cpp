/*
 * Lays out the System screen once and afterwards only refills it. `SystemView` builds the header,
 * range picker, tiles, core grid and two process lists in its constructor, and `apply` hands each
 * its part of a new view model. A process list stores whole rows in its model under a private
 * role, from which the delegate paints, answers tool tips and finds the popover's content. The
 * delegate's fixed row height and the figure's rectangle are shared by painting, sizing and hit
 * testing, so they have to change together.
 */
#include "Screens/Activity/SystemView.h"

#include "Screens/Activity/LiveTileView.h"

#include "Kit/IdListModel.h"
#include "Kit/SessionStyles.h"
#include "Kit/Typography.h"
#include "Kit/Widgets/Cards.h"
#include "Kit/Widgets/CoreGrid.h"
#include "Kit/Widgets/Painting.h"
#include "Kit/Widgets/CoresPopover.h"
#include "Kit/Widgets/Pills.h"
#include "Kit/Widgets/ScrollingPage.h"
#include "Kit/Widgets/SectionHeader.h"
#include "Kit/Widgets/Texts.h"

#include <QBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QToolTip>

namespace {

// `setList` writes a row under this role and `rowOf` reads it back; an index without it yields a
// default row.
constexpr int rowRole = Qt::UserRole + 1;
constexpr int rowHeight = 46; // the name over its pid and command line

ProcessListRow rowOf(const QModelIndex& index) { return index.data(rowRole).value<ProcessListRow>(); }

// Where a row's figure sits, at its trailing end.
QRect figureRect(const QRect& row) {
    // `QRect::right()` is the last pixel inside the rectangle, hence the + 1. A row from 0 with
    // width 500 has right 499, so the figure starts at 390 and ends flush with the row.
    constexpr int figureWidth = 110;
    return QRect(row.right() + 1 - figureWidth, row.top(), figureWidth, row.height());
}

} // namespace

ProcessRowDelegate::ProcessRowDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

// Has to agree with `setList`, which multiplies the same constant by the row count to size the
// list.
QSize ProcessRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return {option.rect.width(), rowHeight};
}

void ProcessRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const ProcessListRow row = rowOf(index);
    const Appearance appearance = Theme::appearanceOf(option.palette);
    const QColor primary = option.palette.color(QPalette::Text);
    const QColor secondary = Theme::color(Theme::Token::secondary, appearance);
    // Text keeps six pixels clear above and below, leaving 34 of the 46. Selection, divider and
    // focus ring use the full `option.rect`.
    const QRect rect = option.rect.adjusted(0, 6, 0, -6);
    painter->save();
    if (option.state & QStyle::State_Selected) {
        QColor highlight = option.palette.color(QPalette::Highlight);
        // Only a faint tint, since the texts keep their ordinary colours on a selected row.
        highlight.setAlphaF(0.16f);
        painter->fillRect(option.rect, highlight);
    }
    QColor divider = option.palette.color(QPalette::Mid);
    divider.setAlphaF(0.6f);
    // `bottom()` is the row's last pixel line, so the divider stays inside this row and the next
    // one does not paint over it.
    painter->fillRect(QRect(option.rect.left(), option.rect.bottom(), option.rect.width(), 1), divider);

    // The figure on the right.
    const QRect figure = figureRect(rect);
    const QFont body = Typography::body();
    const int flags = Qt::AlignRight | Qt::AlignVCenter;
    painter->setPen(secondary);
    if (row.cpu.cores) {
        const QFont small = Typography::system(10);
        const int h1 = QFontMetrics(body).height(), h2 = QFontMetrics(small).height();
        // Centres the two lines as one block: with font heights of 17 and 13 the top margin is (34
        // - 30) / 2 = 2.
        const int top = rect.top() + (rect.height() - h1 - h2) / 2;
        painter->setFont(body);
        painter->drawText(QRect(figure.left(), top, figure.width(), h1), flags, row.cpu.share);
        painter->setFont(small);
        painter->drawText(QRect(figure.left(), top + h1, figure.width(), h2), flags, *row.cpu.cores);
    } else {
        painter->setFont(body);
        // One delegate serves both lists: a memory text wins when there is one, otherwise the row
        // shows its CPU share.
        painter->drawText(figure, flags, row.memory.isEmpty() ? row.cpu.share : row.memory);
    }

    // The mark after the name, then the name in what is left.
    QSize markSize;
    BadgeStyle mark;
    // `markSize` stays invalid without a mark, and the checks below use that to tell whether there
    // is one to make room for and draw.
    if (row.mark != ProcessListRow::Mark::none) {
        mark =
            SessionStyles::assistant(row.mark == ProcessListRow::Mark::claude ? Assistant::claude : Assistant::codex);
        if (row.mark == ProcessListRow::Mark::claude) mark.color = Theme::Token::accent;
        markSize = PillPainting::assistantBadgeSize(mark);
    }
    // With the figure at 390, the row at 0 and a mark 50 wide, the name gets 390 - 8 - 58 = 324
    // pixels. The floor of 0 keeps a very narrow row from passing a negative width on.
    const int nameRoom = std::max(0, figure.left() - 8 - rect.left() - (markSize.isValid() ? markSize.width() + 8 : 0));
    const QFontMetrics metrics(body);
    const QString name = metrics.elidedText(row.name, Qt::ElideMiddle, nameRoom);
    const QFont caption = Typography::caption();
    const QFontMetrics captionMetrics(caption);
    const int nameTop = rect.top() + (rect.height() - metrics.height() - captionMetrics.height()) / 2;
    const QRect nameLine(rect.left(), nameTop, nameRoom, metrics.height());
    painter->setFont(body);
    painter->setPen(primary);
    painter->drawText(nameLine, Qt::AlignLeft | Qt::AlignVCenter, name);
    if (markSize.isValid()) {
        // Measured from the shortened name, not from its room, so the mark follows directly after
        // a short name.
        const int x = rect.left() + metrics.horizontalAdvance(name) + 8;
        PillPainting::assistantBadge(
            *painter, QRectF(QPointF(x, nameLine.center().y() - markSize.height() / 2.0 + 0.5), markSize), mark,
            appearance);
    }
    // The mark stands on the name's line alone, so the detail may use its width as well.
    const int detailRoom = std::max(0, figure.left() - 8 - rect.left());
    painter->setFont(caption);
    painter->setPen(secondary);
    painter->drawText(QRect(rect.left(), nameLine.bottom() + 1, detailRoom, captionMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      captionMetrics.elidedText(row.detail, Qt::ElideMiddle, detailRoom));
    Painting::rowFocusRing(*painter, option, option.rect);
    painter->restore();
}

// Returns true in both cases, so the base class does not show a tool tip of its own.
bool ProcessRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) {
    // The command is the name's help; the figure opens its own popover instead.
    if (figureRect(option.rect).contains(event->pos())) {
        // Takes away a tip still open from the name when the pointer moves on to the figure.
        QToolTip::hideText();
        return true;
    }
    const ProcessListRow row = rowOf(index);
    // Without a command line the tip falls back to the detail, which is then just the pid.
    QToolTip::showText(event->globalPos(), row.command.isEmpty() ? row.detail : row.command, view);
    return true;
}

ProcessListView::ProcessListView(const QString& title, QWidget* parent, const OneShotTimers& timers)
    : QWidget(parent), model_(new IdListModel(this)), view_(new QListView(this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new SubHeader(title, std::nullopt, this));
    column->addSpacing(6);
    view_->setModel(model_);
    view_->setItemDelegate(new ProcessRowDelegate(view_));
    view_->setFrameShape(QFrame::NoFrame);
    // The list is made exactly as tall as its rows in `setList`, so the surrounding page does the
    // scrolling.
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Lets the view measure one row for all of them, which holds only while `sizeHint` gives every
    // row the same height.
    view_->setUniformItemSizes(true);
    view_->viewport()->setBackgroundRole(QPalette::Window);
    // Without tracking, Qt sends move events only while a button is held, and resting the pointer
    // would go unnoticed.
    view_->viewport()->setMouseTracking(true);
    // Resting the pointer on a CPU figure opens the per-core popover.
    hover_ = new HoverPopover(
        view_->viewport(),
        [this](QPoint point) -> std::optional<HoverPopover::Spot> {
            const QModelIndex index = view_->indexAt(point);
            if (!index.isValid()) return std::nullopt;
            const QRect figure = figureRect(view_->visualRect(index));
            if (!figure.contains(point)) return std::nullopt;
            // The row and `coreLoads_` are read when the pointer rests, not when the list is
            // built. A source set later through `setCoreLoads` and the latest rows are therefore
            // used.
            return coresSpot(index.data(IdListModel::idRole).toString(), figure, rowOf(index).cpu.popover, coreLoads_);
        },
        timers());
    column->addWidget(view_);
    empty_ = new EmptyNote(QStringLiteral("Reading…"), this);
    column->addWidget(empty_);
    column->addStretch();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void ProcessListView::setList(const ProcessListViewModel& list) {
    std::vector<IdListModel::Row> rows;
    for (const ProcessListRow& row : list.rows)
        rows.push_back({QString::number(row.pid), {{rowRole, QVariant::fromValue(row)}}});
    model_->setRows(std::move(rows));
    // Ten rows make 460 pixels.
    view_->setFixedHeight(static_cast<int>(list.rows.size()) * rowHeight);
    view_->setVisible(!list.rows.empty());
    // Only the presence of the note counts here; the text on screen is the one given to the label
    // in the constructor.
    empty_->setVisible(list.emptyNote.has_value());
}

SystemView::SystemView(Actions actions, QWidget* parent, const OneShotTimers& timers)
    : QScrollArea(parent), actions_(std::move(actions)) {
    // Comes first, because the page that `widget()` returns is the parent of what follows.
    QVBoxLayout* column = scrollingPage(this, 20);
    QWidget* page = widget();

    auto* top = new QHBoxLayout;
    header_ = new SectionHeader(QStringLiteral("System"), false, QString(), page);
    top->addWidget(header_, 1, Qt::AlignTop);
    range_ = new ChartRangePicker(page);
    top->addWidget(range_, 0, Qt::AlignTop);
    column->addLayout(top);
    // The picker speaks in indexes and `apply` casts the range back the same way, so its order
    // must match the values of `ChartRange`.
    connect(range_, &ChartRangePicker::rangeChosen, this, [this](int index) {
        if (actions_.chooseRange) actions_.chooseRange(static_cast<ChartRange>(index));
    });

    // Five, the number of tiles that `SystemTiles::tiles` builds.
    tiles_ = new LiveTileRow(5, page, timers);
    tiles_->setCoreLoads(actions_.coreLoads);
    column->addWidget(tiles_);

    auto* cores = new QVBoxLayout;
    cores->setSpacing(8);
    auto* coresHeading = new QHBoxLayout;
    auto* coresTitle = new QLabel(QStringLiteral("Cores"), page);
    coresTitle->setFont(Typography::headline());
    coresHeading->addWidget(coresTitle);
    coresHeading->addStretch();
    coresNote_ = new SecondaryLabel(QString(), Typography::caption(), page);
    coresHeading->addWidget(coresNote_);
    cores->addLayout(coresHeading);
    coresEmpty_ = new EmptyNote(QStringLiteral("Reading…"), page);
    cores->addWidget(coresEmpty_);
    cores_ = new CoreGrid(CoreGrid::Layout{}, page);
    cores->addWidget(cores_);
    column->addLayout(cores);

    auto* lists = new QHBoxLayout;
    lists->setSpacing(18);
    byCPU_ = new ProcessListView(QStringLiteral("Busiest by CPU"), page, timers);
    byMemory_ = new ProcessListView(QStringLiteral("Most memory"), page, timers);
    // Reads the member, since the constructor's parameter has already been moved from.
    byCPU_->setCoreLoads(actions_.coreLoads);
    byMemory_->setCoreLoads(actions_.coreLoads);
    lists->addWidget(byCPU_, 1, Qt::AlignTop);
    lists->addWidget(byMemory_, 1, Qt::AlignTop);
    column->addLayout(lists);
    column->addStretch();
}

void SystemView::apply(const SystemViewModel& vm) {
    // The copy is kept so that `viewModel()` returns what is on screen, and the widgets below are
    // filled from it.
    viewModel_ = vm;
    header_->setSubtitle(viewModel_.subtitle);
    range_->setRange(static_cast<int>(viewModel_.range));
    tiles_->setTiles(viewModel_.tiles);
    coresNote_->setText(viewModel_.coresNote.value_or(QString()));
    coresEmpty_->setVisible(viewModel_.coresEmptyNote.has_value());
    cores_->setCores(viewModel_.cores);
    cores_->setVisible(!viewModel_.cores.empty());
    byCPU_->setList(viewModel_.byCPU);
    byMemory_->setList(viewModel_.byMemory);
}
