#pragma once
// A session's tool calls as a list: one painted row per call, built only as it scrolls into
// view. New calls arrive at the top without moving the row the user is reading.

#include "Screens/Sessions/TimelineViewModel.h"

#include <QListView>
#include <QStyledItemDelegate>

#include <vector>

class IdListModel;
class EmptyNote;

namespace ToolTagPainting {

constexpr int width = 58;
QSize size();
void paint(QPainter& painter, const QRectF& bounds, const ToolTagStyle& style, Appearance appearance);

} // namespace ToolTagPainting

class TimelineRowDelegate : public QStyledItemDelegate {
public:
    explicit TimelineRowDelegate(QListView* view);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The time column: as wide as the widest of `times` in the caption font.
    void fitTimes(const QStringList& times);
    int timeWidth() const { return timeWidth_; }

private:
    // The width a row's content takes: the list's, less a gap before its scroll bar while that
    // shows.
    int contentWidth() const;
    int summaryWidth(int rowWidth) const;

    QListView* view_;
    int timeWidth_ = 0;
};

class TimelineList : public QWidget {
public:
    explicit TimelineList(QWidget* parent = nullptr);
    // `rows` in the order shown, each keyed by its call's id.
    void setRows(const std::vector<TimelineRow>& rows);
    IdListModel* rows() const { return model_; }
    QListView* view() const { return view_; }
    TimelineRowDelegate* delegate() const { return delegate_; }

private:
    IdListModel* model_;
    QListView* view_;
    TimelineRowDelegate* delegate_;
    EmptyNote* empty_;
};
