#pragma once
// The copies of users' own status lines that the companion plug-in's script keeps in the
// connector folder while its wrapper stands in for them: statusline-<key>.json, one a settings
// file (each config folder), <key> being the first 16 hexadecimal digits of the SHA-256 of the
// settings file's real path, and statusline.json, the one copy of versions before 0.2.5. Since
// 0.2.6 a copy names its settings file ("settings"); an older one is matched by its key.
// The uninstall puts every line back and keeps whatever copy it could not put back.

#include "Support/ClaudePaths.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace StatusLineCopies {

struct Copy {
    std::string file;                    // the copy itself
    std::string key;                     // empty for statusline.json
    std::optional<std::string> settings; // the settings file it stands behind, when known
    bool hadFile = true;                 // whether that file was there when the wrapper first stood in
};

// What a settings file holds as far as the wrapper goes, read as JSON: the command of its
// "statusLine" is compared as a value, whatever escapes the file's writer used.
struct Look {
    // unknown: the file is there and can't be read as JSON; outOfReach: its folder is not there
    // (moved away, on a disk not mounted) or can't be read, so nothing may be made in it.
    enum class Holds { nothing, noFile, wrapper, unknown, outOfReach };
    Holds holds = Holds::nothing;
    std::string key; // wrapper: the key its command carries, empty for the earlier versions' wrapper
    std::string why; // unknown, outOfReach: why it can't be told, as the end of a sentence
    bool mayHoldWrapper() const {
        return holds == Holds::wrapper || holds == Holds::unknown || holds == Holds::outOfReach;
    }
};
Look look(const std::string& settingsFile);

// What putting every line back came to.
struct PutBack {
    std::vector<std::string> failures; // a sentence for each settings file whose line stayed out
    std::vector<Copy> kept;            // the copies that may still be needed: keep them
    std::vector<std::string> standing; // the settings files a wrapper still stands in, or may
    bool earlierWrapperFound = false;  // the earlier versions' wrapper (no key) was found in one

    bool mayStandIn(const std::string& settingsFile) const;
};

// The settings files a wrapper may stand in, each once (by real path): the app's own config
// folder's, each one a copy in `connectorDir` names, and those of the home's other config
// folders (~/.claude*).
std::vector<std::string> settingsFiles(const ClaudePaths& paths, const std::string& connectorDir);

// Runs `restore` (which throws UserError with its sentence) for every settings file a wrapper
// stands in (settingsFiles, and each one a copy's key matches); then tells which copies are
// still needed: their wrapper standing in yet, their settings file unknown, or out of reach at
// the moment (its folder moved away, on a disk not mounted, or not readable), each such file
// with a sentence of its own. `lookBefore`: what an earlier run found, for a second look.
PutBack putEveryLineBack(const ClaudePaths& paths, const std::string& connectorDir,
                         const std::function<void(const std::string& settingsFile)>& restore,
                         const PutBack& lookBefore = {});

// The copy's settings file as the user reads it, or a sentence for one whose file is unknown.
std::string whoseLine(const Copy& copy);

} // namespace StatusLineCopies
