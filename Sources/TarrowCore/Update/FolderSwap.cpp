#include "Update/FolderSwap.h"

#include "Platform/Files.h"
#include "Platform/ProcessInfo.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

namespace FolderSwap {

namespace {

// A zombie has ended: only its parent, the app's launcher, hasn't collected it yet.
bool running(pid_t pid) {
    const std::optional<ProcessInfo::StartAndState> state = ProcessInfo::startAndState(pid);
    return state && !state->isZombie;
}

// Opens up `path` and every folder below it for removal: read, write and search for the owner.
void makeRemovable(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return;
    if ((info.st_mode & S_IRWXU) != S_IRWXU)
        ::fchmodat(AT_FDCWD, path.c_str(), (info.st_mode & 07777) | S_IRWXU, AT_SYMLINK_NOFOLLOW);
    for (const std::string& name : Files::list(path)) makeRemovable(Files::join(path, name));
}

void pause(long milliseconds) {
    timespec wait{milliseconds / 1000, (milliseconds % 1000) * 1'000'000};
    while (::nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

} // namespace

// On the folder that holds the install folder: shared by every copy run from it, whatever
// their runtime folders, and never swapped itself.
std::optional<Lock> Lock::lock(const std::string& installFolder, int how) {
    const int fd = ::open(Files::parent(installFolder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    while (::flock(fd, how) != 0) {
        if (errno == EINTR) continue;
        const int error = errno;
        ::close(fd);
        errno = error;
        return std::nullopt;
    }
    return Lock(fd);
}

std::optional<Lock> Lock::tryTake(const std::string& installFolder) { return lock(installFolder, LOCK_EX | LOCK_NB); }

std::optional<Lock> Lock::take(const std::string& installFolder) { return lock(installFolder, LOCK_EX); }

Lock& Lock::operator=(Lock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

Lock::~Lock() {
    if (fd_ >= 0) ::close(fd_);
}

bool holdsApp(const std::string& folder) {
    const std::optional<Files::Info> app = Files::linkInfo(Files::join(folder, "bin/tarrow"));
    const std::optional<Files::Info> self = Files::linkInfo(folder);
    return app && app->isRegular && self && self->isDirectory;
}

int swap(const std::string& dest, const std::string& replacement, const std::function<void(Step)>& reached) {
    if (reached) reached(Step::started);
    if (!holdsApp(replacement)) return ENOENT;
    if (const int error = Files::exchange(dest, replacement)) return error;
    if (reached) reached(Step::exchanged);
    if (const int error = removeStaging(replacement))
        std::fprintf(stderr, "tarrow-swap: couldn't remove the old folder %s: %s\n", replacement.c_str(),
                     std::strerror(error));
    // The staging folders that held it, now empty (rmdir takes nothing that still holds something).
    const std::string unpacked = Files::parent(replacement);
    if (::rmdir(unpacked.c_str()) == 0) ::rmdir(Files::parent(unpacked).c_str());
    if (reached) reached(Step::removed);
    return 0;
}

int removeStaging(const std::string& folder) {
    makeRemovable(folder);
    std::error_code error;
    std::filesystem::remove_all(folder, error); // removes links themselves, never their targets
    return error.value();
}

std::optional<Leftover> tidy(const std::string& installFolder) {
    const std::optional<Lock> lock = Lock::tryTake(installFolder);
    if (!lock) return std::nullopt; // another copy or install.sh is updating: its staging is in use
    const std::string holder = Files::parent(installFolder);
    std::optional<Leftover> first;
    for (const std::string& name : Files::list(holder)) {
        if (!name.starts_with(stagingPrefix) && !name.starts_with(installStagingPrefix)) continue;
        const std::string folder = Files::join(holder, name);
        if (const int error = removeStaging(folder); error && !first) first = Leftover{folder, error};
    }
    return first;
}

int finishUpdate(int argc, char** argv) {
    if (argc == 3) {
        const int error = swap(argv[1], argv[2]);
        if (error) std::fprintf(stderr, "tarrow-swap: couldn't exchange the folders: %s\n", std::strerror(error));
        return error ? 1 : 0;
    }
    if (argc != 4) {
        std::fputs("usage: tarrow-swap [PID] FOLDER NEW-FOLDER\n", stderr);
        return 2;
    }
    const pid_t pid = static_cast<pid_t>(std::strtol(argv[1], nullptr, 10));
    const std::string dest = argv[2];
    const std::string replacement = argv[3];
    {
        const std::optional<Lock> lock = Lock::take(dest);
        while (pid > 0 && running(pid)) pause(200);
        // The old folder starts again; it tells the user why at once.
        if (const int error = swap(dest, replacement)) ::setenv(failureVariable, std::strerror(error), 1);
    }
    const std::string app = Files::join(dest, "bin/tarrow");
    ::execl(app.c_str(), app.c_str(), static_cast<char*>(nullptr));
    std::fprintf(stderr, "tarrow-swap: couldn't start %s: %s\n", app.c_str(), std::strerror(errno));
    return 1;
}

} // namespace FolderSwap
