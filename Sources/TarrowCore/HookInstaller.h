#pragma once
// Connects Claude Code to Tarrow: keeps a private copy of tarrow-hook in the data folder
// and one hook entry per event in Claude Code's settings.json that runs it. Only the
// entries whose command mentions the program's name are ours; everything else in the
// file passes through untouched.

#include "TarrowCore/ClaudePaths.h"

#include <stdexcept>
#include <string>

namespace HookInstaller {

// The user-facing error of the installer, also thrown for a project's own settings file
// by the dev-container hook. what() is the sentence shown to the user.
class Failure : public std::runtime_error {
public:
    enum class Kind { unreadable, unwritable, noBinary };

    // "Couldn’t read <path>. It may not be valid JSON; nothing was changed."
    static Failure unreadable(const std::string& path);
    // "Couldn’t save <path>."
    static Failure unwritable(const std::string& path);
    // "The hook program is missing from the app."
    static Failure noBinary();

    Kind kind() const { return kind_; }
    // The file the failure is about; empty for noBinary.
    const std::string& path() const { return path_; }

private:
    Failure(Kind kind, std::string path, const std::string& description);
    Kind kind_;
    std::string path_;
};

} // namespace HookInstaller
