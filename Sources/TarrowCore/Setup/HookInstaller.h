#pragma once
// Connects Claude Code to Tarrow: keeps a private copy of tarrow-hook in the data folder
// and one hook entry per event in Claude Code's settings.json that runs it. Only hook
// commands of our four events shaped as the installer writes them (or the program's path
// alone) are ours; everything else in the file passes through untouched.

#include "Setup/SettingsFileEdit.h"
#include "Support/ClaudePaths.h"
#include "Support/Instant.h"

#include <array>
#include <functional>
#include <span>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace HookInstaller {

// The program's file name: the last part of the path our hook commands run.
inline constexpr std::string_view marker = "tarrow-hook";
inline constexpr std::array<std::string_view, 4> events = {"PreToolUse", "PostToolUse", "SessionStart", "SessionEnd"};

std::string binary(const ClaudePaths& paths);      // supportDir/hook/tarrow-hook
std::string versionFile(const ClaudePaths& paths); // supportDir/hook/version

// One line of /bin/sh: runs the program copy when it is executable, always exits 0.
// The copy's path is single-quoted, so no character of the home folder is ever run.
std::string command(const ClaudePaths& paths);
// The "hooks" fragment shown before installing: the entries exactly as they are written into
// settings.json (keys in the file's order, the command escaped the same way), one per line.
std::string preview(const ClaudePaths& paths);
// Whether a hook command is one of ours: the command `command` writes for any data folder
// (single- or double-quoted), or the program's path alone, its last part being `marker`.
// A command that only mentions the name is someone else's.
bool isOwnCommand(std::string_view command);

// Hook entries one of our installers keeps in a settings file: one entry running `command` in
// each of `events`. Only hook objects whose command `isOwn` accepts are ours; every other
// value, of whatever type, is the user's.
struct OwnHooks {
    std::span<const std::string_view> events;
    std::string command;
    std::function<bool(std::string_view command)> isOwn;
    // A file of ours naming what of the user's was empty when our entries went in (our events,
    // "hooks"), so that taking them out again leaves those as the user had them; none when empty.
    std::string emptyNote;
};
// Puts our entry last in each of our events, taking our hook objects out of the user's entries.
// A "hooks" that is not an object, or one of our events whose value is not an array, throws
// Failure::notHooks for `path` and changes nothing. True when the settings changed.
bool addOwnHooks(SettingsJson& settings, const OwnHooks& own, const std::string& path);
// Takes our hook objects out of our events: an entry, an event or "hooks" goes only when that
// left it empty, and not when `keptEmpty` names it. True when anything was taken out.
bool takeOwnHooksOut(SettingsJson& settings, const OwnHooks& own, std::span<const std::string> keptEmpty = {});
// The commands of our hook objects in our events.
std::vector<std::string> ownCommandsIn(const SettingsJson& settings, const OwnHooks& own);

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

// What the app shows of the hook, from one read of the settings file.
struct Status {
    bool installed = false;             // `isInstalled`
    std::optional<std::string> version; // `installedVersion`, while installed
    bool current = false;               // `isCurrent` with the app's carried program, when it has one
    bool operator==(const Status&) const = default;
};
Status status(const ClaudePaths& paths, const std::optional<std::string>& hookSource);

// Puts our entries last in each of our events (`addOwnHooks`), then replaces the program
// copy in one rename and notes the version, each only when it differs. settings.json is saved
// (backed up first when asked, to settings.backup-<yyyy-MM-dd-HHmmss>[-N].json beside it) only
// when that changes it. Returns the backup made, if any. Throws Failure when the settings
// cannot be edited or saved, leaving the program copy and its version as they were, or a
// UserError, before the settings are saved, when the program cannot be copied. Install, refresh
// and remove wait for one another, in any process (SetupLock).
std::optional<std::string> install(const ClaudePaths& paths, const std::string& hookSource, bool backup,
                                   const std::optional<std::string>& version, Instant now);
// `install` with a backup when `needsUpgrade`; otherwise nothing.
void upgrade(const ClaudePaths& paths, const std::string& hookSource, const std::optional<std::string>& version,
             Instant now);
// Replaces the program copy of an installed hook when its bytes differ from
// `hookSource`. True when it was replaced; every failure leaves the old copy. Run at start, it
// also tidies what killed edits of settings.json and the hook folder left, and adds to
// `keptAside` where an older settings.json a killed edit took aside is kept now.
// Install, upgrade, refresh and remove leave a notice (Notices) of each such file.
bool refreshProgram(const ClaudePaths& paths, const std::string& hookSource, const std::optional<std::string>& version,
                    std::vector<std::string>* keptAside = nullptr);
// Takes our hook objects out of our events; an entry (an event, "hooks") goes only when that
// left it empty. With nothing of ours in the file nothing is written. Otherwise settings.json
// is backed up first; returns the backup made, if any. A missing file is nothing to do; a file
// that cannot be parsed throws Failure::unreadable and is left as it is.
std::optional<std::string> remove(const ClaudePaths& paths, Instant now);

// `editSettingsFile` of Claude Code's settings.json.
SettingsEdited editSettings(const ClaudePaths& paths, const SettingsEdit& edit);
// `editSettingsFile` with `addOwnHooks` (`edit.edit` is set here), noting in `own.emptyNote`
// what of the user's was empty.
SettingsEdited addOwnHooksToFile(const std::string& path, const OwnHooks& own, SettingsEdit edit);
// `editSettingsFile` with `takeOwnHooksOut`, keeping what `own.emptyNote` names.
SettingsEdited takeOwnHooksOutOfFile(const std::string& path, const OwnHooks& own, SettingsEdit edit);

} // namespace HookInstaller
