#pragma once
// Moving the side panel by one of its handles (the tab, the logo, the expanded header).
// A press that moves 4 pt or more becomes a drag: each step hands the pointer's position on
// the screen, read at that moment, to `move` (the model's drag, which moves the panel under it);
// the release hands it on as ended, which drops the panel at the edge of the screen it is over.
// Shorter movements stay clicks.

#include <QObject>
#include <QPoint>
#include <QPointF>

#include <functional>
#include <optional>

class QWidget;

class SidePanelDrag : public QObject {
public:
    static constexpr int threshold = 4;

    using Move = std::function<void(QPointF pointer, bool ended)>;

    // Watches `handle` (and is owned by it).
    SidePanelDrag(Move move, QWidget* handle);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Move move_;
    QWidget* handle_;
    std::optional<QPoint> pressedAt_;
    bool dragging_ = false;
};
