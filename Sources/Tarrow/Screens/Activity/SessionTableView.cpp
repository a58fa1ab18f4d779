/*
 * Draws the session table and turns clicks, keys and hovering on it into signals, tooltips and
 * popovers. setLines stores each TableLine whole in the model, and the delegate reads it back for
 * every height, paint, click and tooltip. Header, painting and hit tests all take their columns
 * from SessionColumns::of, so what is drawn and what reacts stay in the same place as long as they
 * start from the same line rectangle. The table never scrolls: after each setLines it fixes its
 * own height to the sum of its lines. Mouse and keyboard both report through the delegate's
 * signals.
 */
#include "Screens/Activity/SessionTableView.h"

#include "Kit/IdListModel.h"
#include "Kit/Typography.h"
#include "Kit/Widgets/Bars.h"
#include "Kit/Widgets/CoresPopover.h"
#include "Kit/Widgets/Painting.h"
#include "Kit/Widgets/Pills.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionButton>
#include <QToolTip>

namespace SessionColumns {

// Splits a line into its six columns, left to right. The second column takes the width the others
// leave, but is first given no less than 120 pixels; what that costs is then taken back from the
// columns in a fixed order.
std::array<QRect, 6> of(const QRect& line) {
    constexpr int restLeast = 120;
    std::array<int, 6> width = widths;
    int others = spacing * 5;
    for (int w : widths) others += w;
    width[1] = std::max(restLeast, line.width() - others);
    int shortage = restLeast - (line.width() - others);
    // Each column gives down to its least width before the next is asked, and the second column
    // comes last. With 90 pixels left for it the shortage is 30; if column 2 can spare only 20,
    // column 4 gives the other 10. A shortage that outlasts all four leaves the columns wider than
    // the line.
    for (size_t column : {2, 4, 3, 1}) {
        if (shortage <= 0) break;
        const int give = std::min(shortage, width[column] - least[column]);
        width[column] -= give;
        shortage -= give;
    }
    std::array<QRect, 6> rects;
    int x = line.left();
    for (size_t i = 0; i < width.size(); ++i) {
        rects[i] = QRect(x, line.top(), width[i], line.height());
        x += width[i] + spacing;
    }
    return rects;
}

} // namespace SessionColumns

