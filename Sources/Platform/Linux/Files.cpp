/*
 * Wraps Linux file calls so that callers get an optional, a bool, an errno or an error text
 * instead of raw descriptors and return codes. Reads go through openRegular, which turns away
 * folders, pipes and devices, and then through positional reads or a plain read loop. Whole-file
 * writes go through fillAndClose, which syncs the data before a name is kept. The classes hold one
 * descriptor from a static open until their destructor, so later calls act on the object that was
 * opened even if its path has since been renamed or replaced. The string helpers at the end work
 * on paths as text and never touch the disk.
 */
#include "Platform/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>

#include <stdio.h> // renameat2

namespace Files {

namespace {

Info fromStat(const struct stat& st) {
    Info out;
    out.size = st.st_size;
    // Seconds since the epoch with the nanoseconds as a fraction: 10 s and 500000000 ns give 10.5.
    out.modified = static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) / 1e9;
    // The mask drops the file type bits and keeps the permissions with setuid, setgid and sticky;
    // the type survives in the three flags below.
    out.mode = st.st_mode & 07777;
    out.owner = st.st_uid;
    out.isRegular = S_ISREG(st.st_mode);
    out.isDirectory = S_ISDIR(st.st_mode);
    out.isSymlink = S_ISLNK(st.st_mode);
    return out;
}

// One write may take fewer bytes than asked, so the loop drops what was taken and offers the rest.
// On failure errno is still that of the write, which fillAndClose reads right after.
bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Sets the mode, writes, fsyncs and closes a freshly created file: 0, or the errno of
// the first failure.
int fillAndClose(int fd, std::string_view data, mode_t mode) {
    // The requested mode, not the one the umask left.
    ::fchmod(fd, mode);
    // A failed write skips the fsync, so errno belongs to whichever step failed first. It is
    // stored before close, which may overwrite it.
    int error = writeAll(fd, data) && ::fsync(fd) == 0 ? 0 : errno;
    // The descriptor is closed whatever happened before, and a close error counts only when
    // nothing failed earlier, since some filesystems report a late write error here.
    if (::close(fd) != 0 && error == 0) error = errno;
    return error;
}

} // namespace

// Describes a symlink itself, so a dangling link still gives a result; info below follows links
// and gives none for it.
std::optional<Info> linkInfo(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    return fromStat(st);
}

std::optional<Info> info(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return fromStat(st);
}

std::optional<double> birthTime(const std::string& path) {
    struct statx st {};
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &st) != 0) return std::nullopt;
    // statx succeeds even where the filesystem keeps no birth time; the returned mask tells
    // whether the field was filled in.
    if (!(st.stx_mask & STATX_BTIME)) return std::nullopt;
    return static_cast<double>(st.stx_btime.tv_sec) + static_cast<double>(st.stx_btime.tv_nsec) / 1e9;
}

// Follows links through info, so a link whose target is gone does not exist here, though linkInfo
// finds it.
bool exists(const std::string& path) { return info(path).has_value(); }

std::optional<std::string> realPath(const std::string& path) {
    // With a null buffer realpath allocates the result, which has to be freed once copied. It
    // fails when a part of the path is missing.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) return std::nullopt;
    std::string out(resolved);
    std::free(resolved);
    return out;
}

bool isDirectory(const std::string& path) {
    auto i = info(path);
    return i && i->isDirectory;
}

