#include "Shell/MainWindow/ShowUpdate.h"

#include "Model/Updater.h"

#include <QPointer>
#include <QTimer>

namespace {

void tryAgain(QPointer<Updater> updater, UpdateWindows windows, int triesLeft) {
    if (!updater) return;
    // A try that sees the window ends at once; the last one is followed by the sheet in any case.
    if (windows.mainWindowVisible() || triesLeft <= 0) {
        if (windows.mainWindowVisible()) windows.bringForward();
        updater->setShowSheet(true);
        return;
    }
    QTimer::singleShot(windows.tryWait, updater,
                       [updater, windows, triesLeft] { tryAgain(updater, windows, triesLeft - 1); });
}

} // namespace

void showUpdate(Updater& updater, const UpdateWindows& windows) {
    windows.activate();
    if (windows.mainWindowVisible()) {
        updater.setShowSheet(true);
        return;
    }
    windows.openMainWindow();
    updater.setShowSheet(false);
    QTimer::singleShot(0, &updater, [updater = QPointer<Updater>(&updater), windows] {
        tryAgain(updater, windows, UpdateWindows::tries);
    });
}