namespace {

// setLines writes the whole line under this role; lineOf and fitHeight read it back as a
// TableLine, so the stored type must change in all three together.
constexpr int lineRole = Qt::UserRole + 1;

struct Ink {
    Appearance appearance;
    QColor primary;
    QColor secondary;
};

Ink inkOf(const QPalette& palette) {
    const Appearance appearance = Theme::appearanceOf(palette);
    return {appearance, palette.color(QPalette::Text), Theme::color(Theme::Token::secondary, appearance)};
}

void text(QPainter& painter, const QRect& rect, const QString& value, const QFont& font, const QColor& color,
          int flags = Qt::AlignLeft | Qt::AlignVCenter, Qt::TextElideMode elide = Qt::ElideRight) {
    // Measured and drawn in the same font, so the elided text fits the rectangle. The painter
    // keeps this font and pen afterwards; callers set their own again.
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(rect, flags, QFontMetrics(font).elidedText(value, elide, rect.width()));
}

// Two lines in a column: a first line and a caption under it, together centred vertically.
std::pair<QRect, QRect> twoLines(const QRect& column, const QFont& first, const QFont& second) {
    // The pair is the two heights plus 1 pixel between them. In a column 34 high, fonts of 16 and
    // 13 leave 4 pixels, so the first line starts 2 down and the second 19 down. In a column too
    // low for both, the offset turns negative and they spill over at top and bottom.
    const int h1 = QFontMetrics(first).height(), h2 = QFontMetrics(second).height();
    const int top = column.top() + (column.height() - h1 - 1 - h2) / 2;
    return {QRect(column.left(), top, column.width(), h1), QRect(column.left(), top + h1 + 1, column.width(), h2)};
}

void cpuCell(QPainter& painter, const QRect& column, const CpuFigure& cpu, const Ink& ink) {
    const int flags = Qt::AlignRight | Qt::AlignVCenter;
    // Without a figure in cores the share stands alone, centred on the line.
    if (!cpu.cores) return text(painter, column, cpu.share, Typography::body(), ink.secondary, flags);
    const QFont small = Typography::system(10);
    const auto [top, bottom] = twoLines(column, Typography::body(), small);
    text(painter, top, cpu.share, Typography::body(), ink.secondary, flags);
    text(painter, bottom, *cpu.cores, small, ink.secondary, flags);
}

void memoryCell(QPainter& painter, const QRect& column, const MemoryCellViewModel& memory, const Ink& ink) {
    constexpr int textWidth = 64, gap = 8;
    // The text keeps its 64 pixels and the bar gets the rest: in a column of 100 the bar is 28
    // wide, and under 72 it shrinks to 0 instead of going negative.
    const double barWidth = std::max(0, column.width() - textWidth - gap);
    paintSizeBar(painter, QRectF(column.left(), column.center().y() - 2.5, barWidth, 6), memory.fraction, memory.color,
                 ink.appearance);
    text(painter, QRect(column.right() - textWidth + 1, column.top(), textWidth, column.height()), memory.text,
         Typography::body(), ink.secondary, Qt::AlignRight | Qt::AlignVCenter);
}

void treeLine(QPainter& painter, const QRect& column, const Ink& ink) {
    // The elbow sits at the middle of the column: with a height of 42 the frame starts at 12 and
    // the line turns right at 21. Its x is the chevron's centre, so the branch hangs below the
    // chevron of the session line.
    const double frameTop = column.top() + (column.height() - 18) / 2.0;
    QPainterPath path;
    path.moveTo(column.left() + 12, column.top()); // joins the line above
    path.lineTo(column.left() + 12, frameTop + 9);
    path.lineTo(column.left() + 20, frameTop + 9);
    QColor color = ink.secondary;
    color.setAlphaF(color.alphaF() * 0.35f);
    QPen pen(color, 1.5);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.strokePath(path, pen);
    painter.restore();
}

void chevron(QPainter& painter, const QRect& column, bool expanded, bool enabled, const Ink& ink) {
    const QPointF centre(column.left() + 12, column.center().y() + 0.5);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(centre);
    // The path below points right around the origin; a quarter turn makes it point down. The save
    // and restore around it keep the shift and the turn from the cells painted next.
    if (expanded) painter.rotate(90);
    QPainterPath path;
    path.moveTo(-2.5, -5);
    path.lineTo(2.5, 0);
    path.lineTo(-2.5, 5);
    QColor color = ink.secondary;
    if (!enabled) color.setAlphaF(color.alphaF() * 0.25f);
    QPen pen(color, 1.8);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.strokePath(path, pen);
    painter.restore();
}

void button(QPainter& painter, const QRect& line, const QString& title, bool enabled,
            const QStyleOptionViewItem& option) {
    QStyleOptionButton button;
    // The same rectangle that editorEvent tests clicks against, so the button reacts exactly where
    // it is drawn. Its width is measured in the callout font, which is why the painter is set to
    // that font too.
    button.rect = SessionLineDelegate::buttonRect(line, title);
    button.text = title;
    button.palette = option.palette;
    button.fontMetrics = QFontMetrics(Typography::callout());
    button.state = QStyle::State_Raised | (enabled ? QStyle::State_Enabled : QStyle::State_None);
    painter.save();
    painter.setFont(Typography::callout());
    const QStyle* style = option.widget ? option.widget->style() : nullptr;
    if (style) style->drawControl(QStyle::CE_PushButton, &button, &painter, option.widget);
    painter.restore();
}

// The badge, a name and a caption line of a tree line's second column.
void badgeAndName(QPainter& painter, const QRect& column, const BadgeStyle& badge, const QString& name,
                  const QString& caption, Qt::TextElideMode captionElide, const Ink& ink) {
    PillPainting::kindBadge(painter, QPointF(column.left(), column.center().y() - 9.5), badge, ink.appearance);
    const QRect texts = column.adjusted(26 + 9, 0, 0, 0);
    const auto [top, bottom] = twoLines(texts, Typography::body(), Typography::caption());
    text(painter, top, name, Typography::body(), ink.primary);
    text(painter, bottom, caption, Typography::caption(), ink.secondary, Qt::AlignLeft | Qt::AlignVCenter,
         captionElide);
}

void paintSession(QPainter& painter, const QRect& rect, const SessionLine& line, const Ink& ink) {
    const auto columns = SessionColumns::of(rect.adjusted(0, 8, 0, -8));
    chevron(painter, columns[0], line.expanded, line.canUnfold, ink);

    const QFont title = Typography::system(13, QFont::DemiBold);
    auto [top, bottom] = twoLines(columns[1], title, Typography::caption());
    int badgeWidth = 0;
    if (line.assistant) badgeWidth = PillPainting::assistantBadgeSize(*line.assistant).width() + 6;
    // The badge's width is set aside before the title gets its own, so a long title is elided and
    // the badge stays whole. In a column of 200 with 56 for badge and gap, a title of 180 is cut
    // to 144, while one of 80 takes 82 and the badge follows it at 88.
    const int titleWidth =
        std::min(QFontMetrics(title).horizontalAdvance(line.title) + 2, std::max(0, top.width() - badgeWidth));
    text(painter, QRect(top.left(), top.top(), titleWidth, top.height()), line.title, title, ink.primary);
    if (line.assistant) {
        const QSize size = PillPainting::assistantBadgeSize(*line.assistant);
        PillPainting::assistantBadge(
            painter, QRectF(QPointF(top.left() + titleWidth + 6, top.center().y() - size.height() / 2.0 + 0.5), size),
            *line.assistant, ink.appearance);
    }
    text(painter, bottom, line.subtitle, Typography::caption(), ink.secondary);

    if (!line.since) {
        text(painter, columns[2], line.summary, Typography::body(), ink.secondary);
    } else {
        auto [first, second] = twoLines(columns[2], Typography::body(), Typography::caption());
        const QFontMetrics metrics(Typography::body());
        // The tool is elided here, before text() would do it, because the summary starts where the
        // drawn tool and one space end. Measuring the uncut name would push the summary too far
        // right.
        const QString tool = metrics.elidedText(line.tool, Qt::ElideRight, first.width());
        text(painter, first, tool, Typography::body(), ink.secondary);
        const int used = metrics.horizontalAdvance(tool + QLatin1Char(' '));
        text(painter, first.adjusted(used, 0, 0, 0), line.summary, Typography::body(), ink.primary);
        text(painter, second, *line.since, Typography::caption(), ink.secondary);
    }
    cpuCell(painter, columns[3], line.cpu, ink);
    memoryCell(painter, columns[4], line.memory, ink);
    const QSize pill = PillPainting::pillSize(line.state);
    // QRect::right() is the last pixel inside the column, so 1 is added to set the pill flush with
    // the outer edge.
    PillPainting::pill(
        painter,
        QRectF(QPointF(columns[5].right() + 1 - pill.width(), columns[5].center().y() - pill.height() / 2.0 + 0.5),
               pill),
        line.state, ink.appearance);
}

void paintResource(QPainter& painter, const QRect& rect, const ResourceLine& line, const Ink& ink,
                   const QStyleOptionViewItem& option) {
    const auto columns = SessionColumns::of(rect.adjusted(0, 6, 0, -6));
    // Taken from the full line, not the padded one, so that the branch reaches the line above
    // without a gap.
    treeLine(painter, SessionColumns::of(rect)[0], ink);
    badgeAndName(painter, columns[1], line.badge, line.name, line.detail, Qt::ElideRight, ink);
    const QSize pill = PillPainting::pillSize(line.link);
    PillPainting::pill(painter,
                       QRectF(QPointF(columns[2].left(), columns[2].center().y() - pill.height() / 2.0 + 0.5), pill),
                       line.link, ink.appearance);
    text(painter, columns[2].adjusted(pill.width() + 6, 0, 0, 0), line.linkNote, Typography::caption(), ink.secondary);
    cpuCell(painter, columns[3], line.cpu, ink);
    memoryCell(painter, columns[4], line.memory, ink);
    // A resource that cannot be stopped keeps its button, drawn disabled; editorEvent checks the
    // same canStop before it reports a click.
    button(painter, rect, line.button, line.canStop, option);
}

void paintProcess(QPainter& painter, const QRect& rect, const ProcessLine& line, const Ink& ink,
                  const QStyleOptionViewItem& option) {
    const auto columns = SessionColumns::of(rect.adjusted(0, 6, 0, -6));
    treeLine(painter, SessionColumns::of(rect)[0], ink);
    // Elided in the middle, so that both the program at the start and the last arguments of a long
    // command stay readable.
    badgeAndName(painter, columns[1], line.badge, line.name, line.command, Qt::ElideMiddle, ink);
    text(painter, columns[2], line.note, Typography::caption(), ink.secondary);
    cpuCell(painter, columns[3], line.cpu, ink);
    memoryCell(painter, columns[4], line.memory, ink);
    // The title sets the button's width, so it must stay the same text that editorEvent passes to
    // buttonRect.
    button(painter, rect, QStringLiteral("Stop"), true, option);
}

void paintSmall(QPainter& painter, const QRect& rect, const SmallProcessesLine& line, const Ink& ink) {
    const auto columns = SessionColumns::of(rect);
    treeLine(painter, columns[0], ink);
    // This line has no other cells, so its text may run on across all the columns to the right.
    text(painter, QRect(columns[1].left(), rect.top(), rect.right() - columns[1].left(), rect.height()), line.text,
         Typography::caption(), ink.secondary);
}

TableLine lineOf(const QModelIndex& index) { return index.data(lineRole).value<TableLine>(); }

} // namespace

