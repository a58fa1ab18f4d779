#pragma once
// The screens the screenshot tour visits, in order: each scene's name (its file name without
// ".png") and the model changes that bring it up. The Codex screens come last, as one block,
// only while Codex is on. Numbers 11 and 12 are left for the side-panel and settings shots,
// 14 and 0 for the update and sidebar shots.

#include <QString>

#include <functional>
#include <vector>

class AppModel;
class StorageModel;

struct TourScene {
    QString name;
    std::function<void()> change;
    double atLeast = 0; // seconds the scene waits before its picture, however soon it is ready
    // The scene raises a sheet, a window of its own, shot beside the main window as
    // "<name>-w<i>.png" with `i` its place among the app's windows, known once it is up.
    bool sheet = false;
};

namespace TourScenes {

std::vector<TourScene> build(AppModel& model, StorageModel& storage, bool codexOn);

} // namespace TourScenes
