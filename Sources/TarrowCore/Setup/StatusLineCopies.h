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
};

// What putting every line back came to.
struct PutBack {
    std::vector<std::string> failures; // a sentence for each settings file whose line stayed out
    std::vector<Copy> kept;            // the copies that may still be needed: keep them
};

// Runs `restore` (which throws UserError with its sentence) for every settings file a wrapper
// stands in: the app's own config folder's, each one a copy names or its key matches, and those
// of the home's other config folders (~/.claude*); then tells which copies are still needed,
// their wrapper standing in yet, or their settings file unknown.
PutBack putEveryLineBack(const ClaudePaths& paths, const std::string& connectorDir,
                         const std::function<void(const std::string& settingsFile)>& restore);

// The copy's settings file as the user reads it, or a sentence for one whose file is unknown.
std::string whoseLine(const Copy& copy);

} // namespace StatusLineCopies