SessionTableHeader::SessionTableHeader(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize SessionTableHeader::sizeHint() const { return {800, QFontMetrics(Typography::caption()).height() + 12 + 1}; }

void SessionTableHeader::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const Ink ink = inkOf(palette());
    // Leaves 6 pixels above the titles and 6 below, plus 1 for the rule at the bottom, the same 13
    // that sizeHint adds. The titles stand over their cells only while the header is as wide as
    // the list.
    const auto columns = SessionColumns::of(rect().adjusted(0, 6, 0, -7));
    static const std::array<std::pair<const char*, Qt::Alignment>, 6> titles{{
        {"", Qt::AlignHCenter},
        {"Session", Qt::AlignLeft},
        {"Doing now", Qt::AlignLeft},
        {"CPU", Qt::AlignRight},
        {"Memory", Qt::AlignLeft},
        {"Status", Qt::AlignRight},
    }};
    for (size_t i = 0; i < titles.size(); ++i)
        text(painter, columns[i], QString::fromUtf8(titles[i].first), Typography::caption(), ink.secondary,
             titles[i].second | Qt::AlignVCenter);
    painter.fillRect(QRect(0, height() - 1, width(), 1), palette().color(QPalette::Mid));
}

SessionLineDelegate::SessionLineDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

// The one source of line heights: sizeHint gives them to the view and fitHeight adds them up. If
// the two differed, lines would be cut off or space left at the end.
int SessionLineDelegate::heightOf(const TableLine& line) {
    if (std::holds_alternative<SessionLine>(line.content)) return 50;
    if (std::holds_alternative<SmallProcessesLine>(line.content))
        return 16 + QFontMetrics(Typography::caption()).height();
    return 42;
}

