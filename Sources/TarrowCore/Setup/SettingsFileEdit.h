#pragma once
// An edit of a settings file that other programs (Claude Code itself, the companion plug-in's
// script, an editor) may be saving at the same time: read, changed, and swapped in only while
// the file is still the one read, with what another program saved meanwhile put back or kept
// aside. Shared by the hook installer, the dev-container hook, the plug-in's installer and the
// uninstall; the names stay in the installer's namespace, which its callers know them by.

#include "Platform/Removal.h"
#include "Support/Instant.h"
#include "Support/UserError.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace HookInstaller {

// Failures about a settings file: the edit's, and the hook installer's own (notHooks, noBinary).
class Failure : public UserError {
public:
    enum class Kind { unreadable, unwritable, noBinary };

    // "Couldn’t read <path>. It may not be valid JSON; nothing was changed."
    static Failure unreadable(const std::string& path);
    // "Couldn’t read <path>: <reason>. Nothing was changed.", the reason being the system's text
    // (no permission, an I/O error), which is no sign of a file that is not valid JSON.
    static Failure unreadable(const std::string& path, const std::string& reason);
    // A FIFO, a folder or a device where the file should be (kind unreadable).
    static Failure notAFile(const std::string& path);
    // "Couldn’t save <path>."
    static Failure unwritable(const std::string& path);
    // "Couldn’t save <path>: <reason>.", the reason being the system's text.
    static Failure unwritable(const std::string& path, const std::string& reason);
    // A file without write permission, which is never replaced (kind unwritable).
    static Failure readOnly(const std::string& path);
    // A file larger than `maxSettingsBytes`, which is never read (kind unreadable).
    static Failure tooLarge(const std::string& path);
    // An edit that would make the file larger than `maxSettingsBytes`, which the app could
    // then no longer read back (kind unwritable).
    static Failure wouldBeTooLarge(const std::string& path);
    // The user's "hooks" (`event` empty) or one of our events holds a value of another type
    // than the one hooks need, which adding ours would replace (kind unreadable).
    static Failure notHooks(const std::string& path, const std::string& event);
    // Another program changed the file between each read and save (kind unwritable).
    static Failure keptChanging(const std::string& path);
    // Another program still held the file open for writing when a new one was to replace it
    // (kind unwritable).
    static Failure heldOpen(const std::string& path);
    // The disk can neither swap two files in one step nor link one (some FUSE disks), so the
    // file replaced could not be watched for a save landing in it (kind unwritable).
    static Failure cannotSwap(const std::string& path);
    // Another program saved the file as it was being replaced, and that save, which couldn't
    // go back in its place, is kept in `kept` (kind unwritable).
    static Failure savedAside(const std::string& path, const std::string& kept);
    // A file of `owner` (another user), which saved by this user would become theirs (kind
    // unwritable).
    static Failure othersFile(const std::string& path, const std::string& owner);
    // A link where an edit that never follows one (of a project's file) expects the file (kind
    // unreadable).
    static Failure isALink(const std::string& path);
    // A link whose chain ends at no file, or goes round (kind unreadable).
    static Failure linkToNothing(const std::string& path);
    // Caught empty or half-written while another program saved it in place (kind unreadable).
    static Failure savedMeanwhile(const std::string& path);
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

// Keys keep the order the user's file gives them (new ones go last), so that a rewritten
// file differs from the user's only where we changed it, and removing what we added gives
// back the same bytes.
using SettingsJson = nlohmann::ordered_json;

// How long a file of zero bytes must have stood unchanged before `SettingsEdit::emptyIsObject`
// takes it for {}, on the clock of the disk that holds it (a network disk's server may run
// behind this computer). A program that saves in place empties the file and writes it a few
// milliseconds later; Claude Code itself never leaves a settings file empty.
inline constexpr double emptyUntouchedSeconds = 2;

// Settings files as Claude Code keeps them (also a project's settings.local.json).
// Larger files are unreadable: no real settings file comes near it, and one in a folder a
// container can write could be any size.
inline constexpr size_t maxSettingsBytes = 4 << 20;
// The top-level object, or none when the file is missing, unreadable (a FIFO, larger than
// `maxSettingsBytes`), not JSON, nested absurdly deep or not an object.
std::optional<SettingsJson> readSettingsFile(const std::string& path);
// The same for the file's bytes.
std::optional<SettingsJson> parseSettings(std::string_view text);
// An edit of a settings file that another program (Claude Code itself) may be making at the
// same time. `edit` changes the object and says whether it changed anything; when not,
// nothing is written. The new file replaces the old one only while that is still the file
// that was read (same file, same bytes); a save that lands in the last instant is put back
// too, as is one that a program whose open found the old file just then writes into it a
// moment later (the old file taken away by a swap in one step, or where the disk can't swap so,
// renamed away and the new one linked in its place, which never replaces a save that took the
// name in that instant; a disk that can do neither throws Failure::cannotSwap). While a program
// holds the file open for writing nothing replaces it (Failure::heldOpen after a while), and a
// save that can't go back, with bytes no other file has, is kept aside (Failure::savedAside),
// never removed. Otherwise the edit is made again on what is there now, a few times, before
// Failure::keptChanging. A missing file is edited as {} when `createMissing`, else left
// missing; a link to no file is refused
// (Failure::linkToNothing). A file this user may not write throws Failure::readOnly, another
// user's that would become this user's Failure::othersFile, one that is not a regular file
// Failure::notAFile, without opening it (a link, where links are not followed, Failure::isALink), one larger than
// `maxSettingsBytes` Failure::tooLarge, one that cannot be parsed Failure::unreadable, or
// Failure::savedMeanwhile when it was caught empty or half-written while another program saved
// it in place; an edit that would pass that size throws Failure::wouldBeTooLarge. A save the
// system refuses (a full disk, a read-only folder) throws Failure::unwritable with the system's
// reason. The saved file keeps the mode, owner and group of the old one and is laid out as it
// was when that is a layout the writer reproduces (two or four spaces, a tab, or compact), else
// as Claude Code writes it (two-space indent), with the file's line ends (LF or CR LF), after
// the file's byte-order mark when it has one; "/" and non-ASCII text as they are. Temporaries
// of earlier edits that were killed are tidied away first, whatever the edit changes
// (SettingsTemporaries).
struct SettingsEdit {
    std::function<bool(SettingsJson&)> edit;
    bool createMissing = false;
    // Backed up beside the file (once, before the first save) when set; the backup goes again
    // when the edit fails.
    std::optional<Instant> backupAt;
    // False for a file in a folder others can write (a project shared with a container): a
    // link is never followed, and another user's file is read but never saved, whoever runs
    // the app.
    bool followLinks = true;
    // The folder of the file held open (opened one name at a time, never through a link): the
    // file is read and saved in that folder, whatever the folders named in `path` are swapped
    // for meanwhile; `path` then only names it in messages. None: the file is found by `path`.
    const Removal::Folder* heldFolder = nullptr;
    // A file of zero bytes is edited as {} once nothing has changed it for
    // `emptyUntouchedSeconds`; one emptied more recently is taken for a save in place caught
    // half-way (Failure::savedMeanwhile).
    bool emptyIsObject = false;
    // A new file, or one laid out otherwise, ends with a line feed.
    bool finalLineFeed = true;
    // Runs once, when the file has passed every check and before anything is saved.
    std::function<void()> checked;
    // Told, in a sentence to show until the user has read it, where a file the edit keeps
    // aside is kept: an older file a killed edit had taken aside, which the tidy before the
    // edit keeps (SettingsTemporaries::tidyBeside), or a save another program made as the file
    // was replaced, which couldn't go back in its place (Failure::savedAside).
    std::function<void(const std::string& sentence)> keptAside;
};
struct SettingsEdited {
    bool saved = false;
    std::optional<std::string> backup;
};
SettingsEdited editSettingsFile(const std::string& path, const SettingsEdit& edit);
// The final file a chain of symbolic links leads to, which need not exist yet.
std::string resolveLinks(std::string path);
// The failure `editSettingsFile` throws for a file it cannot read: not a regular file, too
// large, or not a JSON object.
Failure readFailure(const std::string& path);
// The bytes of a settings file in a folder others can write, read as `editSettingsFile` reads
// it there (never through a link, never waiting on a FIFO, another user's file too), or none
// when there is no file. `place` is where it is read (a path through a held folder), `path`
// the name messages give it. Throws the Failure the edit would for a file it cannot read.
std::optional<std::string> readUnfollowed(const std::string& place, const std::string& path);

// For tests: `between` runs in every edit after the file was read and before the new one
// replaces it, for the life of the object: before the check that the file is unchanged, or
// after it, in the last instant before the swap; or, with beforeRead, before each read, once
// the edit has looked at the file; or, with beforePutBack, each time the edit is about to put
// back at the name a file that another program saved into once it was taken away, after the
// edit last looked at both.
class BetweenReadAndSave {
public:
    enum class Moment { beforeRead, beforeCheck, afterCheck, beforePutBack };
    explicit BetweenReadAndSave(std::function<void()> between, Moment moment = Moment::beforeCheck);
    ~BetweenReadAndSave();
    BetweenReadAndSave(const BetweenReadAndSave&) = delete;
    BetweenReadAndSave& operator=(const BetweenReadAndSave&) = delete;

private:
    Moment moment_;
    std::function<void()> saved_;
};

// For tests: for the life of the object, the disk refuses to swap two files in one step
// (renameat2 gives EINVAL), as network and FUSE disks do. `whileSwapping` runs in each swap an
// edit then makes in steps: just before the file at the name is taken away, and once it is,
// before another takes its place.
class NoRenameExchange {
public:
    enum class Step { beforeTakingAway, takenAway };
    explicit NoRenameExchange(std::function<void(Step)> whileSwapping = {});
    ~NoRenameExchange();
    NoRenameExchange(const NoRenameExchange&) = delete;
    NoRenameExchange& operator=(const NoRenameExchange&) = delete;
};

// For tests: for the life of the object, the disk dates the files it holds `seconds` behind
// this computer's clock, as a network disk's server whose clock runs behind does.
class DiskClockBehind {
public:
    explicit DiskClockBehind(double seconds);
    ~DiskClockBehind();
    DiskClockBehind(const DiskClockBehind&) = delete;
    DiskClockBehind& operator=(const DiskClockBehind&) = delete;
};

} // namespace HookInstaller
