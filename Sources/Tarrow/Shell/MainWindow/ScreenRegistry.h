#pragma once
// The screens the detail column can show, by the screen the navigation routes to. The app
// controller registers each screen family's factory; every screen the navigation routes to
// has one.

#include "Shell/MainWindow/NavigationViewModel.h"

#include <QWidget>

#include <functional>
#include <map>

class ScreenRegistry {
public:
    using Factory = std::function<QWidget*()>;

    void add(Navigation::Screen screen, Factory factory);
    bool has(Navigation::Screen screen) const;
    // A new widget for the screen, owned by the caller. The screen has a factory.
    QWidget* make(Navigation::Screen screen) const;

private:
    std::map<Navigation::Screen, Factory> factories_;
};