// Right-aligned in the last column, 22 high, with 24 pixels added to the title's width: a title of
// 50 makes a button of 74. One wider than the column grows to the left.
QRect SessionLineDelegate::buttonRect(const QRect& line, const QString& title) {
    const QRect column = SessionColumns::of(line)[5];
    const int width = QFontMetrics(Typography::callout()).horizontalAdvance(title) + 24;
    return QRect(column.right() + 1 - width, column.center().y() - 11, width, 22);
}

QSize SessionLineDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    return {option.rect.width(), heightOf(lineOf(index))};
}

void SessionLineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const TableLine line = lineOf(index);
    const Ink ink = inkOf(option.palette);
    const QRect rect = option.rect;
    const bool tree = !std::holds_alternative<SessionLine>(line.content);
    painter->save();
    // Back to front: tint, selection, divider, cells, and the focus ring last so that nothing
    // covers it. The selection is a faint wash because the cells keep their normal text colours on
    // top of it.
    if (tree) painter->fillRect(rect, Theme::Paint(Theme::Token::secondary, 0.04).resolve(ink.appearance));
    if (option.state & QStyle::State_Selected) {
        QColor highlight = option.palette.color(QPalette::Highlight);
        highlight.setAlphaF(0.16f);
        painter->fillRect(rect, highlight);
    }
    QColor divider = option.palette.color(QPalette::Mid);
    if (tree) divider.setAlphaF(0.5f);
    painter->fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), divider);
    std::visit(
        [&](const auto& content) {
            using T = std::decay_t<decltype(content)>;
            // Chosen at compile time for each kind of line. A kind added to the variant falls
            // through to paintSmall and will not compile there unless it converts to
            // SmallProcessesLine.
            if constexpr (std::is_same_v<T, SessionLine>) paintSession(*painter, rect, content, ink);
            else if constexpr (std::is_same_v<T, ResourceLine>) paintResource(*painter, rect, content, ink, option);
            else if constexpr (std::is_same_v<T, ProcessLine>) paintProcess(*painter, rect, content, ink, option);
            else paintSmall(*painter, rect, content, ink);
        },
        line.content);
    Painting::rowFocusRing(*painter, option, rect);
    painter->restore();
}

