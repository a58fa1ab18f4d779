#pragma once
// What the user must be told and may not see at the moment it happens: where a settings file
// taken aside is kept, or why the plug-in's script couldn't change the status line when a
// session started it. One small text file per notice in the data folder's notices/, written
// by the app and by the plug-in's session hook alike; the app shows each until the user
// dismisses it, which deletes its file. A new notice is a new file, so none is lost to another
// writer, and a notice shown is never one written since.

#include "Support/ClaudePaths.h"

#include <string>
#include <vector>

namespace Notices {

struct Notice {
    std::string file; // its file, which dismissing it deletes
    std::string text;
    bool operator==(const Notice&) const = default;
};

// supportDir/notices
std::string folder(const ClaudePaths& paths);
// Writes `text` as a notice of its own (made whole under a hidden name first). False when it
// couldn't be written.
bool add(const ClaudePaths& paths, const std::string& text);
// The notices, oldest first; hidden files (one being written) are not notices yet.
std::vector<Notice> read(const ClaudePaths& paths);
void dismiss(const Notice& notice);

// The sentence of an older settings file that an edit taken aside is now kept in, at `kept`.
std::string keptAside(const std::string& kept);

} // namespace Notices
