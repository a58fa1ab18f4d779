/*
 * Supplies the ordered list of screens to photograph, each as a file name stem with the change
 * that brings the screen up. Nothing changes while the list is built; the changes happen as the
 * caller runs them one by one. A scene sets only what differs from the one before it, so running
 * them out of order, or leaving one out, can give a different screen. The Codex scenes follow the
 * common ones when they are asked for.
 */
#include "Shell/Tour/TourScenes.h"

#include "Model/AppModel.h"
#include "Storage/StorageModel.h"

namespace TourScenes {

std::vector<TourScene> build(AppModel& model, StorageModel& storage, bool codexOn) {
    // The changes hold copies of these pointers, so the model and the storage must outlive the
    // list.
    AppModel* m = &model;
    StorageModel* s = &storage;
    std::vector<TourScene> scenes = {
        {"1-activity", [m] { m->setSection(AppSection::activity); }},
        {"1b-system", [m] { m->setSection(AppSection::system); }},
        {"1c-system-day", [m] { m->setChartRange(ChartRange::day); }},
        {"2-sessions",
         [m] {
             // Undoes the day range that the previous scene set.
             m->setChartRange(ChartRange::live);
             m->setSection(AppSection::sessions);
         }},
        {"3-environments",
         [m] {
             m->setSection(AppSection::environments);
             m->setEnvFilter(EnvFilter::everything);
         }},
        {"3b-volumes",
         [m] {
             m->setSection(AppSection::environments);
             m->setEnvFilter(EnvFilter::volumes);
         }},
        {"4-usage-overview",
         [m] {
             m->setSection(AppSection::usage);
             m->setUsageTab(UsageTab::overview);
         }},
        {"5-usage-tokens", [m] { m->setUsageTab(UsageTab::tokens); }},
        {"6-usage-projects", [m] { m->setUsageTab(UsageTab::projects); }},
        {"7-usage-models", [m] { m->setUsageTab(UsageTab::models); }},
        {"8-storage-overview",
         [m, s] {
             m->setSection(AppSection::storage);
             s->setSection(StorageSection::overview);
         }},
        // The same screen again, once more time has passed.
        {"8b-storage-overview", [] {}, 2.5},
        {"9-storage-files", [s] { s->setSection(StorageSection::files); }},
        {"9b-storage-locations", [s] { s->setSection(StorageSection::storage); }},
        {"10-setup",
         [m] {
             // The setup sheet is shown over the activity section. The true below marks a scene
             // with a sheet, for which a second picture is expected.
             m->setSection(AppSection::activity);
             m->setShowSetup(true);
         },
         0, true},
        {"13-settings-sheet",
         [m] {
             // The setup sheet goes down in the same change that raises the settings sheet, with
             // the tab chosen first.
             m->setShowSetup(false);
             m->setSettingsTab("general");
             m->setShowSettings(true);
         },
         0, true},
    };
    // The list then ends with the settings sheet still up, and the caller has to close it.
    if (!codexOn) return scenes;
    const std::vector<TourScene> codex = {
        {"14-codex-sessions",
         [m] {
             // Closes the sheet left by the last common scene, so it does not cover the Codex
             // pictures.
             m->setShowSettings(false);
             m->setSection(AppSection::codexSessions);
         }},
        {"15-codex-usage-overview",
         [m] {
             m->setSection(AppSection::codexUsage);
             m->setUsageTab(UsageTab::overview);
         }},
        {"16-codex-usage-tokens", [m] { m->setUsageTab(UsageTab::tokens); }},
        {"17-codex-usage-projects", [m] { m->setUsageTab(UsageTab::projects); }},
        {"18-codex-usage-models", [m] { m->setUsageTab(UsageTab::models); }},
        {"19-codex-storage-overview",
         [m, s] {
             m->setSection(AppSection::storage);
             s->setSection(StorageSection::overview);
             // This filter stays in force for the three scenes that follow, until the last one
             // sets it to all.
             s->setAssistantFilter(AssistantFilter::codex);
         }},
        {"20-codex-storage-locations", [s] { s->setSection(StorageSection::storage); }},
        {"21-codex-storage-projects", [s] { s->setSection(StorageSection::projects); }},
        {"22-codex-storage-files", [s] { s->setSection(StorageSection::files); }},
        {"23-storage-all",
         [s] {
             s->setSection(StorageSection::storage);
             s->setAssistantFilter(AssistantFilter::all);
         }},
    };
    scenes.insert(scenes.end(), codex.begin(), codex.end());
    return scenes;
}

} // namespace TourScenes