bool SessionLineDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) {
    // Lines act when the button is released; presses, moves and all other events go to the base
    // class.
    if (event->type() != QEvent::MouseButtonRelease)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton) return false;
    const QPoint point = mouse->position().toPoint();
    const TableLine line = lineOf(index);
    const auto columns = SessionColumns::of(option.rect);
    if (const auto* session = std::get_if<SessionLine>(&line.content)) {
        // A click on the chevron's column counts as handled even when the session has nothing to
        // unfold, but then no signal is sent. Clicks on a session outside its first two columns
        // return false.
        if (columns[0].contains(point)) {
            if (session->canUnfold) emit toggleRequested(line.id);
            return true;
        }
        if (columns[1].contains(point)) {
            emit showRequested(line.id);
            return true;
        }
    } else if (const auto* resource = std::get_if<ResourceLine>(&line.content)) {
        if (resource->canStop && buttonRect(option.rect, resource->button).contains(point)) {
            emit stopResourceRequested(line.id);
            return true;
        }
    } else if (std::holds_alternative<ProcessLine>(line.content)) {
        if (buttonRect(option.rect, QStringLiteral("Stop")).contains(point)) {
            emit stopProcessRequested(line.id);
            return true;
        }
    }
    return false;
}

// Shows in full what the cells may have cut short: the tool with its summary, a resource's name
// and detail, a process's command. A session's first two columns explain what a click does
// instead.
bool SessionLineDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) {
    const TableLine line = lineOf(index);
    const auto columns = SessionColumns::of(option.rect);
    QString help;
    if (const auto* session = std::get_if<SessionLine>(&line.content)) {
        if (columns[0].contains(event->pos()) && session->canUnfold) help = session->toggleName;
        else if (columns[1].contains(event->pos())) help = QStringLiteral("Show this session’s timeline");
        else if (columns[2].contains(event->pos()) && session->since)
            help = session->tool + QLatin1Char(' ') + session->summary;
    } else if (const auto* resource = std::get_if<ResourceLine>(&line.content)) {
        if (columns[1].contains(event->pos())) help = resource->name + QLatin1Char('\n') + resource->detail;
    } else if (const auto* process = std::get_if<ProcessLine>(&line.content)) {
        if (columns[1].contains(event->pos())) help = process->command;
    }
    // With nothing to say here, a tip left from another cell is taken down. A tooltip request
    // still counts as handled; other kinds of help event do not.
    if (help.isEmpty()) {
        QToolTip::hideText();
        return event->type() == QEvent::ToolTip;
    }
    QToolTip::showText(event->globalPos(), help, view);
    return true;
}

