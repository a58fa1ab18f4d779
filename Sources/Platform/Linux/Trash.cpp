#include "Platform/Trash.h"

#include "Platform/Files.h"
#include "Platform/UserAccount.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdint>
#include <ctime>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace Trash {

namespace {

std::string localTimestamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

// A folder of ours: with `make`, made 0700 when missing; refused when it is a link or
// someone else's.
bool ownFolder(const std::string& path, bool make = true) {
    if (make) ::mkdir(path.c_str(), 0700);
    auto info = Files::linkInfo(path);
    return info && info->isDirectory && info->owner == ::getuid();
}

// Where an entry lies: its filesystem, and the mount it is reached through. A folder bind
// mounted elsewhere keeps its filesystem's device, yet nothing is renamed from one mount to
// another (EXDEV), so a trash serves only the entries of its own mount.
struct Mount {
    dev_t device = 0;
    std::optional<uint64_t> id; // none where the kernel does not tell (before Linux 5.8)

    bool holds(const Mount& other) const { return device == other.device && (!id || !other.id || *id == *other.id); }
};

// The mount of `path` (relative to the folder `at`), not following a link at its end.
std::optional<Mount> mountOf(int at, const char* path) {
    struct statx st {};
    if (::statx(at, path, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_MNT_ID, &st) != 0) return std::nullopt;
    Mount out{makedev(st.stx_dev_major, st.stx_dev_minor), std::nullopt};
    if (st.stx_mask & STATX_MNT_ID) out.id = st.stx_mnt_id;
    return out;
}

// The longest name an item may take inside the Trash: its info file adds ".trashinfo" and
// must still fit NAME_MAX.
constexpr size_t longestTrashName = NAME_MAX - std::string_view(".trashinfo").size();

// The longest extension kept apart from the rest of a name: a type, not part of the name.
constexpr size_t longestExtension = 16;

// The tries `put` makes to claim a place in the Trash.
constexpr int mostAttempts = 1000;

// A name's extension ("." included): a type, not part of the name. A leading dot starts none.
std::string extensionOf(const std::string& name) {
    size_t dot = name.rfind('.');
    return dot != std::string::npos && dot > 0 && name.size() - dot <= longestExtension ? name.substr(dot)
                                                                                        : std::string();
}

// The name of the `attempt`th try to claim a place in the Trash: the item's own name, cut
// short where it would not fit (not inside a UTF-8 sequence; the info file keeps the
// original path), with "." and the attempt added before its extension from the second try on
// so it is unique and keeps its type (image.2.png).
std::string trashName(const std::string& name, int attempt) {
    std::string extension = extensionOf(name);
    std::string stem = name.substr(0, name.size() - extension.size());
    std::string suffix;
    if (attempt > 1) suffix.append(".").append(std::to_string(attempt));
    suffix += extension;
    size_t cut = std::min(stem.size(), longestTrashName - suffix.size());
    while (cut > 0 && cut < stem.size() && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80) --cut;
    return stem.substr(0, cut) + suffix;
}

// The path with its links resolved, so that folders held open from "/" (never through a
// link) can be reached by it; unchanged when it cannot be resolved.
std::string resolved(const std::string& path) { return Files::realPath(path).value_or(path); }

struct Place {
    std::string folder; // the trash folder holding files/ and info/
    std::string topdir; // for a trash on another filesystem: its top folder; empty for the home trash
};

// The mount's top folder: the highest folder above `path` on the same mount.
std::string topFolder(const std::string& path, const Mount& mount) {
    std::string current = Files::parent(path);
    while (current != "/") {
        std::string up = Files::parent(current);
        const std::optional<Mount> above = mountOf(AT_FDCWD, up.c_str());
        if (!above || !above->holds(mount)) break;
        current = up;
    }
    return current;
}

// Where an item at `original` (its parent folder's links resolved) on `mount` goes; with
// `make`, the folders it takes are made. The home and the mount's top folder are compared and
// opened with their links resolved: a home reached through a link (/home -> var/home) is
// still the home trash. It is chosen before anything is written: an info file put in a trash
// the item can't be renamed into would be left there by a kill.
std::optional<Place> placeFor(const std::string& original, const Mount& mount, bool make) {
    std::string home = homeTrash();
    if (make) Files::makeDirectories(Files::parent(home), 0700);
    if (ownFolder(home, make))
        if (const std::optional<Mount> homeMount = mountOf(AT_FDCWD, home.c_str());
            homeMount && homeMount->holds(mount))
            return Place{resolved(home), ""};
    std::string top = topFolder(original, mount);
    std::string uid = std::to_string(::getuid());
    std::string shared = Files::join(top, ".Trash");
    auto sharedInfo = Files::linkInfo(shared);
    if (sharedInfo && sharedInfo->isDirectory && (sharedInfo->mode & S_ISVTX)) {
        std::string mine = Files::join(shared, uid);
        if (ownFolder(mine, make)) return Place{mine, top};
    }
    std::string own = Files::join(top, ".Trash-" + uid);
    if (ownFolder(own, make)) return Place{own, top};
    return std::nullopt;
}

// Creates an info file, never replacing one: 0 or errno (EEXIST when the name is taken).
int createInfo(const std::string& path, const std::string& content) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return errno;
    size_t written = 0;
    while (written < content.size()) {
        ssize_t n = ::write(fd, content.data() + written, content.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<size_t>(n);
    }
    int error = written == content.size() && ::fsync(fd) == 0 ? 0 : (errno ? errno : EIO);
    ::close(fd);
    if (error != 0) ::unlink(path.c_str());
    return error;
}

// Bytes a folder takes on disk, as du counts them; links not followed.
int64_t diskUsage(int dirFd, const char* name) {
    struct stat st {};
    if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return 0;
    int64_t total = static_cast<int64_t>(st.st_blocks) * 512;
    if (!S_ISDIR(st.st_mode)) return total;
    int fd = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return total;
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return total;
    }
    while (dirent* entry = ::readdir(dir)) {
        std::string_view child = entry->d_name;
        if (child != "." && child != "..") total += diskUsage(::dirfd(dir), entry->d_name);
    }
    ::closedir(dir);
    return total;
}

