/*
 * Draws a list of tool calls, one row each, with the columns time, tool tag, summary and result.
 * TimelineList::setRows passes the rows to the model under rowRole, and the delegate reads each
 * one back from there to measure and paint it. Measuring and painting share summaryLines,
 * contentWidth and summaryWidth, so the height reserved for a row fits the lines drawn in it. The
 * width of the time column is state kept in the delegate: fitTimes sets it from all the rows at
 * once, before the model gets them.
 */
#include "Screens/Sessions/TimelineView.h"

#include "Kit/IdListModel.h"
#include "Kit/Typography.h"
#include "Kit/Widgets/Cards.h"
#include "Kit/Widgets/FocusRing.h"
#include "Kit/Widgets/Painting.h"

#include <QBoxLayout>
#include <QFontDatabase>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>

namespace {

constexpr int rowRole = Qt::UserRole + 1;
constexpr int resultWidth = 110;
constexpr int spacing = 10;
constexpr int padding = 8;
// How far a row's content ends short of the list's vertical scroll bar while it shows.
constexpr int scrollBarGap = 8;

QFont summaryFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(12);
    return font;
}

TimelineRow rowOf(const QModelIndex& index) { return index.data(rowRole).value<TimelineRow>(); }

// The summary broken into at most two lines, the second cut with "…" when more is left.
QStringList summaryLines(const QString& text, int width) {
    // The same font must be used here as in sizeHint and paint, or the line breaks would not match
    // the measured height.
    const QFont font = summaryFont();
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    while (lines.size() < 2) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        // The width has to be set before the line's start and length are read, since it decides
        // where the line breaks.
        line.setLineWidth(width);
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
        // Text left over after the second line: that line is replaced by everything from its start
        // onwards, elided to the width, so the "…" stands for the whole rest.
        if (lines.size() == 2 && line.textStart() + line.textLength() < text.size())
            lines.last() = QFontMetrics(font).elidedText(text.mid(line.textStart()), Qt::ElideRight, width);
    }
    layout.endLayout();
    // At least one line is returned, so a row without a summary still has a line of height.
    if (lines.isEmpty()) lines << QString();
    return lines;
}

} // namespace

namespace ToolTagPainting {

// The fixed column width, and a height of one text line plus 4 pixels.
QSize size() { return {width, QFontMetrics(Typography::system(10, QFont::DemiBold)).height() + 4}; }

void paint(QPainter& painter, const QRectF& bounds, const ToolTagStyle& style, Appearance appearance) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(Painting::rounded(bounds, 5), style.color.withOpacity(0.15).resolve(appearance));
    const QFont font = Typography::system(10, QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(style.textColor.resolve(appearance));
    painter.drawText(bounds, Qt::AlignCenter,
                     QFontMetrics(font).elidedText(style.text, Qt::ElideRight, int(bounds.width()) - 4));
    painter.restore();
}

} // namespace ToolTagPainting

TimelineRowDelegate::TimelineRowDelegate(QListView* view) : QStyledItemDelegate(view), view_(view) {}

// A list without times gives a width of 0. The extra pixel per time leaves room for rounding in
// the measured advance.
void TimelineRowDelegate::fitTimes(const QStringList& times) {
    const QFontMetrics metrics(Typography::caption());
    int widest = 0;
    for (const QString& time : times) widest = std::max(widest, metrics.horizontalAdvance(time) + 1);
    // With the column unchanged the summaries wrap as before, so the costly layout of all rows is
    // skipped.
    if (widest == timeWidth_) return;
    timeWidth_ = widest;
    // Every row's summary lines depend on the column.
    emit sizeHintChanged(QModelIndex());
    view_->doItemsLayout();
}

int TimelineRowDelegate::contentWidth() const {
    // The rows end where the viewport does, at the scroll bar's edge: text set flush against it
    // runs under the bar, so while the bar shows the content stops a little short of it.
    const int width = view_->viewport()->width();
    return view_->verticalScrollBar()->isVisibleTo(view_) ? width - scrollBarGap : width;
}

// What the other three columns and the three gaps between the four leave over, but at least 40.
// With a row of 600 and a time column of 50: 600 - 50 - 58 - 110 - 30 = 352.
int TimelineRowDelegate::summaryWidth(int rowWidth) const {
    return std::max(40, rowWidth - timeWidth_ - ToolTagPainting::width - resultWidth - 3 * spacing);
}

QSize TimelineRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    const TimelineRow row = rowOf(index);
    const int lineHeight = QFontMetrics(summaryFont()).height();
    int height = int(summaryLines(row.summary, summaryWidth(contentWidth())).size()) * lineHeight;
    // The 3 pixels are the gap that paint leaves between the summary and the mark; both must
    // change together.
    if (row.mark) height += 3 + QFontMetrics(Typography::caption()).height();
    // The tag may be taller than a single summary line, and must not reach into the padding.
    height = std::max(height, ToolTagPainting::size().height());
    return {view_->viewport()->width(), height + 2 * padding};
}

void TimelineRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const TimelineRow row = rowOf(index);
    const Appearance appearance = Theme::appearanceOf(option.palette);
    const QColor secondary = Theme::color(Theme::Token::secondary, appearance);
    // Takes off the padding that sizeHint added above and below. The selection and the divider use
    // the full option.rect instead.
    const QRect rect = option.rect.adjusted(0, padding, 0, -padding);
    painter->save();
    if (option.state & QStyle::State_Selected) {
        QColor highlight = option.palette.color(QPalette::Highlight);
        highlight.setAlphaF(0.16f);
        painter->fillRect(option.rect, highlight);
    }

    const QFont caption = Typography::caption();
    const int captionHeight = QFontMetrics(caption).height();
    painter->setFont(caption);
    painter->setPen(secondary);
    painter->drawText(QRect(rect.left(), rect.top(), timeWidth_, captionHeight), Qt::AlignLeft | Qt::AlignVCenter,
                      row.time);

    const QSize tag = ToolTagPainting::size();
    ToolTagPainting::paint(*painter, QRectF(rect.left() + timeWidth_ + spacing, rect.top(), tag.width(), tag.height()),
                           row.tag, appearance);

    const int textLeft = rect.left() + timeWidth_ + spacing + tag.width() + spacing;
    // Taken from the view as in sizeHint, not from option.rect, so that the text wraps here
    // exactly as it was measured.
    const int content = contentWidth();
    const int width = summaryWidth(content);
    const QFont summary = summaryFont();
    const int lineHeight = QFontMetrics(summary).height();
    painter->setFont(summary);
    painter->setPen(option.palette.color(QPalette::Text));
    int y = rect.top();
    for (const QString& line : summaryLines(row.summary, width)) {
        painter->drawText(QRect(textLeft, y, width, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += lineHeight;
    }
    if (row.mark) {
        painter->setFont(caption);
        painter->setPen(Theme::color(Theme::Token::amber, appearance));
        painter->drawText(QRect(textLeft, y + 3, width, captionHeight), Qt::AlignLeft | Qt::AlignVCenter,
                          QStringLiteral("→ ") + *row.mark);
    }

    painter->setFont(caption);
    painter->setPen(row.isError ? Theme::color(Theme::Token::red, appearance) : secondary);
    // Set from the right edge of the content. With a content width of 600 and a time column of 50,
    // the summary runs from 128 to 480 and the result starts at 490, one gap further on.
    painter->drawText(QRect(rect.left() + content - resultWidth, rect.top(), resultWidth, captionHeight),
                      Qt::AlignRight | Qt::AlignVCenter, row.result);

    QColor divider = option.palette.color(QPalette::Mid);
    divider.setAlphaF(0.6f);
    // One pixel high, on the last pixel row of the item, below the padding.
    painter->fillRect(QRect(option.rect.left(), option.rect.bottom(), option.rect.width(), 1), divider);
    painter->restore();
}

// The model, the view and the note are children of this widget and the delegate is a child of the
// view, so Qt deletes them all. The view takes the stretch in the column.
TimelineList::TimelineList(QWidget* parent)
    : QWidget(parent), model_(new IdListModel(this)), view_(new QListView(this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    empty_ = new EmptyNote(QStringLiteral("No tool calls to show."), this);
    column->addWidget(empty_);
    view_->setModel(model_);
    delegate_ = new TimelineRowDelegate(view_);
    view_->setItemDelegate(delegate_);
    view_->setFrameShape(QFrame::NoFrame);
    ringWhileFocused(view_);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Lays the rows out again when the view is resized, because a new width can change how many
    // lines a summary takes.
    view_->setResizeMode(QListView::Adjust);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    // The rows lie on the page itself, whatever its background.
    view_->viewport()->setAutoFillBackground(false);
    column->addWidget(view_, 1);
}

void TimelineList::setRows(const std::vector<TimelineRow>& lines) {
    // Keep the row at the top of the view where it is, unless the user is at the very top,
    // where the newest call belongs.
    QScrollBar* scroll = view_->verticalScrollBar();
    QString anchor;
    int anchorOffset = 0;
    // At the very top no anchor is taken, so the scroll value stays at 0 and new rows come into
    // sight.
    if (scroll->value() > 0) {
        const QModelIndex top = view_->indexAt(QPoint(0, 0));
        if (top.isValid()) {
            anchor = top.data(IdListModel::idRole).toString();
            // Zero or negative when the row is partly scrolled out above the viewport; kept so the
            // row returns to the same pixel, not just to the top.
            anchorOffset = view_->visualRect(top).top();
        }
    }
    std::vector<IdListModel::Row> rows;
    rows.reserve(lines.size());
    QStringList times;
    for (const TimelineRow& line : lines) {
        times << line.time;
        rows.push_back({line.id, {{rowRole, QVariant::fromValue(line)}}});
    }
    // Goes before the model's update, so that the new rows are measured with the final time
    // column.
    delegate_->fitTimes(times);
    model_->setRows(std::move(rows));
    empty_->setVisible(lines.empty());
    if (!anchor.isEmpty()) {
        const int row = model_->rowOf(anchor);
        // An anchor row that is no longer in the list leaves the scroll position to the view.
        if (row >= 0) {
            // The new positions must be computed before visualRect is asked for one.
            view_->doItemsLayout();
            const QRect now = view_->visualRect(model_->index(row));
            // Scrolls by as much as the row has moved. If it stood at -12 and 80 pixels of new
            // rows push it to 68, the value grows by 68 + 12 = 80 and the row is back at -12.
            scroll->setValue(scroll->value() + now.top() - anchorOffset);
        }
    }
}