SessionTable::SessionTable(QWidget* parent, const OneShotTimers& timers)
    : QListView(parent), model_(new IdListModel(this)), delegate_(new SessionLineDelegate(this)) {
    setModel(model_);
    setItemDelegate(delegate_);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // No scroll bars are needed, since fitHeight makes the table as tall as all its lines;
    // scrolling is left to whatever holds it.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    // Sessions are 50 high, resources and processes 42, and the small-processes line depends on
    // the font, so the view must ask for each height.
    setUniformItemSizes(false);
    viewport()->setBackgroundRole(QPalette::Window);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // For a scroll area this point is in the viewport's coordinates, so it suits both indexAt and
    // the viewport's mapToGlobal. Tree lines and empty space open no menu.
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& point) {
        const QModelIndex index = indexAt(point);
        if (index.isValid() && std::holds_alternative<SessionLine>(lineOf(index).content))
            emit contextMenuForSession(index.data(IdListModel::idRole).toString(), viewport()->mapToGlobal(point));
    });
    // Answers only for the CPU column. The callback reads the line and coreLoads_ each time it
    // runs, so later lines and a source set later are picked up without rebuilding the popover.
    hover_ = new HoverPopover(
        viewport(),
        [this](QPoint point) -> std::optional<HoverPopover::Spot> {
            const QModelIndex index = indexAt(point);
            if (!index.isValid()) return std::nullopt;
            const QRect cell = SessionColumns::of(visualRect(index))[3];
            if (!cell.contains(point)) return std::nullopt;
            const TableLine line = lineOf(index);
            return std::visit(
                [&](const auto& content) -> std::optional<HoverPopover::Spot> {
                    // Tells by the cpu member, not by a list of types, which kinds of line have a
                    // popover; a new kind with such a member gets one with no change here.
                    if constexpr (requires { content.cpu; })
                        return coresSpot(line.id, cell, content.cpu.popover, coreLoads_);
                    else return std::nullopt;
                },
                line.content);
        },
        timers());
}

// The height is fitted after setRows because fitHeight reads the lines back from the model.
void SessionTable::setLines(const std::vector<TableLine>& lines) {
    std::vector<IdListModel::Row> rows;
    rows.reserve(lines.size());
    for (const TableLine& line : lines) rows.push_back({line.id, {{lineRole, QVariant::fromValue(line)}}});
    model_->setRows(std::move(rows));
    fitHeight();
}

void SessionTable::fitHeight() {
    // One session with two processes under it gives 50 + 42 + 42 = 134; no lines give a height of
    // 0.
    int height = 0;
    for (const IdListModel::Row& row : model_->rows())
        height += SessionLineDelegate::heightOf(row.values.value(lineRole).value<TableLine>());
    setFixedHeight(height);
}

void SessionTable::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    doItemsLayout(); // lines span the new width
}

void SessionTable::keyPressEvent(QKeyEvent* event) {
    const QModelIndex index = currentIndex();
    const TableLine line = index.isValid() ? lineOf(index) : TableLine{};
    // Right or plus unfolds a folded session and Left or minus folds an open one; Return and Enter
    // show it. A key that would change nothing, such as Right on an open session, goes on to
    // QListView, as do all keys on tree lines.
    if (const auto* session = std::get_if<SessionLine>(&line.content)) {
        const bool unfold = event->key() == Qt::Key_Right || event->key() == Qt::Key_Plus;
        const bool fold = event->key() == Qt::Key_Left || event->key() == Qt::Key_Minus;
        if (session->canUnfold && ((unfold && !session->expanded) || (fold && session->expanded))) {
            // Sent as the delegate's own signal, so whoever listens for clicks on the chevron
            // hears the keyboard as well.
            emit delegate_->toggleRequested(line.id);
            return;
        }
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            emit delegate_->showRequested(line.id);
            return;
        }
    }
    QListView::keyPressEvent(event);
}
