#pragma once
// Moving the side panel by one of its handles (the tab, the logo, the expanded header).
// A press that moves 4 pt or more becomes a drag: each step hands the pointer's position on
// the screen, read at that moment, to the model, which moves the panel under it; the release
// drops it at the edge of the screen it is over. Shorter movements stay clicks.

#include <QObject>
#include <QPoint>

#include <optional>

class AppModel;
class QWidget;

class SidePanelDrag : public QObject {
public:
    static constexpr int threshold = 4;

    // Watches `handle` (and is owned by it).
    SidePanelDrag(AppModel& model, QWidget* handle);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AppModel& model_;
    QWidget* handle_;
    std::optional<QPoint> pressedAt_;
    bool dragging_ = false;
};
