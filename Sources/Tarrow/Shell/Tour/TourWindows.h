#pragma once
// The app's windows as the screenshot tour walks them. The window list is Qt's top-level
// windows in the order they were made, so the "-w<i>" numbers of a run stay the same from
// one run to the next (QApplication::topLevelWidgets() has no stable order). A position
// with no widget behind it (a window Qt keeps for itself) still counts.

#include <QDeadlineTimer>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>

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
// How long the tour waits at most for what a picture or a check needs: a minute, long enough
// for a machine whose every core is busy and for a first reading of a large transcript folder.
// TARROW_TOUR_WAIT_SECONDS (whole seconds, 1 or more) sets another for the run: a test that
// must never see a picture taken before its screen is ready sets it beyond its own patience,
// so that how fast the machine runs cannot decide that.
std::chrono::seconds waitBound();

// Shown and exposed: the window system has it on screen, where it can be drawn and taken.
bool onScreen(const QWidget* window);

// The app was asked to end (a signal, Quit) while the tour waited: the tour stops there.
struct AppEnding {};

// Lets the app run for `seconds` (its timers, repaints, the side panel's slides) and comes
// back; throws AppEnding when the app is asked to end meanwhile.
void pause(double seconds);
// Lets the app run until `ready` holds (looked at every 20 ms) or `deadline` has passed:
// whether it held. Throws AppEnding as `pause` does.
bool waitFor(const std::function<bool()>& ready, QDeadlineTimer deadline);
// Handles the events already posted and those they post in turn (the results handed back, the
// screens' builds that follow them), and deletes what was closed for good: a window closed
// here is gone, not shown again by the next request for one.
void handlePosted();
// Lets the app finish the work it has in hand (WorkInHand), apply what came of it and start
// what that asks for in turn, a few rounds, then draws every shown window anew, so that a
// picture taken next holds what the screens asked for. False when `deadline` came first.
// Throws AppEnding as `pause` does.
bool settleAndDraw(QDeadlineTimer deadline);

} // namespace TourWindows
