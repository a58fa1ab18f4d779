#pragma once
// Small file helpers shared by every reader and writer. Nothing here follows a
// symbolic link unless its name says so.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Files {

struct Info {
    int64_t size = 0;
    double modified = 0; // seconds since 1970
    mode_t mode = 0;     // permission bits only
    uid_t owner = 0;
    bool isRegular = false;
    bool isDirectory = false;
    bool isSymlink = false;
};

// lstat: the item itself, a symbolic link is reported as a link.
std::optional<Info> linkInfo(const std::string& path);
// stat: follows symbolic links.
std::optional<Info> info(const std::string& path);
// When the item itself (a link not followed) was created, in seconds since 1970; none
// when it cannot be read or the filesystem does not record it.
std::optional<double> birthTime(const std::string& path);

bool exists(const std::string& path); // anything at the path, links followed
// The absolute path with every link resolved, or none when part of it does not exist.
std::optional<std::string> realPath(const std::string& path);
bool isDirectory(const std::string& path); // links followed

// Files are read only when they are regular files: a FIFO or a device (a link to
// /dev/zero included) is refused at once instead of blocking or never ending, since many
// of the files read live in folders other programs write.

// The most a small document written by another program (a session file, a record, a
// settings file) may hold; anything larger is not such a document.
inline constexpr size_t documentLimit = 4 * 1024 * 1024;

// The whole file, links followed, or none when it cannot be read, is not a regular file, or
// holds more than `maxBytes` bytes.
std::optional<std::string> read(const std::string& path, size_t maxBytes = SIZE_MAX);

// Up to `maxBytes` bytes of a file from byte `offset` (fewer at the end of the file), or
// none when it cannot be opened or is not a regular file. For incremental readers that
// resume at stored offsets; memory is bounded by what the file holds, not by `maxBytes`.
std::optional<std::string> readRange(const std::string& path, int64_t offset, size_t maxBytes);

// A regular file owned by this user or by root, opened for reading. For files in places
// others can write (a project folder shared with a container): a link is never followed, a
// FIFO or device is refused without waiting on it, and another user's file is refused.
// Closed when the object goes away.
class OwnedFile {
public:
    static std::optional<OwnedFile> open(const std::string& path);
    OwnedFile(OwnedFile&& other) noexcept : fd_(other.fd_), info_(other.info_) { other.fd_ = -1; }
    OwnedFile& operator=(OwnedFile&&) = delete;
    OwnedFile(const OwnedFile&) = delete;
    ~OwnedFile();

    // The attributes when it was opened.
    const Info& info() const { return info_; }
    // Up to `maxBytes` bytes from byte `offset` (fewer at the end of the file), or none on
    // a read error.
    std::optional<std::string> read(int64_t offset, size_t maxBytes) const;

private:
    OwnedFile(int fd, const Info& info) : fd_(fd), info_(info) {}
    int fd_;
    Info info_;
};

// A file opened for reading in pieces into the caller's own buffer, for readers that go
// through many files with one buffer. Links are followed; anything but a regular file (a FIFO,
// a device) is refused without waiting on it. Closed when the object goes away.
class ReadOnlyFile {
public:
    static std::optional<ReadOnlyFile> open(const std::string& path);
    ReadOnlyFile(ReadOnlyFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    ReadOnlyFile& operator=(ReadOnlyFile&&) = delete;
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ~ReadOnlyFile();

    // Reads up to `size` bytes from byte `offset` into `into` (fewer at the end of the file)
    // and returns how many; none on a read error.
    std::optional<size_t> read(int64_t offset, char* into, size_t size) const;
    // A path that names this open file for as long as it stays open ("/proc/self/fd/N"),
    // whatever the bytes of the path it was opened by: for readers that take a path only as
    // text, which cannot carry a name that is not UTF-8.
    std::string openPath() const;

private:
    explicit ReadOnlyFile(int fd) : fd_(fd) {}
    int fd_;
};

// Names of the entries of a folder ("." and ".." left out), unsorted; empty when unreadable.
std::vector<std::string> list(const std::string& folder);
// The same, but none when the folder cannot be listed (missing, not a folder, no access),
// for callers that must tell an empty folder from an unreadable one.
std::optional<std::vector<std::string>> listFolder(const std::string& folder);

// A folder held open, for walks that look at many entries: entries are listed and looked at
// relative to it, so the folder's path is not resolved again for each. Links are followed,
// as `info` and `list` follow them. Closed when the object goes away.
class OpenFolder {
public:
    struct Entry {
        std::string name;
        // False only when the listing already tells that it is neither a folder nor a link.
        bool mayBeFolder = true;
    };

