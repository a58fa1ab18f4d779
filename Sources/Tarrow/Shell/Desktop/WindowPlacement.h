#pragma once
// Keeps the main window's place and size across runs: the frame is restored, fitted to the
// screens of the moment, when the window is first attached, and saved whenever the window
// moves, is resized or closes while it is visible and neither minimised nor full screen.

#include "Shell/Desktop/WindowFit.h"

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class WindowPlacement : public QObject {
public:
    // Where the frame is kept: read once when attaching, written on every change.
    struct Store {
        std::function<std::optional<std::string>()> load;
        std::function<void(const std::string&)> save;
    };

    WindowPlacement(Store store, QSize defaultSize, QObject* parent = nullptr);

    // Restores the window's frame and follows it from now on. Call before it is shown.
    void attach(QWidget* window);

    // The screens' available areas and the main one's, as the desktop gives them now.
    static std::vector<WindowFit::Rect> screenAreas();
    static std::optional<WindowFit::Rect> mainScreenArea();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void restore(QWidget* window);
    void save(QWidget* window);

    Store store_;
    QSize defaultSize_;
    QPointer<QWidget> window_;
};