// Rewrites the trash's directorysizes cache without the line of `name`, and with `line`
// appended when one is given.
void updateDirectorySizes(const std::string& trashFolder, const std::string& name, const std::string& line) {
    std::string path = trashFolder + "/directorysizes";
    std::string text = Files::read(path).value_or("");
    std::string kept;
    std::string suffix = " ";
    suffix += Files::percentEncoded(name);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string_view current(text.data() + start, end - start);
        if (!current.empty() && !current.ends_with(suffix)) {
            kept.append(current);
            kept += '\n';
        }
        start = end + 1;
    }
    if (!line.empty()) kept += line + "\n";
    if (kept != text) Files::writeAtomically(path, kept, 0600);
}

} // namespace

bool isTrashFolderName(std::string_view name) {
    if (name == ".Trash") return true;
    constexpr std::string_view own = ".Trash-";
    return name.starts_with(own) && name.size() > own.size() &&
           name.find_first_not_of("0123456789", own.size()) == std::string_view::npos;
}

std::string homeTrash() {
    auto data = UserAccount::nonEmptyEnvironment("XDG_DATA_HOME");
    if (data && data->front() == '/') return *data + "/Trash";
    std::string home = UserAccount::homeFromEnvironment().value_or(UserAccount::homeDirectory());
    return home + "/.local/share/Trash";
}

