#pragma once
// The update sheet on the updater: it shows the updater's state as it changes and installs the
// release on offer through it.

#include <QUrl>

#include <functional>

class QWidget;
class UpdateSheetView;
class Updater;

// `openUrl` opens the release page and the notes' links with the desktop's handler.
UpdateSheetView* updateSheet(Updater& updater, std::function<void(const QUrl&)> openUrl, QWidget* parent = nullptr);