namespace {

// A regular file opened for reading without waiting on it, with its attributes; -1 for
// anything else. `extraFlags` adds to the open flags (O_NOFOLLOW).
int openRegular(const std::string& path, int extraFlags, struct stat& st) {
    // Opening a pipe for reading would otherwise block until a writer came; O_NONBLOCK lets the
    // open return so that the type check can reject it.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | extraFlags);
    if (fd < 0) return -1;
    // The type is checked on the open descriptor, not on the path, so the file judged is the one
    // that will be read even if the path changes meanwhile. On success the caller has to close the
    // descriptor.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Up to `maxBytes` from `offset`, sized by the file's length when it was opened (`known`)
// with room for what was appended since, so a large request on a small file costs little.
// Up to `size` bytes from `offset` into `into`; how many, or none on a read error.
std::optional<size_t> readInto(int fd, int64_t offset, char* into, size_t size) {
    size_t filled = 0;
    while (filled < size) {
        // pread leaves the descriptor's own position alone, so reads at different offsets don't
        // disturb one another. The target and the offset both advance by what is already filled.
        ssize_t n = ::pread(fd, into + filled, size - filled, static_cast<off_t>(offset) + static_cast<off_t>(filled));
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        // End of file: the count returned is then smaller than the size asked for, and 0 when the
        // offset lies at or past the end.
        if (n == 0) break;
        filled += static_cast<size_t>(n);
    }
    return filled;
}

std::optional<std::string> readAt(int fd, int64_t offset, size_t maxBytes, int64_t known) {
    // A file known to hold 1000 bytes, read from 200, has 800 present, so a request for a gigabyte
    // allocates 800 + 65536 = 66336 bytes. From an offset past the known end present is 0, and up
    // to 65536 bytes of newer data can still be read.
    size_t present = offset < known ? static_cast<size_t>(known - offset) : 0;
    maxBytes = std::min(maxBytes, present + 65536);
    std::string out(maxBytes, '\0');
    auto filled = readInto(fd, offset, out.data(), maxBytes);
    if (!filled) return std::nullopt;
    // Cuts off the zero bytes that the read did not fill.
    out.resize(*filled);
    return out;
}

} // namespace

// Gives the whole file or nothing: one longer than maxBytes is refused, not cut short.
std::optional<std::string> read(const std::string& path, size_t maxBytes) {
    struct stat st {};
    int fd = openRegular(path, 0, st);
    if (fd < 0) return std::nullopt;
    if (static_cast<uint64_t>(st.st_size) > maxBytes) {
        ::close(fd);
        return std::nullopt;
    }
    // Sized once from the file: a large file read by growing chunks pays for every copy.
    std::string out;
    out.reserve(static_cast<size_t>(st.st_size));
    char buffer[65536];
    while (true) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        // out never holds more than maxBytes, so the subtraction cannot wrap. With a limit of 100
        // and 80 bytes held, a chunk of 21 is refused and one of 20 is taken.
        if (static_cast<size_t>(n) > maxBytes - out.size()) { // grew while being read (or a /proc file, sized 0)
            ::close(fd);
            return std::nullopt;
        }
        out.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return out;
}

// Unlike read, a longer file is no failure here: the result is the part that was asked for, and an
// empty string past the end.
std::optional<std::string> readRange(const std::string& path, int64_t offset, size_t maxBytes) {
    struct stat st {};
    int fd = openRegular(path, 0, st);
    if (fd < 0) return std::nullopt;
    auto out = readAt(fd, offset, maxBytes, st.st_size);
    ::close(fd);
    return out;
}

std::optional<ReadOnlyFile> ReadOnlyFile::open(const std::string& path) {
    struct stat st {};
    int fd = openRegular(path, 0, st);
    if (fd < 0) return std::nullopt;
    return ReadOnlyFile(fd);
}

ReadOnlyFile::~ReadOnlyFile() {
    if (fd_ >= 0) ::close(fd_);
}

std::optional<size_t> ReadOnlyFile::read(int64_t offset, char* into, size_t size) const {
    return readInto(fd_, offset, into, size);
}

// Opening this path reaches the held file even after its name was removed. It means something only
// inside this process and while this object keeps the descriptor open.
std::string ReadOnlyFile::openPath() const { return "/proc/self/fd/" + std::to_string(fd_); }

std::optional<OwnedFile> OwnedFile::open(const std::string& path) {
    struct stat st {};
    // O_NOFOLLOW makes the open fail when the last part of the path is a symlink; links in the
    // folders above are still followed.
    int fd = openRegular(path, O_NOFOLLOW, st);
    if (fd < 0) return std::nullopt;
    // Root is trusted as well: what root wrote could only have been planted by someone who
    // already controls the machine, and a rootful container (Docker's default) writes its
    // files in a shared project folder as root.
    if (st.st_uid != ::geteuid() && st.st_uid != 0) {
        ::close(fd);
        return std::nullopt;
    }
    // The attributes come from the same fstat as the owner check, so they describe the file that
    // was opened.
    return OwnedFile(fd, fromStat(st));
}

OwnedFile::~OwnedFile() {
    if (fd_ >= 0) ::close(fd_);
}

std::optional<std::string> OwnedFile::read(int64_t offset, size_t maxBytes) const {
    // Uses the size from the time of opening, so one call sees at most 65536 bytes beyond that
    // size, however far the file has grown.
    return readAt(fd_, offset, maxBytes, info_.size);
}

// None means the folder could not be opened, which is distinct from an empty list; list below
// folds the two together. Names come in the order readdir gives them, unsorted.
std::optional<std::vector<std::string>> listFolder(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return std::nullopt;
    std::vector<std::string> names;
    while (dirent* entry = ::readdir(dir)) {
        std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        names.emplace_back(name);
    }
    ::closedir(dir);
    return names;
}

std::vector<std::string> list(const std::string& folder) {
    return listFolder(folder).value_or(std::vector<std::string>{});
}

std::optional<OpenFolder> OpenFolder::open(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    return OpenFolder(fd);
}

OpenFolder::~OpenFolder() {
    if (fd_ >= 0) ::close(fd_);
}

std::optional<OpenFolder> OpenFolder::folder(const std::string& relative) const {
    // Resolved from the held folder, not from its old path, so it still works after that folder
    // was renamed. An absolute path would ignore the held folder.
    int fd = ::openat(fd_, relative.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    return OpenFolder(fd);
}

std::vector<OpenFolder::Entry> OpenFolder::entries() const {
    // A descriptor of its own: readdir moves the position of the one it is given.
    int fd = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return {};
    // From here closedir closes fd as well; only when fdopendir fails must it be closed by hand.
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return {};
    }
    std::vector<Entry> out;
    while (dirent* entry = ::readdir(dir)) {
        std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        const unsigned char type = entry->d_type;
        // The flag means "may be a folder": a link can lead to one, and some filesystems report no
        // type at all. A caller who needs certainty can ask info, which follows links.
        out.push_back(Entry{std::string(name), type == DT_DIR || type == DT_LNK || type == DT_UNKNOWN});
    }
    ::closedir(dir);
    return out;
}

std::optional<Info> OpenFolder::info(const std::string& relative) const {
    struct stat st {};
    if (::fstatat(fd_, relative.c_str(), &st, 0) != 0) return std::nullopt;
    return fromStat(st);
}

std::optional<LockedFile> LockedFile::open(const std::string& path, bool wait) {
    // Creates the file when it is missing, readable by its owner alone, and does not empty an
    // existing one. O_APPEND puts each write at the current end.
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return std::nullopt;
    int result = 0;
    do {
        // Without wait a lock held elsewhere fails at once. The lock is advisory: it holds back
        // only those who also call flock.
        result = ::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB));
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        ::close(fd);
        return std::nullopt;
    }
    return LockedFile(fd);
}