Outcome put(const Removal::Folder& folder, const std::string& name, const std::string& original) {
    if (!folder.isOpen()) return {std::nullopt, folder.error() ? folder.error() : EBADF};
    struct stat item {};
    if (::fstatat(folder.fd(), name.c_str(), &item, AT_SYMLINK_NOFOLLOW) != 0) return {std::nullopt, errno};
    const std::optional<Mount> mount = mountOf(folder.fd(), name.c_str());
    if (!mount) return {std::nullopt, errno};
    std::string realOriginal = Files::join(resolved(Files::parent(original)), name);
    auto place = placeFor(realOriginal, *mount, true);
    if (!place) return {std::nullopt, EXDEV};
    std::string files = place->folder + "/files";
    std::string info = place->folder + "/info";
    if (!ownFolder(files) || !ownFolder(info)) return {std::nullopt, EACCES};
    Removal::Folder filesFolder(files);
    if (!filesFolder.isOpen()) return {std::nullopt, filesFolder.error()};

    // The info file claims the name; Path is relative to the top folder for a trash there.
    std::string recorded = place->topdir.empty()  ? original
                           : place->topdir == "/" ? realOriginal.substr(1)
                                                  : realOriginal.substr(place->topdir.size() + 1);
    std::string content =
        "[Trash Info]\nPath=" + Files::percentEncoded(recorded) + "\nDeletionDate=" + localTimestamp() + "\n";
    for (int attempt = 1; attempt <= mostAttempts; ++attempt) {
        std::string candidate = trashName(name, attempt);
        std::string infoPath = info + "/" + candidate + ".trashinfo";
        if (int error = createInfo(infoPath, content)) {
            if (error == EEXIST) continue;
            return {std::nullopt, error};
        }
        if (::renameat2(folder.fd(), name.c_str(), filesFolder.fd(), candidate.c_str(), RENAME_NOREPLACE) != 0) {
            int error = errno;
            ::unlink(infoPath.c_str());
            if (error == EEXIST) continue; // a stray item of that name without its info file
            return {std::nullopt, error};
        }
        if (S_ISDIR(item.st_mode)) {
            auto written = Files::linkInfo(infoPath);
            int64_t size = diskUsage(filesFolder.fd(), candidate.c_str());
            long long mtime =
                written ? static_cast<long long>(written->modified) : static_cast<long long>(std::time(nullptr));
            updateDirectorySizes(
                place->folder, candidate,
                std::to_string(size) + " " + std::to_string(mtime) + " " + Files::percentEncoded(candidate));
        }
        return {files + "/" + candidate, 0};
    }
    return {std::nullopt, EEXIST};
}

std::optional<std::string> folderFor(const std::string& path) {
    const std::string realParent = resolved(Files::parent(path));
    const std::optional<Mount> mount = mountOf(AT_FDCWD, realParent.c_str());
    if (!mount) return std::nullopt;
    auto place = placeFor(Files::join(realParent, path.substr(path.rfind('/') + 1)), *mount, false);
    if (!place) return std::nullopt;
    return place->folder;
}

int restore(const std::string& inTrash, const Removal::Folder& folder, const std::string& name) {
    if (!folder.isOpen()) return folder.error() ? folder.error() : EBADF;
    std::string filesFolder = Files::parent(inTrash);
    std::string trashed = inTrash.substr(inTrash.rfind('/') + 1);
    Removal::Folder files(filesFolder);
    if (!files.isOpen()) return files.error();
    if (::renameat2(files.fd(), trashed.c_str(), folder.fd(), name.c_str(), RENAME_NOREPLACE) != 0) return errno;
    if (filesFolder.ends_with("/files")) {
        std::string trashFolder = Files::parent(filesFolder);
        ::unlink((trashFolder + "/info/" + trashed + ".trashinfo").c_str());
        updateDirectorySizes(trashFolder, trashed, "");
    }
    return 0;
}

