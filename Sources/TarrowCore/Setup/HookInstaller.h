#pragma once
// Connects Claude Code to Tarrow: keeps a private copy of tarrow-hook in the data folder
// and one hook entry per event in Claude Code's settings.json that runs it. Only the
// entries whose command mentions the program's name are ours; everything else in the
// file passes through untouched.

#include "Support/ClaudePaths.h"
#include "Support/Instant.h"
#include "Support/UserError.h"

#include <nlohmann/json.hpp>

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace HookInstaller {

// The installer's failures about settings files, also thrown for a project's own settings
// file by the dev-container hook.
class Failure : public UserError {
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

// The program's file name, and the text that marks our entries in settings.json.
inline constexpr std::string_view marker = "tarrow-hook";
inline constexpr std::array<std::string_view, 4> events = {"PreToolUse", "PostToolUse", "SessionStart", "SessionEnd"};

std::string binary(const ClaudePaths& paths);      // supportDir/hook/tarrow-hook
std::string versionFile(const ClaudePaths& paths); // supportDir/hook/version

// One line of /bin/sh: runs the program copy when it is executable, always exits 0.
// The copy's path is single-quoted, so no character of the home folder is ever run.
std::string command(const ClaudePaths& paths);
// The "hooks" fragment shown before installing, with the command escaped exactly as
// it is written into settings.json.
std::string preview(const ClaudePaths& paths);

// What Claude Code's settings.json holds for the hook's installer, told before anything is
// written: a file the installer cannot read or parse is never overwritten.
struct SettingsCheck {
    enum class State {
        noClaudeFolder, // neither the file nor Claude Code's folder: Claude Code may not be installed
        missing,        // the folder without the file: installing creates it
        readable,       // a JSON object, which installing edits
        unreadable,     // there but cannot be read (permissions, not a plain file, too large)
        invalid,        // read but not a JSON object
    };
    State state = State::missing;
    // Where a linked settings.json leads (the end of the chain), which installing edits in
    // place; none when the file is not a link.
    std::optional<std::string> linkTarget;

    bool operator==(const SettingsCheck&) const = default;
};
SettingsCheck checkSettings(const ClaudePaths& paths);

bool isInstalled(const ClaudePaths& paths);
std::optional<std::string> installedVersion(const ClaudePaths& paths);
// Our entries exist and at least one runs another command than `command(paths)`.
bool needsUpgrade(const ClaudePaths& paths);
// Installed, no upgrade needed, and the program copy has the bytes of `hookSource`.
bool isCurrent(const ClaudePaths& paths, const std::string& hookSource);

// Checks the settings file, replaces the program copy in one rename, notes the version,
// backs settings.json up when asked and rewrites our entries. Returns the backup made,
// if any. Throws Failure, or a UserError when the program cannot be copied.
std::optional<std::string> install(const ClaudePaths& paths, const std::string& hookSource, bool backup,
                                   const std::optional<std::string>& version, Instant now);
// `install` with a backup when `needsUpgrade`; otherwise nothing.
void upgrade(const ClaudePaths& paths, const std::string& hookSource, const std::optional<std::string>& version,
             Instant now);
// Replaces the program copy of an installed hook when its bytes differ from
// `hookSource`. True when it was replaced; every failure leaves the old copy.
bool refreshProgram(const ClaudePaths& paths, const std::string& hookSource, const std::optional<std::string>& version);
// Takes our entries out of every event. A missing file is nothing to do; a file that
// cannot be parsed throws Failure::unreadable and is left as it is.
void remove(const ClaudePaths& paths);

// Copies settings.json to settings.backup-<yyyy-MM-dd-HHmmss>[-N].json beside it, never
// over an existing file. The backup's path, or none when no copy was made.
std::optional<std::string> backupSettings(const ClaudePaths& paths, Instant now);

// Settings files as Claude Code keeps them (also a project's settings.local.json).
// Larger files are unreadable: no real settings file comes near it, and one in a folder a
// container can write could be any size.
inline constexpr size_t maxSettingsBytes = 4 << 20;
// Keys keep the order the user's file gives them (new ones go last), so that a rewritten
// file differs from the user's only where we changed it, and removing what we added gives
// back the same bytes.
using SettingsJson = nlohmann::ordered_json;
// The top-level object, or none when the file is missing, unreadable (a FIFO, larger than
// `maxSettingsBytes`), not JSON, nested absurdly deep or not an object.
std::optional<SettingsJson> readSettingsFile(const std::string& path);
// The same for the file's bytes.
std::optional<SettingsJson> parseSettings(std::string_view text);
// Laid out as Claude Code writes it (two-space indent, "/" and non-ASCII text as they are),
// replaced atomically. A file already laid out that way keeps its ending (a final line feed
// or none); a new file, or one laid out otherwise, ends with a line feed when
// `finalLineFeed`. A link is followed and its target replaced, keeping the target's mode,
// unless `followLinks` is false (files in folders others can write): the link itself is
// then replaced. Creates the folder. Throws Failure::unwritable(path).
void writeSettingsFile(const std::string& path, const SettingsJson& settings, bool finalLineFeed,
                       bool followLinks = true);

} // namespace HookInstaller
