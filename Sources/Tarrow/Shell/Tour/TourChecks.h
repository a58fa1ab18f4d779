#pragma once
// The tour's window-behaviour checks, which a picture cannot show: the side panel closing
// after a press outside it (the app-wide press filter), a closed session staying chosen (demo
// only), the taskbar presence with the taskbar setting off (as the app keeps it: the desktop
// cannot be asked), the settings sheet opening while the main window is closed, the update
// sheet over the settings sheet, and the side panel docking at the edge it is dropped near. Each check writes what it
// saw as a line; a check that cannot run writes none. The report file holds the lines.

#include "Model/ModelTypes.h"

#include <QRectF>
#include <QString>

#include <functional>
#include <vector>

class AppController;
class AppModel;
class QWidget;
class Updater;

namespace TourChecks {

struct Context {
    AppModel& model;
    AppController& shell;
    Updater* updater; // none: no update-window check
    // Saves a window as the file named, in the tour's folder.
    std::function<void(QWidget* window, const QString& fileName)> save;
};

// Runs the six checks, in order, and gives their lines. A check that waits for a window waits
// for it to be on screen, at most TourWindows::waitBound(). Throws TourWindows::AppEnding when
// the app is asked to end meanwhile.
std::vector<QString> run(Context& context);
// Writes the lines, one per line with no line feed after the last, replacing the file at once:
// whether it did.
bool writeReport(const std::vector<QString>& lines, const QString& path);

// ---- The lines' wording.
QString clickLine(bool pinned, SidePanelMode mode);
// "left" or "right" when the panel's side lies within 2 points of the area's, else "neither".
QString dockedEdge(const QRectF& panel, const QRectF& area);
QString dropLine(const QString& name, const QString& docked, SidePanelEdge saved, double position, int screens);
// The word for a sheet that is up.
inline const QString sheetPresent = QStringLiteral("attached");

} // namespace TourChecks