LockedFile::~LockedFile() {
    // Closing the descriptor also gives up the lock, unless a duplicate of it is still open, as in
    // a forked child.
    if (fd_ >= 0) ::close(fd_);
}

bool LockedFile::append(std::string_view data) const {
    while (!data.empty()) {
        ssize_t n = ::write(fd_, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Creates missing parents first by recursion: for "a/b/c" with only "a" present it makes "a/b",
// then "a/b/c". True also when the folder was there already, whose mode is then left alone.
bool makeDirectories(const std::string& path, mode_t mode) {
    if (path.empty()) return false;
    if (isDirectory(path)) return true;
    std::string parentPath = parent(path);
    // The recursion stops at "/", which is its own parent, and at ".". Its result can be ignored:
    // if a parent is missing, the mkdir below fails too.
    if (parentPath != path && parentPath != "." && !isDirectory(parentPath)) makeDirectories(parentPath, mode);
    if (::mkdir(path.c_str(), mode) == 0) return true;
    // Someone else may have made the folder between the check and mkdir; that counts as success,
    // while a plain file of that name does not.
    return isDirectory(path);
}

// Readers of path see the old content or the new, never a half-written file. None means success,
// otherwise the text of the error.
std::optional<std::string> writeAtomically(const std::string& path, std::string_view data, mode_t mode) {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        // The temporary file lies beside the target because rename cannot cross filesystems.
        // O_EXCL refuses a name already taken, and another number is then tried, up to 16 times.
        temporary = path + ".tmp-" + std::to_string(random() % 1000000000ULL);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd < 0 && errno != EEXIST) return std::string(std::strerror(errno));
    }
    if (fd < 0) return std::string(std::strerror(EEXIST));
    int error = fillAndClose(fd, data, mode);
    if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        return std::string(std::strerror(error));
    }
    // The rename lives in the folder: until the folder reaches the disk, a power cut can
    // bring back the old file (or none). A folder that cannot be opened for reading, or a
    // filesystem that cannot sync folders (EINVAL), leaves it to the system.
    int folder = ::open(parent(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        if (::fsync(folder) != 0 && errno != EINVAL) error = errno;
        ::close(folder);
    }
    // By now the new file is already in place, so an error here says that it may not survive a
    // power cut, not that the old content was kept.
    if (error != 0) return std::string(std::strerror(error));
    return std::nullopt;
}

// Creates path itself and fails if it exists, a dangling link included. Unlike writeAtomically it
// writes under the final name, so a reader can meet a partial file, and it does not sync the
// folder.
std::optional<std::string> writeNew(const std::string& path, std::string_view data, mode_t mode) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0) return std::string(std::strerror(errno));
    if (int error = fillAndClose(fd, data, mode)) {
        ::unlink(path.c_str());
        return std::string(std::strerror(error));
    }
    return std::nullopt;
}

