#pragma once
// The session table of the Activity screen: a header of six columns and a list of lines
// keyed by stable ids (sessions, and below an unfolded one its resources, heavier child
// processes and small-process count). One delegate paints every line and turns clicks on its
// toggle, title and stop buttons into requests; the list keeps its selection across refreshes.

#include "Screens/Activity/SessionTableViewModel.h"

#include "Kit/OneShotTimer.h"

#include "Model/CoreLoads.h"

#include <QListView>
#include <QStyledItemDelegate>
#include <QWidget>

#include <array>

class HoverPopover;
class IdListModel;

namespace SessionColumns {

constexpr std::array<int, 6> widths{24, 0, 260, 92, 180, 132}; // 0: the rest of the width, at least 120
// The least each column narrows to when a line is too narrow for them all. The state column
// ("Working", "Waiting for you") is the screen's main fact and never narrows.
constexpr std::array<int, 6> least{24, 60, 120, 64, 100, 132};
constexpr int spacing = 12;

// The six column rectangles of a line, left to right. On a narrow line "Doing now" gives way
// first, then the memory bar, the CPU figure and the session's name.
std::array<QRect, 6> of(const QRect& line);

} // namespace SessionColumns

class SessionTableHeader : public QWidget {
public:
    explicit SessionTableHeader(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
};

class SessionLineDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit SessionLineDelegate(QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    static int heightOf(const TableLine& line);
    // Where a line's stop button sits.
    static QRect buttonRect(const QRect& line, const QString& title);

signals:
    void toggleRequested(const QString& sessionId);
    void showRequested(const QString& sessionId);
    void stopResourceRequested(const QString& lineId);
    void stopProcessRequested(const QString& lineId);
};

// Resting the pointer on a line's CPU figure opens its per-core popover.
class SessionTable : public QListView {
    Q_OBJECT

public:
    explicit SessionTable(QWidget* parent = nullptr, const OneShotTimers& timers = eventLoopTimer);
    void setLines(const std::vector<TableLine>& lines);
    // Where the per-core popovers read the cores.
    void setCoreLoads(CoreLoadSource loads) { coreLoads_ = std::move(loads); }
    IdListModel* lines() const { return model_; }
    SessionLineDelegate* delegate() const { return delegate_; }
    HoverPopover* hover() const { return hover_; }

signals:
    void contextMenuForSession(const QString& sessionId, const QPoint& globalPosition);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitHeight();

    IdListModel* model_;
    SessionLineDelegate* delegate_;
    HoverPopover* hover_;
    CoreLoadSource coreLoads_;
};
