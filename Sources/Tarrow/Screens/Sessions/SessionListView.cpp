/*
 * Shows session groups as one flat list and reports the row the user picks. setList turns a group
 * into a heading row followed by its session rows and stores their data under two item roles,
 * which SessionRowDelegate reads back to measure and draw a row. A user's selection travels from
 * the view's selection model to the select callback as a session id, while setList applies a
 * selection coming the other way. The applying_ flag keeps these two directions from feeding each
 * other. When the list carries an empty text, an overlay shows it over the view.
 */
#include "Screens/Sessions/SessionListView.h"

#include "Kit/Typography.h"
#include "Kit/Widgets/EmptyState.h"
#include "Kit/Widgets/FocusRing.h"

#include <QBoxLayout>
#include <QFrame>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QPainter>
#include <QToolTip>

namespace {

constexpr int headerHeight = 28;
// Fixed whatever the fonts: paint centres its two text lines in this height, so larger fonts would
// run past the row instead of growing it.
constexpr int rowHeight = 40;

// Tells a heading by headerRole holding a value, whatever its text, so session rows must leave
// that role unset.
bool isHeader(const QModelIndex& index) { return index.data(SessionListItems::headerRole).isValid(); }

} // namespace

Qt::ItemFlags SessionListItems::flags(const QModelIndex& index) const {
    // Headings stay enabled but lack the selectable flag, so one can't become the chosen session.
    if (!index.isValid() || isHeader(index)) return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

QSize SessionRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    return {option.rect.width(), isHeader(index) ? headerHeight : rowHeight};
}

void SessionRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const Appearance appearance = Theme::appearanceOf(option.palette);
    const QColor secondary = Theme::color(Theme::Token::secondary, appearance);
    const QRect rect = option.rect.adjusted(10, 0, -10, 0);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (isHeader(index)) {
        painter->setFont(Typography::caption(QFont::DemiBold));
        painter->setPen(secondary);
        painter->drawText(rect.adjusted(0, 8, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                          index.data(SessionListItems::headerRole).toString());
        // This early exit needs its own restore to match the save above, or the heading's font and
        // pen would leak into whatever is painted next.
        painter->restore();
        return;
    }
    const SessionListRow row = index.data(SessionListItems::rowRole).value<SessionListRow>();
    if (option.state & QStyle::State_Selected) {
        QColor highlight = option.palette.color(QPalette::Highlight);
        // The title is later drawn in the ordinary Text colour, not HighlightedText, so the fill
        // has to stay faint.
        highlight.setAlphaF(0.22f);
        painter->setPen(Qt::NoPen);
        painter->setBrush(highlight);
        painter->drawRoundedRect(QRectF(option.rect.adjusted(4, 1, -4, -1)), 6, 6);
    }

    // The state dot of an open session, a hollow ring for a closed one.
    const QRectF dot(rect.left(), rect.center().y() - 3.5, 8, 8);
    if (row.open) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(row.dot.resolve(appearance));
        painter->drawEllipse(dot);
    } else {
        QColor ring = secondary;
        // Scales the alpha instead of setting it, so any transparency the theme colour already has
        // is kept: 0.6 becomes 0.3.
        ring.setAlphaF(ring.alphaF() * 0.5f);
        painter->setPen(QPen(ring, 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawEllipse(dot.adjusted(0.5, 0.5, -0.5, -0.5));
    }

    const QFont caption = Typography::caption();
    int right = rect.right();
    if (row.memory) {
        const QFont& digits = caption;
        painter->setFont(digits);
        painter->setPen(secondary);
        const int w = QFontMetrics(digits).horizontalAdvance(*row.memory);
        painter->drawText(QRect(right - w, rect.top(), w, rect.height()), Qt::AlignRight | Qt::AlignVCenter,
                          *row.memory);
        // What remains to the left of the figure, less a gap of 8, is the room for the title and
        // subtitle; without a figure they get the full width.
        right -= w + 8;
    }
    const int left = rect.left() + 18;
    const int width = std::max(0, right - left);
    QFont title = Typography::body();
    if (row.open) title.setWeight(QFont::Medium);
    const QFontMetrics titleMetrics(title), captionMetrics(caption);
    // Centres the title, a gap of 1 and the subtitle as one block: with line heights 16 and 13 in
    // a row of 40, top lies (40 - 16 - 1 - 13) / 2 = 5 below the row's edge.
    const int top = rect.top() + (rect.height() - titleMetrics.height() - 1 - captionMetrics.height()) / 2;
    const int antenna = row.remoteControl ? 16 : 0;
    // Room for the remote control mark is held back before eliding, because the mark is placed
    // right after the text as shortened.
    const QString titleText = titleMetrics.elidedText(row.title, Qt::ElideRight, std::max(0, width - antenna));
    painter->setFont(title);
    painter->setPen(option.palette.color(QPalette::Text));
    painter->drawText(QRect(left, top, width, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, titleText);
    if (row.remoteControl) {
        painter->setFont(Typography::system(10));
        painter->setPen(secondary);
        painter->drawText(QRect(left + titleMetrics.horizontalAdvance(titleText) + 4, top, 14, titleMetrics.height()),
                          Qt::AlignCenter, QStringLiteral("⌁"));
    }
    painter->setFont(caption);
    painter->setPen(secondary);
    painter->drawText(QRect(left, top + titleMetrics.height() + 1, width, captionMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter, fittedSubtitle(row.subtitle, captionMetrics, width));
    painter->restore();
}

// Splits at the last " · " and elides what stands before it. A subtitle that fits comes back
// unchanged, and one without a separator is simply cut at its end.
QString SessionRowDelegate::fittedSubtitle(const QString& subtitle, const QFontMetrics& metrics, int width) {
    if (metrics.horizontalAdvance(subtitle) <= width) return subtitle;
    const QString separator = QStringLiteral(" · ");
    const qsizetype cut = subtitle.lastIndexOf(separator);
    if (cut < 0) return metrics.elidedText(subtitle, Qt::ElideRight, width);
    const QString last = subtitle.mid(cut + separator.size());
    // Room for the leading pieces: if the width is 120 and the separator with the last piece takes
    // 50, they are elided to 70.
    const int room = width - metrics.horizontalAdvance(separator + last);
    // Without room for a letter and the ellipsis before it, the last piece alone.
    if (room < 2 * metrics.horizontalAdvance(QChar(0x2026))) return metrics.elidedText(last, Qt::ElideRight, width);
    return metrics.elidedText(subtitle.left(cut), Qt::ElideRight, room) + separator + last;
}

bool SessionRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) {
    if (isHeader(index)) return false;
    const SessionListRow row = index.data(SessionListItems::rowRole).value<SessionListRow>();
    // The remote control tip answers for the whole row, not just the mark; other session rows get
    // the standard delegate's handling.
    if (!row.remoteControl) return QStyledItemDelegate::helpEvent(event, view, option, index);
    QToolTip::showText(event->globalPos(), QStringLiteral("Remote Control is on"), view);
    return true;
}

SessionListView::SessionListView(std::function<void(const std::string&)> select, QWidget* parent)
    : QWidget(parent), select_(std::move(select)), items_(new SessionListItems(this)), view_(new QListView(this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The model goes in before the connection below, since setModel gives the view a new selection
    // model; replacing the model later would leave that connection on the old one.
    view_->setModel(items_);
    ringWhileFocused(view_);
    // A view does not take ownership of its delegate, so the parent given here is what deletes it.
    view_->setItemDelegate(new SessionRowDelegate(view_));
    view_->setFrameShape(QFrame::NoFrame);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    column->addWidget(view_);
    empty_ = new EmptyState(view_);
    auto* overlay = new QVBoxLayout(view_);
    overlay->addWidget(empty_, 0, Qt::AlignVCenter);
    connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // Changes made by setList are not the user's choice and must not be reported back.
        if (applying_) return;
        const QModelIndexList chosen = view_->selectionModel()->selectedIndexes();
        // Deselecting is not a choice: the model keeps its selection.
        if (chosen.isEmpty()) return;
        select_(chosen.first().data(IdListModel::idRole).toString().toStdString());
    });
}

void SessionListView::setList(const SessionListViewModel& list, const std::optional<std::string>& selected) {
    std::vector<IdListModel::Row> rows;
    for (const SessionListGroup& group : list.groups) {
        // The prefix keeps a heading's key from matching a session id that equals the title.
        rows.push_back({QStringLiteral("group:") + group.title, {{SessionListItems::headerRole, group.title}}});
        for (const SessionListRow& row : group.rows)
            rows.push_back({QString::fromStdString(row.id), {{SessionListItems::rowRole, QVariant::fromValue(row)}}});
    }
    // Raised before the rows change, because both that and the selection calls below can emit
    // selectionChanged synchronously; lowered once they are done.
    applying_ = true;
    items_->setRows(std::move(rows));
    // No selected id and an id that is not in the list both end as a negative row, which clears
    // the selection.
    const int row = selected ? items_->rowOf(QString::fromStdString(*selected)) : -1;
    if (row >= 0) view_->selectionModel()->select(items_->index(row), QItemSelectionModel::ClearAndSelect);
    else view_->selectionModel()->clearSelection();
    applying_ = false;
    empty_->setTexts(QStringLiteral("window"), list.empty.value_or(QString()), QString());
    empty_->setVisible(list.empty.has_value());
}
