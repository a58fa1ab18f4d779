#pragma once
// Demo mode ("--demo"): the app model filled once with a made-up, consistent picture of a
// busy day instead of this computer's. The made-up inputs go through the same library code
// as live data (the activity builder, the usage scanner, the Codex reader), so every screen
// shows them through its usual paths; nothing refreshes them afterwards.

#include "Model/CoreLoads.h"
#include "Model/MachineFacts.h"
#include "Model/ModelServices.h"
#include "Model/Updater.h"
#include "Storage/StorageModel.h"

#include "Support/ClaudePaths.h"
#include "Support/Instant.h"
#include "Usage/LocalCalendar.h"

#include <cstdint>
#include <string>

class AppModel;
class DemoFolder;

namespace DemoData {

// What one load is built from: the instant every made-up time counts back from, the local
// calendar the working hours follow, the user the processes belong to, and the folders the
// transcripts and the Codex files are written into.
struct Setting {
    Instant now;
    LocalCalendar calendar;
    int32_t uid = 0;
    std::string usageFolder;
    std::string codexFolder;
};

// Fills the model with the demo picture.
void load(AppModel& model, const Setting& setting);

// The demo changes nothing on this computer and reaches nothing outside it: each install
// below takes away what its model would act on with, and the models' actions refuse in the
// demo and say so.
//
// Makes a model built on `services` start the demo: the made-up computer, its folders and
// its core loads, and a load as of the moment it starts, in this computer's time zone, with
// its files in `folder`, which must outlive the model. It posts no notification.
void install(ModelServices& services, const DemoFolder& folder);
// Makes a storage model built on `services` the demo's: its screens show this computer's
// storage, and a clean-up, an undo or a never-touch mark there changes nothing and says so;
// a warning about this computer's storage posts no notification.
void install(StorageModel::Services& services);
// Makes an updater built on `services` the demo's: it checks no feed (so it opens no
// connection and offers nothing to install), tidies no install folder and posts nothing.
void install(Updater::Services& services);

// The made-up computer the screens show: sixteen cores, the demo user's home and Codex folder.
MachineFacts machine();
// Its user's folders: what the setup sheet and the settings show, and where a setup action
// started from the demo would write, never the real user's.
ClaudePaths paths();
// Its per-core loads, and a virtual machine's: the demo's fixed figures.
CoreLoadReader coreLoads(std::optional<int32_t> vmPID, int cores);

} // namespace DemoData
