#pragma once
// The screens the detail column can show, by the screen the navigation routes to. The app
// controller registers each screen family's factory; a screen that has none yet gets a plain
// page with its title and a note that it is not built yet.

#include "Shell/MainWindow/NavigationViewModel.h"

#include <QWidget>

#include <functional>
#include <map>

class ScreenRegistry {
public:
    using Factory = std::function<QWidget*()>;

    void add(Navigation::Screen screen, Factory factory);
    bool has(Navigation::Screen screen) const;
    // A new widget for the screen, owned by the caller.
    QWidget* make(Navigation::Screen screen) const;

private:
    std::map<Navigation::Screen, Factory> factories_;
};

// The page of a screen that is not built yet.
QWidget* placeholderScreen(const QString& title);
