#pragma once
// A desktop for the app model's tests: the main window's visibility, the taskbar presence and
// the screens are set by the test; activations, raises and appearances are counted.

#include "Model/WindowSystem.h"

#include <optional>
#include <vector>

struct FakeWindows : WindowSystem {
    bool visible = false;
    TaskbarPresence current = TaskbarPresence::regular;
    int activations = 0, raises = 0;
    std::vector<AppAppearance> appearances;
    std::vector<ScreenArea> all;
    std::optional<ScreenArea> main;
    mutable int looks = 0; // how often the window's visibility was asked for

    bool mainWindowVisible() const override {
        ++looks;
        return visible;
    }
    TaskbarPresence taskbarPresence() const override { return current; }
    void setTaskbarPresence(TaskbarPresence presence) override { current = presence; }
    void activate() override { ++activations; }
    void raiseMainWindow() override { ++raises; }
    void setAppearance(AppAppearance appearance) override { appearances.push_back(appearance); }
    std::vector<ScreenArea> monitorAreas() const override { return all; }
    std::optional<ScreenArea> mainScreen() const override { return main; }
};
