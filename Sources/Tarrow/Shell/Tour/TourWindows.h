#pragma once
// The app's windows as the screenshot tour walks them. The window list is Qt's top-level
// windows in the order they were made, so the "-w<i>" numbers of a run stay the same from
// one run to the next (QApplication::topLevelWidgets() has no stable order). A position
// with no widget behind it (a window Qt keeps for itself) still counts.

#include <QList>
#include <QPointer>
#include <QWidget>

class QDialog;

namespace TourWindows {

// Every top-level window, in the order the app made them; none where a window has no widget.
QList<QPointer<QWidget>> list();
// A window whose object name begins with "main".
bool isMain(const QWidget* window);
// The first main window, visible or not, and the first visible one.
QWidget* firstMain();
QWidget* firstVisibleMain();
// The side panel: the first visible tool window.
QWidget* sidePanel();
// The sheet on `window`: a visible window-modal dialog it owns; none when there is none.
QDialog* sheetOf(const QWidget* window);
// Lets the app run for `seconds` (its timers, repaints, the side panel's slides) and comes back.
void pause(double seconds);

} // namespace TourWindows