    static std::optional<OpenFolder> open(const std::string& path);
    OpenFolder(OpenFolder&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    OpenFolder& operator=(OpenFolder&&) = delete;
    OpenFolder(const OpenFolder&) = delete;
    ~OpenFolder();

    // The folder at `relative` (one name or more, joined by "/"), or none when it is no folder.
    std::optional<OpenFolder> folder(const std::string& relative) const;
    // The entries ("." and ".." left out), unsorted; empty when unreadable.
    std::vector<Entry> entries() const;
    // stat of the entry at `relative`, links followed.
    std::optional<Info> info(const std::string& relative) const;

private:
    explicit OpenFolder(int fd) : fd_(fd) {}
    int fd_;
};

// A file of ours held under an exclusive lock (flock) while the object lives, made (0600)
// when missing; for data that several copies of the app on one account read and write in
// turn. Opened for appending, so it can also carry a journal. A link is never followed.
class LockedFile {
public:
    // Waits for the lock; with `wait` false, gives none at once when another holds it. None
    // too when the file cannot be opened.
    static std::optional<LockedFile> open(const std::string& path, bool wait = true);
    LockedFile(LockedFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    LockedFile& operator=(LockedFile&&) = delete;
    LockedFile(const LockedFile&) = delete;
    ~LockedFile();

    // Appends `data` whole (as one write where it can); false on a write error.
    bool append(std::string_view data) const;

private:
    explicit LockedFile(int fd) : fd_(fd) {}
    int fd_;
};

// Creates the folder and its missing parents. True when it exists afterwards.
bool makeDirectories(const std::string& path, mode_t mode = 0755);

// Replaces `path` atomically: a temporary file in the same folder, written, fsynced and
// renamed over, then its folder fsynced so the rename holds. Returns an error text (strerror
// form) or none on success.
std::optional<std::string> writeAtomically(const std::string& path, std::string_view data, mode_t mode = 0644);
// Creates `path` with `data`, never replacing anything already there (a link included).
// Returns an error text (strerror form; "File exists" when taken) or none on success; a
// failed write leaves no file behind.
std::optional<std::string> writeNew(const std::string& path, std::string_view data, mode_t mode = 0644);

// Removes a file, or a folder with everything below it, never following links. True when
// nothing is left at the path.
bool removeAll(const std::string& path);

// Swaps the items at `a` and `b` in one step (both must exist, on one filesystem): no moment
// in between, and no kill, leaves either path empty. Returns the errno, 0 on success.
int exchange(const std::string& a, const std::string& b);
// Renames `from` to `to` only when nothing is at `to` (EEXIST otherwise). Returns the errno, 0
// on success.
int renameNew(const std::string& from, const std::string& to);
// Makes a rename in `folder` last through a power cut. False when the folder cannot be synced.
bool syncFolder(const std::string& folder);

std::string join(std::string_view folder, std::string_view name);
// The path with each run of slashes written as one and none at its end ("/" stays "/"; an empty
// path stays empty): one folder written one way, whatever a variable such as HOME held.
std::string tidied(std::string_view path);
// The path with every byte other than letters, digits, "-", "_", ".", "~" and "/"
// percent-encoded, as file URLs and the Trash's info files write paths.
std::string percentEncoded(std::string_view path);
// The bytes a percent-encoded text stands for; none when a "%" is not followed by two hex digits.
std::optional<std::string> percentDecoded(std::string_view text);
// The folder part of a path ("/a/b" → "/a", "b" → ".").
std::string parent(std::string_view path);

} // namespace Files
