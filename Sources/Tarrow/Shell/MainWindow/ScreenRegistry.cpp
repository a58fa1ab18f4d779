/*
 * Keeps one factory per screen: adding a screen again replaces its factory, and making an
 * unregistered one throws.
 */
#include "Shell/MainWindow/ScreenRegistry.h"

void ScreenRegistry::add(Navigation::Screen screen, Factory factory) { factories_[screen] = std::move(factory); }

bool ScreenRegistry::has(Navigation::Screen screen) const { return factories_.count(screen) > 0; }

QWidget* ScreenRegistry::make(Navigation::Screen screen) const { return factories_.at(screen)(); }
