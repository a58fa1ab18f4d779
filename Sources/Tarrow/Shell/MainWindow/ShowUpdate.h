#pragma once
// Brings the update sheet up from anywhere (the Help menu, the status panel): with the main
// window visible the sheet comes at once; otherwise the window is opened and the sheet follows
// once the window shows, tried 20 times 0.1 s apart, and comes anyway after the last try.

#include <chrono>
#include <functional>

class Updater;

struct UpdateWindows {
    std::function<void()> activate;
    std::function<bool()> mainWindowVisible;
    std::function<void()> openMainWindow;
    std::function<void()> bringForward; // makes the main window key and raises it
    std::chrono::milliseconds tryWait{100};
    static constexpr int tries = 20;
};

void showUpdate(Updater& updater, const UpdateWindows& windows);