namespace {

struct InfoFile {
    std::optional<std::string> path; // as written: absolute, or relative to the trash's top folder
};

InfoFile readInfo(const std::string& infoPath) {
    InfoFile out;
    auto info = Files::read(infoPath, 64 * 1024);
    if (!info) return out;
    size_t start = 0;
    while (start < info->size()) {
        size_t end = info->find('\n', start);
        if (end == std::string::npos) end = info->size();
        std::string_view line(info->data() + start, end - start);
        if (line.starts_with("Path=") && !out.path) out.path = Files::percentDecoded(line.substr(5));
        start = end + 1;
    }
    if (out.path && out.path->empty()) out.path.reset();
    return out;
}

// Whether `trashed` is a name `put` gives, at one of its tries, to an entry named `name`.
bool isTrashNameOf(const std::string& trashed, const std::string& name) {
    if (trashed == trashName(name, 1)) return true;
    // "<stem>.<attempt><extension>": the attempt read back, and the name made again with it.
    const std::string extension = extensionOf(name);
    if (!trashed.ends_with(extension)) return false;
    const std::string_view rest(trashed.data(), trashed.size() - extension.size());
    const size_t dot = rest.rfind('.');
    if (dot == std::string_view::npos) return false;
    int attempt = 0;
    auto [end, error] = std::from_chars(rest.data() + dot + 1, rest.data() + rest.size(), attempt);
    if (error != std::errc() || end != rest.data() + rest.size() || attempt < 2 || attempt > mostAttempts) return false;
    return trashed == trashName(name, attempt);
}

// Whether the info file at `infoPath` is a regular file with nothing written in it yet.
bool isEmptyFile(const std::string& infoPath) {
    struct stat st {};
    return ::lstat(infoPath.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0;
}

// A Path= made absolute: relative ones are below the top folder of a trash at
// $topdir/.Trash-<uid> or $topdir/.Trash/<uid>.
std::string absoluteOriginal(const std::string& trashFolder, const std::string& path) {
    if (path.front() == '/') return path;
    std::string above = Files::parent(trashFolder);
    return Files::join(above.ends_with("/.Trash") ? Files::parent(above) : above, path);
}

} // namespace

std::optional<std::string> originalOf(const std::string& inTrash) {
    std::string filesFolder = Files::parent(inTrash);
    if (!filesFolder.ends_with("/files")) return std::nullopt;
    std::string trashFolder = Files::parent(filesFolder);
    InfoFile info = readInfo(trashFolder + "/info/" + inTrash.substr(inTrash.rfind('/') + 1) + ".trashinfo");
    if (!info.path) return std::nullopt;
    return absoluteOriginal(trashFolder, *info.path);
}

int dropInfoWithoutItem(const std::string& trashFolder, const std::function<bool(const std::string&)>& ours,
                        const std::vector<std::string>& names) {
    constexpr std::string_view suffix = ".trashinfo";
    int dropped = 0;
    for (const auto& name : Files::list(trashFolder + "/info")) {
        if (!name.ends_with(suffix) || name.size() == suffix.size()) continue;
        struct stat st {};
        const std::string trashed = name.substr(0, name.size() - suffix.size());
        const std::string item = trashFolder + "/files/" + trashed;
        if (::lstat(item.c_str(), &st) == 0 || errno != ENOENT) continue;
        const std::string infoPath = trashFolder + "/info/" + name;
        InfoFile info = readInfo(infoPath);
        const bool claimed =
            info.path ? ours(absoluteOriginal(trashFolder, *info.path))
                      : isEmptyFile(infoPath) && std::any_of(names.begin(), names.end(), [&](const std::string& each) {
                            return isTrashNameOf(trashed, each);
                        });
        if (claimed && ::unlink(infoPath.c_str()) == 0) ++dropped;
    }
    return dropped;
}

std::vector<Trashed> contents(const std::string& trashFolder) {
    std::vector<Trashed> out;
    constexpr std::string_view suffix = ".trashinfo";
    for (const auto& name : Files::list(trashFolder + "/info")) {
        if (!name.ends_with(suffix) || name.size() == suffix.size()) continue;
        const std::string item = trashFolder + "/files/" + name.substr(0, name.size() - suffix.size());
        struct stat st {};
        if (::lstat(item.c_str(), &st) != 0) continue; // an info file whose item never arrived or is gone
        const std::string infoPath = trashFolder + "/info/" + name;
        InfoFile info = readInfo(infoPath);
        if (!info.path) continue;
        const std::time_t written = ::lstat(infoPath.c_str(), &st) == 0 ? st.st_mtim.tv_sec : 0;
        out.push_back({item, absoluteOriginal(trashFolder, *info.path), written});
    }
    return out;
}

std::vector<std::string> listedNames(const std::string& trashFolder) {
    constexpr std::string_view suffix = ".trashinfo";
    std::vector<std::string> infos = Files::list(trashFolder + "/info");
    std::unordered_set<std::string_view> described;
    described.reserve(infos.size());
    for (const auto& name : infos)
        if (name.ends_with(suffix) && name.size() > suffix.size())
            described.insert(std::string_view(name).substr(0, name.size() - suffix.size()));
    std::vector<std::string> out;
    for (auto& name : Files::list(trashFolder + "/files"))
        if (described.contains(name)) out.push_back(std::move(name));
    return out;
}

} // namespace Trash
