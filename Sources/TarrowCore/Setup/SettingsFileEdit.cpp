#include "Setup/SettingsFileEdit.h"

#include "Platform/FileWriters.h"
#include "Platform/Files.h"
#include "Setup/Notices.h"
#include "Setup/SettingsTemporaries.h"
#include "Support/JsonNesting.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>
#include <utility>

using json = HookInstaller::SettingsJson;

namespace HookInstaller {

Failure::Failure(Kind kind, std::string path, const std::string& description)
    : UserError(description), kind_(kind), path_(std::move(path)) {}

Failure Failure::unreadable(const std::string& path) {
    return Failure(Kind::unreadable, path,
                   "Couldn’t read " + path + ". It may not be valid JSON; nothing was changed.");
}

Failure Failure::unreadable(const std::string& path, const std::string& reason) {
    return Failure(Kind::unreadable, path, "Couldn’t read " + path + ": " + reason + ". Nothing was changed.");
}

Failure Failure::unwritable(const std::string& path) {
    return Failure(Kind::unwritable, path, "Couldn’t save " + path + ".");
}

Failure Failure::unwritable(const std::string& path, const std::string& reason) {
    return Failure(Kind::unwritable, path, UserError::because("Couldn’t save " + path, reason).what());
}

Failure Failure::noBinary() { return Failure(Kind::noBinary, "", "The hook program is missing from the app."); }

// The final file a chain of symbolic links leads to, which need not exist yet.
std::string resolveLinks(std::string path) {
    for (int hop = 0; hop < 40; ++hop) {
        auto item = Files::linkInfo(path);
        if (!item || !item->isSymlink) return path;
        char buffer[PATH_MAX];
        ssize_t length = ::readlink(path.c_str(), buffer, sizeof buffer);
        if (length < 0) return path;
        std::string target(buffer, static_cast<size_t>(length));
        path = target.starts_with('/') ? target : Files::join(Files::parent(path), target);
    }
    return path;
}

namespace {

// What an editor on Windows may put in front of a UTF-8 file; JSON parsers skip it.
constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

// How a file's bytes are laid out: the indent when an edit can lay them out the same way, and
// its line ends.
struct Layout {
    std::optional<int> indent; // -1: compact; none: one the writer does not reproduce
    char indentChar = ' ';
    std::string ending; // after the closing brace
    bool crlf = false;  // every line ends with CR LF (a file kept on Windows)
};

// `text` with every LF as CR LF. Serialised JSON holds line feeds only between values.
std::string withCrlf(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// `text` with every CR LF as LF.
std::string withLf(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size(); ++at)
        if (!(text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n')) out += text[at];
    return out;
}

Layout layoutOf(std::string_view bytes) {
    Layout layout;
    std::string text(bytes);
    // Line ends are CR LF when every LF follows a CR.
    if (text.find('\n') != std::string::npos && withCrlf(withLf(text)) == text) {
        layout.crlf = true;
        text = withLf(text);
    }
    const size_t end = text.find_last_not_of(" \t\r\n") + 1;
    const std::string_view body = std::string_view(text).substr(0, end);
    layout.ending = text.substr(end);
    auto parsed = parseSettings(body);
    if (!parsed) return layout;
    for (auto [indent, indentChar] : {std::pair{2, ' '}, std::pair{4, ' '}, std::pair{1, '\t'}, std::pair{-1, ' '}}) {
        if (parsed->dump(indent, indentChar) != body) continue;
        layout.indent = indent;
        layout.indentChar = indentChar;
        return layout;
    }
    return layout;
}

std::string laidOut(const json& settings, const std::optional<Layout>& layout, bool finalLineFeed,
                    const std::string& path) {
    try {
        std::string text;
        if (layout && layout->indent) text = settings.dump(*layout->indent, layout->indentChar) + layout->ending;
        else text = settings.dump(2) + (finalLineFeed ? "\n" : "");
        return layout && layout->crlf ? withCrlf(text) : text;
    } catch (const json::exception&) {
        throw Failure::unwritable(path);
    }
}

std::mutex betweenLock;
std::function<void()> beforeEachRead;
std::function<void()> betweenReadAndCheck;
std::function<void()> betweenCheckAndSwap;
std::function<void()> beforeEachPutBack;

std::function<void()>& between(BetweenReadAndSave::Moment moment) {
    switch (moment) {
    case BetweenReadAndSave::Moment::beforeRead: return beforeEachRead;
    case BetweenReadAndSave::Moment::beforeCheck: return betweenReadAndCheck;
    case BetweenReadAndSave::Moment::afterCheck: return betweenCheckAndSwap;
    case BetweenReadAndSave::Moment::beforePutBack: break;
    }
    return beforeEachPutBack;
}

void runBetweenReadAndSave(BetweenReadAndSave::Moment moment) {
    std::function<void()> run;
    {
        std::lock_guard guard(betweenLock);
        run = between(moment);
    }
    if (run) run();
}

// A settings file as read for an edit: which file, and its bytes.
struct ReadSettings {
    std::string target; // the file itself, links followed when the edit follows them
    bool exists = false;
    bool linkToNothing = false; // a link whose chain ends at no file
    struct stat status {};
    std::string bytes;
};

// Whether something other than a regular file (a FIFO, a folder, a device) is at `path`, seen
// without opening it; a link is for the open to tell.
bool isOtherThanAFile(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode) && !S_ISLNK(status.st_mode);
}

// Reads the file at `place`, the one messages call `path`. Never waits on a FIFO, never reads
// more than a settings file can hold. Another user's file is read too: only saving it could
// do harm (refuseWhatMayNotBeReplaced).
ReadSettings readForEdit(const std::string& place, const std::string& path, bool followLinks) {
    ReadSettings read;
    read.target = followLinks ? resolveLinks(place) : place;
    // A FIFO or a device is never opened: an open can wait for a writer, or set a device going.
    if (isOtherThanAFile(read.target)) throw Failure::notAFile(path);
    int fd = ::open(read.target.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) {
        const int error = errno;
        auto item = followLinks ? Files::linkInfo(place) : std::nullopt;
        read.linkToNothing = item && item->isSymlink && (error == ENOENT || error == ENOTDIR || error == ELOOP);
        if (error == ENOENT || error == ENOTDIR || read.linkToNothing) return read; // nothing there (yet)
        // Followed, a chain of links ends in linkToNothing; unfollowed, the file is a link.
        if (error == ELOOP) throw followLinks ? Failure::notAFile(path) : Failure::isALink(path);
        throw Failure::unreadable(path, std::strerror(error)); // no permission, not valid JSON
    }
    read.exists = true;
    bool regular = ::fstat(fd, &read.status) == 0 && S_ISREG(read.status.st_mode);
    bool fits = static_cast<uint64_t>(read.status.st_size) <= maxSettingsBytes;
    bool whole = regular && fits;
    int readError = 0;
    while (whole) {
        char buffer[65536];
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            readError = errno; // an I/O error
            whole = false;
        }
        if (n <= 0) break;
        read.bytes.append(buffer, static_cast<size_t>(n));
        if (read.bytes.size() > maxSettingsBytes) fits = whole = false; // grew while read
    }
    ::close(fd);
    if (!regular) throw Failure::notAFile(path);
    if (!fits) throw Failure::tooLarge(path);
    if (!whole) throw Failure::unreadable(path, std::strerror(readError));
    return read;
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }
bool sameModified(const struct stat& a, const struct stat& b) {
    return a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// The file as it was when the edit began, before anything was read; none when there was no
// regular file.
std::optional<struct stat> lookBeforeEdit(const std::string& place, bool followLinks) {
    struct stat status {};
    const std::string target = followLinks ? resolveLinks(place) : place;
    if (::lstat(target.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    return status;
}

// Each temporary file an edit makes beside a settings file gets a number of its own.
std::atomic<unsigned> temporaries{0};

// For tests: how far the disk's clock runs behind this computer's.
std::atomic<double> diskClockBehind{0};

double seconds(const timespec& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9;
}

// When the file's status last changed, on the clock of the disk that holds it.
double changedAt(const struct stat& status) { return seconds(status.st_ctim) - diskClockBehind.load(); }

// The time now on the clock of the disk that holds `target`: the change time of a file made
// beside it, named as the edit's temporaries are (so a kill leaves nothing the tidy doesn't
// take). A network disk dates files by its server's clock, which need not be this computer's.
// None when no file can be made there.
std::optional<double> diskNow(const std::string& target) {
    const std::string probe = SettingsTemporaries::forEdit(target, temporaries++);
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return std::nullopt;
    struct stat status {};
    const bool dated = ::fstat(fd, &status) == 0;
    ::close(fd);
    ::unlink(probe.c_str());
    if (!dated) return std::nullopt;
    return changedAt(status);
}

// A program that saves in place (truncate, then write) leaves the file empty for a moment,
// which may fall just before the edit began as well as during it; taken for {} then, our save
// would replace the file and theirs would land in the old one. Claude Code never leaves a
// settings file empty, so a file read empty stands for {} only when nothing has touched it for
// far longer than such a save takes: its change time, which no program can set back, says so,
// measured against the disk's own clock. Where no file can be made beside it to read that
// clock, nothing can be saved there either, and this computer's clock has to do.
bool emptyForLong(const ReadSettings& read) {
    if (!read.exists || !read.bytes.empty() || read.status.st_size != 0) return false;
    std::optional<double> now = diskNow(read.target);
    if (!now) {
        timespec clock{};
        ::clock_gettime(CLOCK_REALTIME, &clock);
        now = seconds(clock);
    }
    return *now - changedAt(read.status) >= emptyUntouchedSeconds;
}

bool sameState(const struct stat& a, const struct stat& b) {
    return sameFile(a, b) && sameModified(a, b) && a.st_size == b.st_size;
}

// What bytes that do not parse are: a save in place caught half-way (the file changes within
// a moment: read it again), one the other program left so (it changed since the edit began),
// or the file as it is. Polled: there is no event to wait on, and a save ends in milliseconds.
enum class Unparsed { changing, savedMeanwhile, asItIs };
Unparsed whatUnparsedIs(const ReadSettings& read, const std::optional<struct stat>& began) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    do {
        struct stat now {};
        if (::lstat(read.target.c_str(), &now) != 0 || !sameState(now, read.status)) return Unparsed::changing;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < until);
    return began && sameState(*began, read.status) ? Unparsed::asItIs : Unparsed::savedMeanwhile;
}

// Who a file belongs to, in words that need no account lookup.
std::string ownerOf(uid_t uid) { return uid == 0 ? "root" : "the user with ID " + std::to_string(uid); }

// Renaming over a file asks neither whether the user may write it nor whose it stays: saved by
// this user, another's file would become theirs. Root keeps the owner of a user's file, but not
// in a folder others can write: there the file is left to whoever put it there.
void refuseWhatMayNotBeReplaced(const ReadSettings& read, const std::string& path, bool followLinks) {
    if (read.status.st_uid != ::geteuid() && (::geteuid() != 0 || !followLinks))
        throw Failure::othersFile(path, ownerOf(read.status.st_uid));
    const bool writable = (read.status.st_mode & 0222) != 0 &&
                          (::faccessat(AT_FDCWD, read.target.c_str(), W_OK, AT_EACCESS) == 0 || errno != EACCES);
    if (!writable) throw Failure::readOnly(path);
}

// The new bytes of the file for `edit`, or none when the edit changes nothing. Throws when the
// file may not or cannot be saved.
std::optional<std::string> editedBytes(const ReadSettings& read, json settings, const SettingsEdit& edit,
                                       const std::string& path) {
    if (!edit.edit(settings)) return std::nullopt;
    if (read.exists) refuseWhatMayNotBeReplaced(read, path, edit.followLinks);
    // A byte-order mark (an editor on Windows) stays in front: the user's bytes are kept where
    // the edit has nothing to change.
    const std::string_view mark = std::string_view(read.bytes).starts_with(byteOrderMark) ? byteOrderMark : "";
    const std::optional<Layout> layout =
        read.exists ? std::optional(layoutOf(std::string_view(read.bytes).substr(mark.size()))) : std::nullopt;
    std::string bytes = std::string(mark) + laidOut(settings, layout, edit.finalLineFeed, path);
    // What the app writes it must be able to read back.
    if (bytes.size() > maxSettingsBytes) throw Failure::wouldBeTooLarge(path);
    return bytes;
}

// Whether the file at `place` is still the one `read` saw: the same file with the same bytes
// (times can be too coarse to tell two saves in a row apart), or still no file.
bool unchangedSince(const ReadSettings& read, const std::string& place, bool followLinks) {
    if ((followLinks ? resolveLinks(place) : place) != read.target) return false;
    struct stat now {};
    if (::lstat(read.target.c_str(), &now) != 0) return (errno == ENOENT || errno == ENOTDIR) && !read.exists;
    if (!read.exists || !sameFile(now, read.status) || now.st_size != read.status.st_size) return false;
    // Empty, only the time tells a file truncated again from one left alone.
    if (read.bytes.empty() && !sameModified(now, read.status)) return false;
    return Files::read(read.target, maxSettingsBytes) == read.bytes;
}

// A file as it was last looked at: which file, and its bytes.
struct Held {
    struct stat status {};
    std::string bytes;
};

// The file at `path` as it is now; none when no file can be read there.
std::optional<Held> heldAt(const std::string& path) {
    Held held;
    if (::lstat(path.c_str(), &held.status) != 0) return std::nullopt;
    auto bytes = Files::read(path, maxSettingsBytes);
    if (!bytes) return std::nullopt;
    held.bytes = std::move(*bytes);
    return held;
}

// Whether `path` holds the file `held` saw, with the same bytes.
bool holds(const std::string& path, const Held& held) {
    struct stat now {};
    return ::lstat(path.c_str(), &now) == 0 && sameFile(now, held.status) &&
           !(held.bytes.empty() && !sameModified(now, held.status)) &&
           Files::read(path, maxSettingsBytes) == held.bytes;
}

// The path to tell the user of `file`, made beside the file edited: through a held folder
// the file is reached by a path of this process (/proc/self/fd/…) that nobody else can open,
// so it is named in the folder `path` names.
std::string shownBeside(const std::string& file, const std::string& path, const SettingsEdit& edit) {
    if (!edit.heldFolder) return file;
    return Files::join(Files::parent(path), file.substr(file.rfind('/') + 1));
}

// A program saving in place opens the file by its name, then truncates and writes it, and
// its open may find the name just before a swap and reach the file a moment after (a few
// microseconds, unless the system runs something else meanwhile): what it writes then lands
// in the file the swap took away. The edit waits until no program holds the file open for
// writing before it swaps, and after the swap watches the file taken away for a moment.
constexpr auto settleTime = std::chrono::milliseconds(20);
constexpr auto writerWait = std::chrono::seconds(2);
constexpr auto writerPoll = std::chrono::milliseconds(10);
// How many times a file that another program saves goes back to the name within one edit.
constexpr int putBacks = 4;

// For tests: the disk refuses to swap two files in one step, as network and FUSE disks do, and
// what runs at each step of a swap made otherwise (NoRenameExchange).
std::atomic<bool> noRenameExchange{false};
std::function<void(NoRenameExchange::Step)> whileSwapping;

void runWhileSwapping(NoRenameExchange::Step step) {
    std::function<void(NoRenameExchange::Step)> run;
    {
        std::lock_guard guard(betweenLock);
        run = whileSwapping;
    }
    if (run) run(step);
}

bool isUnsupported(int error) { return error == EINVAL || error == ENOSYS || error == ENOTSUP; }

// Swaps the files at `a` and `b`, in one step where the disk can. Elsewhere (network and FUSE
// disks) in steps that never remove a file: the file at `b` is renamed aside, whatever it is at
// that instant (a save by rename that landed after the edit last looked goes with it, to be
// found at `a` as after a swap in one step), and the file at `a` linked at `b`, which never
// replaces a file that took the name in the instant it had none; then the file taken aside is
// given the name `a`. Where one did take it: EEXIST, the file that was at `b` at `a` all the
// same, and the one meant for `b` at `unplaced`. The name aside is the one a killed run's file
// goes back from where no settings file is (SettingsTemporaries). A disk that can't link
// either: ENOTSUP, found out before anything moves.
int swapFiles(const std::string& a, const std::string& b, std::string& unplaced) {
    const int error = noRenameExchange ? EINVAL : Files::exchange(a, b);
    if (!isUnsupported(error)) return error;
    const std::string probe = SettingsTemporaries::forEdit(b, temporaries++);
    if (::link(a.c_str(), probe.c_str()) != 0) return isUnsupported(errno) ? ENOTSUP : errno;
    ::unlink(probe.c_str());
    const std::string taken = SettingsTemporaries::takenAside(b, temporaries++);
    runWhileSwapping(NoRenameExchange::Step::beforeTakingAway);
    if (::rename(b.c_str(), taken.c_str()) != 0) return errno;
    runWhileSwapping(NoRenameExchange::Step::takenAway);
    int placed = ::link(a.c_str(), b.c_str()) == 0 ? 0 : errno;
    if (placed != 0 && placed != EEXIST) {
        // Where nothing took the name, the file taken from it goes back, by a link too.
        const int back = ::link(taken.c_str(), b.c_str()) == 0 ? 0 : errno;
        if (back == 0) ::unlink(taken.c_str());
        if (back != EEXIST) return placed;
        placed = EEXIST;
    }
    if (placed == EEXIST) {
        unplaced = SettingsTemporaries::forEdit(b, temporaries++);
        ::rename(a.c_str(), unplaced.c_str());
    }
    ::rename(taken.c_str(), a.c_str());
    return placed;
}

// Renames `from` to `to` where nothing is yet; EEXIST when something is. Where the disk can't
// rename that way, by a link.
int placeNew(const std::string& from, const std::string& to) {
    int error = noRenameExchange ? EINVAL : Files::renameNew(from, to);
    if (!isUnsupported(error)) return error;
    if (::link(from.c_str(), to.c_str()) != 0) return isUnsupported(errno) ? ENOTSUP : errno;
    ::unlink(from.c_str());
    return 0;
}

// Waits until no program holds the file at `path` open for writing; false when one still
// does at `deadline`.
bool writersGone(const std::string& path, std::chrono::steady_clock::time_point deadline) {
    while (!FileWriters::of(path).empty()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(writerPoll);
    }
    return true;
}

// Whether `path` holds `held` with no program writing it: looked at again once no writer is
// seen, since a save may have landed while they were looked for.
bool settledAs(const std::string& path, const Held& held) {
    return holds(path, held) && FileWriters::of(path).empty() && holds(path, held);
}

// Keeps `file`, beside `target`, aside for good (another program's save that can't go back to
// the name) and tells the user where (`edit.keptAside`): the failure that says so.
Failure keptAside(const std::string& file, const std::string& target, const std::string& path,
                  const SettingsEdit& edit) {
    const std::string kept = SettingsTemporaries::keepAside(file, target, ::getpid()).value_or(file);
    Failure failure = Failure::savedAside(path, shownBeside(kept, path, edit));
    if (edit.keptAside) edit.keptAside(failure.what());
    return failure;
}

// The file put back at `target` (`held`, as it was looked at before it went back) as a save
// into it leaves it: a program may still be writing the file when it goes back, and what it
// writes then is that save, not another. Taken once no program holds the file open for writing
// and it reads the same twice; none when one still does at `deadline`; `held` when another file
// has taken its place at the name.
std::optional<Held> settledAt(const std::string& target, const Held& held,
                              std::chrono::steady_clock::time_point deadline) {
    while (writersGone(target, deadline)) {
        std::optional<Held> now = heldAt(target);
        if (!now || !sameFile(now->status, held.status)) return held;
        if (FileWriters::of(target).empty() && holds(target, *now)) return now;
        if (std::chrono::steady_clock::now() >= deadline) break;
    }
    return std::nullopt;
}

// Settles the swap that put our new file (`ours`) at `target` and took the file read (`left`)
// to `temporary`. The file taken away goes once no program holds it open for writing and it
// still holds what it held; otherwise another program is saving into it, and it goes back to
// the name at once, while the name still holds what was put there, so that save lands where
// the program meant it to (the file that comes out is watched the same way, and the file put
// back is known by what that save leaves in it). True when our new file stands at the name as
// written; false when another program's save does, which the edit is made on again. When the
// name has changed too (a second save, made at the name meanwhile), the file taken away, which
// holds the first, can't go back: it is kept aside, the user told where (`edit.keptAside`), and
// the edit ends with a Failure.
bool settleSwap(const std::string& temporary, const std::string& target, Held left, const Held& ours,
                const std::string& path, const SettingsEdit& edit) {
    const auto deadline = std::chrono::steady_clock::now() + writerWait;
    const std::string read = left.bytes;
    // Only bytes another file has may go: the file read (ours holds it, edited), ours, or what
    // the name holds now. Another program's save that went back to the name and came out again
    // for a later save (a program that read ours meanwhile and saved through the same handle)
    // is nowhere else.
    const auto elsewhere = [&](const std::string& bytes) {
        return bytes == read || bytes == ours.bytes || Files::read(target, maxSettingsBytes) == bytes;
    };
    Held atName = ours;
    bool justPutBack = false; // `atName` is the file as it was before it went back to the name
    for (int round = 0;; ++round) {
        // A save by rename that landed just before the swap is in the file taken away at once,
        // and goes back before another program can read ours and save on it; a save in place
        // may reach the file a moment later, which is waited for.
        if (round == 0 && holds(temporary, left)) std::this_thread::sleep_for(settleTime);
        if (settledAs(temporary, left)) {
            if (!elsewhere(left.bytes)) break;
            ::unlink(temporary.c_str());
            return holds(target, ours);
        }
        if (std::exchange(justPutBack, false)) {
            std::optional<Held> settled = settledAt(target, atName, deadline);
            if (!settled) break;
            atName = std::move(*settled);
        }
        std::optional<Held> back = heldAt(temporary);
        if (round < putBacks && back && holds(target, atName)) {
            runBetweenReadAndSave(BetweenReadAndSave::Moment::beforePutBack);
            std::string unplaced;
            const int error = swapFiles(temporary, target, unplaced);
            if (!unplaced.empty()) {
                // Another save took the name in the instant it had none (a disk that can't swap in
                // one step): the one going back can't, and is kept, as is the file that came out
                // unless its bytes are elsewhere.
                const Failure failure = keptAside(unplaced, target, path, edit);
                if (settledAs(temporary, atName) && elsewhere(atName.bytes)) ::unlink(temporary.c_str());
                else keptAside(temporary, target, path, edit);
                throw failure;
            }
            if (error != 0) break;
            left = std::exchange(atName, std::move(*back));
            justPutBack = true;
            std::this_thread::sleep_for(writerPoll);
            continue;
        }
        // A save still going on is kept once it is whole.
        if (FileWriters::of(temporary).empty() || std::chrono::steady_clock::now() >= deadline ||
            !writersGone(temporary, deadline))
            break;
    }
    throw keptAside(temporary, target, path, edit);
}

// Tidies away what killed edits left beside the file at `place` (SettingsTemporaries), telling
// where an older file one had taken aside is kept now.
void tidyBeside(const std::string& place, const std::string& path, const SettingsEdit& edit) {
    for (const std::string& kept : SettingsTemporaries::tidyBeside(edit.followLinks ? resolveLinks(place) : place))
        if (edit.keptAside) edit.keptAside(Notices::keptAside(shownBeside(kept, path, edit)));
}

// Writes the new bytes beside the file at `place` and puts them in its place while it is still
// the one read. False, with the file as the other writer left it, when it has changed meanwhile.
bool replaceIfUnchanged(const ReadSettings& read, const std::string& place, const std::string& path,
                        std::string_view bytes, const SettingsEdit& edit) {
    const bool followLinks = edit.followLinks;
    const std::string folder = Files::parent(read.target);
    if (!Files::makeDirectories(folder)) {
        // Asked once more, the system says why (a read-only disk, a folder the user may not write).
        if (::mkdir(folder.c_str(), 0755) != 0) throw Failure::unwritable(path, std::strerror(errno));
    }
    const mode_t mode = read.exists ? (read.status.st_mode & 07777) : 0644;
    const std::string temporary = SettingsTemporaries::forEdit(read.target, temporaries++);
    // A full disk, an I/O error, a folder the user may not write: said in the system's words.
    if (auto error = Files::writeNew(temporary, bytes, mode)) throw Failure::unwritable(path, *error);
    struct stat written {};
    ::lstat(temporary.c_str(), &written);
    // Run as root on another user's file, the new file would be root's. One whose owner
    // cannot be kept is not saved at all.
    if (read.exists && written.st_uid != read.status.st_uid &&
        ::lchown(temporary.c_str(), read.status.st_uid, read.status.st_gid) != 0) {
        ::unlink(temporary.c_str());
        throw Failure::othersFile(path, ownerOf(read.status.st_uid));
    }
    if (read.exists && written.st_gid != read.status.st_gid) ::lchown(temporary.c_str(), -1, read.status.st_gid);
    if (read.exists && (written.st_uid != read.status.st_uid || written.st_gid != read.status.st_gid))
        ::chmod(temporary.c_str(), mode); // chown clears set-id bits
    // A save in place going on would land in the file the swap takes away.
    if (read.exists && !writersGone(read.target, std::chrono::steady_clock::now() + writerWait)) {
        ::unlink(temporary.c_str());
        throw Failure::heldOpen(path);
    }
    runBetweenReadAndSave(BetweenReadAndSave::Moment::beforeCheck);
    if (!unchangedSince(read, place, followLinks)) {
        ::unlink(temporary.c_str());
        return false;
    }
    runBetweenReadAndSave(BetweenReadAndSave::Moment::afterCheck);
    // Swapped, the file that comes out tells whether a save landed after the check; a new file
    // never goes over one that appeared meanwhile. A swap in steps may find the name taken by
    // another save in the instant it had none: ours never stood there, and the file read came
    // out all the same.
    std::string unplaced;
    const int error = read.exists ? swapFiles(temporary, read.target, unplaced) : placeNew(temporary, read.target);
    if (!unplaced.empty()) ::unlink(unplaced.c_str());
    if (read.exists && (error == 0 || !unplaced.empty())) {
        const bool ours =
            settleSwap(temporary, read.target, {read.status, read.bytes}, {written, std::string(bytes)}, path, edit);
        Files::syncFolder(folder);
        return ours;
    }
    if (error == EEXIST) {
        ::unlink(temporary.c_str());
        return false;
    }
    if (error != 0) {
        ::unlink(temporary.c_str());
        if (error == ENOTSUP) throw Failure::cannotSwap(path);
        throw Failure::unwritable(path, std::strerror(error)); // an immutable file, a read-only mount
    }
    Files::syncFolder(folder);
    return true;
}

// Copies `bytes` (the file as read) to settings.backup-<yyyy-MM-dd-HHmmss>[-N].json in
// `folder` with the file's mode, owner and group, never over an existing file. The backup's
// path, or none when no copy was made.
std::optional<std::string> backupSettings(const std::string& folder, std::string_view bytes, const struct stat& status,
                                          Instant now) {
    // Settings can hold secrets (environment variables, keys): the backup keeps the
    // original's permissions. A second backup within the same second gets a suffix.
    const std::string stem = folder + "/settings.backup-" + now.localDateTimeStamp();
    for (int attempt = 1; attempt <= 100; ++attempt) {
        std::string candidate = stem;
        if (attempt > 1) candidate.append("-").append(std::to_string(attempt));
        candidate += ".json";
        auto error = Files::writeNew(candidate, bytes, status.st_mode & 0777);
        if (!error) {
            if (status.st_uid != ::geteuid() || status.st_gid != ::getegid())
                ::lchown(candidate.c_str(), status.st_uid, status.st_gid);
            return candidate;
        }
        if (!Files::linkInfo(candidate)) return std::nullopt; // failed for another reason than the name
    }
    return std::nullopt;
}

} // namespace

Failure Failure::notAFile(const std::string& path) {
    return Failure(Kind::unreadable, path,
                   "Couldn’t read " + path +
                       ": it isn’t a regular file (a named pipe, a folder or a device). "
                       "Nothing was changed.");
}

Failure Failure::readOnly(const std::string& path) {
    return Failure(Kind::unwritable, path,
                   "Couldn’t save " + path +
                       ": the file is read-only. Nothing was changed; make it writable "
                       "and try again.");
}

Failure Failure::tooLarge(const std::string& path) {
    return Failure(
        Kind::unreadable, path,
        "Couldn’t read " + path + ": it’s larger than 4 MB, more than a settings file holds. Nothing was changed.");
}

Failure Failure::wouldBeTooLarge(const std::string& path) {
    return Failure(Kind::unwritable, path,
                   "Couldn’t save " + path +
                       ": with the hook it would be larger than 4 MB, more than Tarrow can read back. Nothing was "
                       "changed.");
}

Failure Failure::notHooks(const std::string& path, const std::string& event) {
    const std::string what =
        event.empty() ? "its \"hooks\" isn’t an object" : "its \"" + event + "\" hooks aren’t a list";
    return Failure(Kind::unreadable, path,
                   "Couldn’t add the hook to " + path + ": " + what +
                       ", as Claude Code expects. Nothing was changed; correct it and try again.");
}

Failure Failure::othersFile(const std::string& path, const std::string& owner) {
    return Failure(Kind::unwritable, path,
                   "Couldn’t save " + path + ": it belongs to " + owner +
                       ", and saved by you it would become yours. Nothing was changed.");
}

Failure Failure::isALink(const std::string& path) {
    return Failure(Kind::unreadable, path,
                   "Couldn’t read " + path +
                       ": it’s a link, and a link in a project folder is never followed. Nothing was changed.");
}

Failure Failure::linkToNothing(const std::string& path) {
    return Failure(Kind::unreadable, path,
                   "Couldn’t read " + path +
                       ": it’s a link to a file that doesn’t exist (or links that go round in a circle). Nothing "
                       "was changed.");
}

Failure Failure::savedMeanwhile(const std::string& path) {
    return Failure(
        Kind::unreadable, path,
        "Couldn’t read " + path + ": another program was saving it at that moment. Nothing was changed; try again.");
}

Failure Failure::heldOpen(const std::string& path) {
    return Failure(Kind::unwritable, path,
                   "Couldn’t save " + path +
                       ": another program has it open for writing. Nothing was changed; try again once it’s "
                       "closed.");
}

Failure Failure::savedAside(const std::string& path, const std::string& kept) {
    return Failure(Kind::unwritable, path,
                   "Couldn’t save " + path +
                       ": another program saved it while it was being changed; that save is kept in " + kept +
                       ". Nothing else was changed; try again.");
}

Failure Failure::cannotSwap(const std::string& path) {
    return Failure(Kind::unwritable, path,
                   "Couldn’t save " + path +
                       ": its disk can neither swap two files in one step nor give a file a second name, so a "
                       "save another program made meanwhile could be lost. Nothing was changed.");
}

Failure Failure::keptChanging(const std::string& path) {
    return Failure(Kind::unwritable, path,
                   "Couldn’t save " + path +
                       ": another program kept changing it at the same time. Nothing "
                       "was changed; try again.");
}

BetweenReadAndSave::BetweenReadAndSave(std::function<void()> run, Moment moment) : moment_(moment) {
    std::lock_guard guard(betweenLock);
    saved_ = std::exchange(between(moment), std::move(run));
}

BetweenReadAndSave::~BetweenReadAndSave() {
    std::lock_guard guard(betweenLock);
    between(moment_) = std::move(saved_);
}

NoRenameExchange::NoRenameExchange(std::function<void(Step)> run) {
    std::lock_guard guard(betweenLock);
    whileSwapping = std::move(run);
    noRenameExchange = true;
}

NoRenameExchange::~NoRenameExchange() {
    std::lock_guard guard(betweenLock);
    whileSwapping = nullptr;
    noRenameExchange = false;
}

DiskClockBehind::DiskClockBehind(double seconds) { diskClockBehind = seconds; }

DiskClockBehind::~DiskClockBehind() { diskClockBehind = 0; }

SettingsEdited editSettingsFile(const std::string& path, const SettingsEdit& edit) {
    SettingsEdited edited;
    try {
        // Claude Code saves its settings whole too; a few rounds are enough unless something
        // rewrites the file without pause.
        constexpr int attempts = 5;
        // Where the file is read and saved: in the held folder, or at its path.
        const std::string place = edit.heldFolder ? edit.heldFolder->entryPath(path.substr(path.rfind('/') + 1)) : path;
        // Whatever this edit changes, even nothing: a project's folder is edited seldom.
        tidyBeside(place, path, edit);
        const std::optional<struct stat> began = lookBeforeEdit(place, edit.followLinks);
        bool changing = false;
        bool checked = false;
        for (int attempt = 0; attempt < attempts; ++attempt) {
            changing = false;
            runBetweenReadAndSave(BetweenReadAndSave::Moment::beforeRead);
            const ReadSettings read = readForEdit(place, path, edit.followLinks);
            if (!read.exists && !edit.createMissing) return edited;
            // A link that leads nowhere is the user's way of keeping the file elsewhere: a file
            // is never made at its end, nor in place of the link.
            if (read.linkToNothing) throw Failure::linkToNothing(path);
            std::optional<json> settings = json::object();
            if (read.exists && !(edit.emptyIsObject && emptyForLong(read))) settings = parseSettings(read.bytes);
            if (!settings) {
                const Unparsed unparsed = whatUnparsedIs(read, began);
                changing = unparsed == Unparsed::changing;
                if (changing) continue;
                // Where an empty file counts as {}, one emptied a moment ago is being saved.
                const bool emptiedJustNow = edit.emptyIsObject && read.bytes.empty();
                throw unparsed == Unparsed::savedMeanwhile || emptiedJustNow ? Failure::savedMeanwhile(path)
                                                                             : Failure::unreadable(path);
            }
            const std::optional<std::string> bytes = editedBytes(read, std::move(*settings), edit, path);
            if (!std::exchange(checked, true) && edit.checked) edit.checked();
            if (!bytes) return edited;
            if (edit.backupAt && read.exists && !edited.backup)
                edited.backup = backupSettings(Files::parent(place), read.bytes, read.status, *edit.backupAt);
            if (replaceIfUnchanged(read, place, path, *bytes, edit)) {
                edited.saved = true;
                return edited;
            }
        }
        throw changing ? Failure::savedMeanwhile(path) : Failure::keptChanging(path);
    } catch (...) {
        // Nothing was changed, so nothing needs a copy.
        if (edited.backup) ::unlink(edited.backup->c_str());
        throw;
    }
}

Failure readFailure(const std::string& path) {
    try {
        if (readForEdit(path, path, true).linkToNothing) return Failure::linkToNothing(path);
    } catch (const Failure& failure) {
        return failure;
    }
    return Failure::unreadable(path);
}

std::optional<std::string> readUnfollowed(const std::string& place, const std::string& path) {
    ReadSettings read = readForEdit(place, path, false);
    if (!read.exists) return std::nullopt;
    return std::move(read.bytes);
}

std::optional<json> readSettingsFile(const std::string& path) {
    if (isOtherThanAFile(resolveLinks(path))) return std::nullopt;
    auto text = Files::read(path, maxSettingsBytes);
    if (!text) return std::nullopt;
    return parseSettings(*text);
}

std::optional<json> parseSettings(std::string_view text) {
    if (JsonNesting::deeperThan(text)) return std::nullopt;
    json parsed = json::parse(text, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
    return parsed;
}

} // namespace HookInstaller
