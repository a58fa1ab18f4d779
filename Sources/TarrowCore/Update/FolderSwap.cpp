#include "Update/FolderSwap.h"

#include "Platform/Files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace FolderSwap {

namespace {

// The folder that holds the install folder: shared by every copy run from it, whatever their
// runtime folders, and never swapped itself.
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
        ::close(fd);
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

bool swap(const std::string& dest, const std::string& replacement, const std::function<void(Step)>& reached) {
    if (reached) reached(Step::started);
    if (!holdsApp(replacement) || Files::exchange(dest, replacement) != 0) return false;
    if (reached) reached(Step::exchanged);
    Files::removeAll(replacement);
    // The staging folders that held it, now empty (rmdir takes nothing that still holds something).
    const std::string unpacked = Files::parent(replacement);
    if (::rmdir(unpacked.c_str()) == 0) ::rmdir(Files::parent(unpacked).c_str());
    if (reached) reached(Step::removed);
    return true;
}

void tidy(const std::string& installFolder) {
    const std::optional<Lock> lock = Lock::tryTake(installFolder);
    if (!lock) return; // another copy is updating: its staging is in use
    const std::string holder = Files::parent(installFolder);
    for (const std::string& name : Files::list(holder))
        if (name.starts_with(stagingPrefix)) Files::removeAll(Files::join(holder, name));
    // An older copy moved the folder aside to <folder>.old, then the new one in.
    const std::string old = installFolder + ".old";
    if (!holdsApp(old)) return;
    if (holdsApp(installFolder)) Files::removeAll(old);
    else if (!Files::linkInfo(installFolder)) ::rename(old.c_str(), installFolder.c_str());
}

int finishUpdate(int argc, char** argv) {
    if (argc == 3) {
        const std::optional<Lock> lock = Lock::take(argv[1]);
        return swap(argv[1], argv[2]) ? 0 : 1;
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
        while (pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM)) pause(200);
        swap(dest, replacement);
    }
    const std::string app = Files::join(dest, "bin/tarrow");
    ::execl(app.c_str(), app.c_str(), static_cast<char*>(nullptr));
    std::fprintf(stderr, "tarrow-swap: couldn't start %s: %s\n", app.c_str(), std::strerror(errno));
    return 1;
}

} // namespace FolderSwap