bool removeAll(const std::string& path) {
    std::error_code error;
    std::filesystem::remove_all(path, error); // removes links themselves, never their targets
    // Judged by what is left rather than by the error code, so a path that was never there counts
    // as removed.
    return !linkInfo(path).has_value();
}

// Swaps two existing paths in one step, with no moment at which either name is missing. Returns 0
// or the errno, such as ENOENT when one of them does not exist.
int exchange(const std::string& a, const std::string& b) {
    return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0 ? 0 : errno;
}

// Fails with EEXIST instead of replacing a target, with no gap between check and rename as a
// separate exists call would leave.
int renameNew(const std::string& from, const std::string& to) {
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0 ? 0 : errno;
}

bool syncFolder(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

std::string join(std::string_view folder, std::string_view name) {
    std::string out(folder);
    // An empty folder adds no slash, so ("", "b") gives "b"; ("/", "b") gives "/b" and ("a", "b")
    // gives "a/b".
    if (!out.empty() && out.back() != '/') out += '/';
    out += name;
    return out;
}

// Folds runs of slashes and drops a trailing one: "/a//b/" becomes "/a/b", and "//" becomes "/".
// "." and ".." stay as they are.
std::string tidied(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    for (char c : path)
        if (c != '/' || out.empty() || out.back() != '/') out += c;
    if (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

std::string percentEncoded(std::string_view path) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    // Taken as unsigned, so that bytes from 0x80 up give an index of 0 to 15 in hex. Each byte is
    // encoded by itself: a space becomes %20, and a two-byte UTF-8 character two escapes.
    for (unsigned char c : path) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '_' || c == '.' || c == '~' || c == '/';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::optional<std::string> percentDecoded(std::string_view text) {
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must lie inside the text: "%41" gives 4 * 16 + 1 = 65, "A", while "%4" at
        // the end or "%zz" fails the whole text. A plus sign stays a plus sign.
        int high = i + 2 < text.size() ? digit(text[i + 1]) : -1;
        int low = i + 2 < text.size() ? digit(text[i + 2]) : -1;
        if (high < 0 || low < 0) return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

std::string parent(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    // With trailing slashes gone, "/a/b/" gives "/a", "/a" gives "/", and "a" as well as an empty
    // path give ".".
    auto slash = path.rfind('/');
    if (slash == std::string_view::npos) return ".";
    if (slash == 0) return "/";
    return std::string(path.substr(0, slash));
}

} // namespace Files
