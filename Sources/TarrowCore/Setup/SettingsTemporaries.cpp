#include "Setup/SettingsTemporaries.h"

#include "Platform/Files.h"

#include <sys/types.h>
#include <unistd.h>

#include <signal.h>

#include <cerrno>
#include <charconv>
#include <optional>
#include <string_view>

namespace SettingsTemporaries {

namespace {

constexpr std::string_view mark = ".tarrow-";

enum class Kind { appsNewFile, scriptsNewFile, takenAside, appsTakenAside };

struct Named {
    Kind kind;
    pid_t pid;
};

// What a name beside the file stands for, after "<file>.tarrow-"; none when it is not one of ours.
std::optional<Named> named(std::string_view rest) {
    pid_t pid = 0;
    auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
    if (error != std::errc() || end == rest.data() || pid <= 0) return std::nullopt;
    const std::string_view tail = rest.substr(static_cast<size_t>(end - rest.data()));
    if (tail == ".tmp") return Named{Kind::scriptsNewFile, pid};
    if (tail == ".taken.json" || tail == "-taken.tmp") return Named{Kind::takenAside, pid};
    if (!tail.starts_with('-')) return std::nullopt;
    const size_t dot = tail.find('.');
    const std::string_view number = tail.substr(1, dot == std::string_view::npos ? 0 : dot - 1);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    if (tail.substr(dot) == ".tmp") return Named{Kind::appsNewFile, pid};
    if (tail.substr(dot) == ".taken.json") return Named{Kind::appsTakenAside, pid};
    return std::nullopt;
}

// Whether the run that put its pid in a file's name has ended. Only the pid tells: the script
// dates its new file back (just after the file it read), so no date says whether its run is
// still going. A pid that came round to another process keeps the file until that one ends
// too, the safe side. The app's own pid names its own edits, which may be running on another
// thread; a script's file that bears it was left by a run long ended.
bool hasEnded(pid_t pid, Kind kind) {
    if (pid == ::getpid()) return kind != Kind::appsNewFile && kind != Kind::appsTakenAside;
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// Renames `from` to `to`, never over a file that is there (where the file system can't rename
// that way, by a link). Returns the errno, 0 on success.
int moveNew(const std::string& from, const std::string& to) {
    int error = Files::renameNew(from, to);
    if (error == EINVAL || error == ENOSYS || error == ENOTSUP) {
        error = ::link(from.c_str(), to.c_str()) == 0 ? 0 : errno;
        if (error == 0) ::unlink(from.c_str());
    }
    return error;
}

} // namespace

std::string forEdit(const std::string& target, unsigned n) {
    return target + std::string(mark) + std::to_string(::getpid()) + "-" + std::to_string(n) + ".tmp";
}

std::string takenAside(const std::string& target, unsigned n) {
    return target + std::string(mark) + std::to_string(::getpid()) + "-" + std::to_string(n) + ".taken.json";
}

std::optional<std::string> keepAside(const std::string& file, const std::string& target, pid_t pid) {
    const std::string stem = target + std::string(mark) + std::to_string(pid) + ".kept";
    for (int n = 1; n < 100; ++n) {
        std::string kept = stem;
        if (n > 1) kept.append("-").append(std::to_string(n));
        kept += ".json";
        const int error = moveNew(file, kept);
        if (error == 0) return kept;
        if (error != EEXIST) break;
    }
    return std::nullopt;
}

std::vector<std::string> tidyBeside(const std::string& target) {
    std::vector<std::string> keptAside;
    const std::string folder = Files::parent(target);
    const std::string prefix = target.substr(target.rfind('/') + 1) + std::string(mark);
    for (const std::string& name : Files::list(folder)) {
        if (!name.starts_with(prefix)) continue;
        auto what = named(std::string_view(name).substr(prefix.size()));
        if (!what) continue;
        const std::string path = Files::join(folder, name);
        auto item = Files::linkInfo(path);
        if (!item || !item->isRegular) continue;
        if (!hasEnded(what->pid, what->kind)) continue;
        if (what->kind != Kind::takenAside && what->kind != Kind::appsTakenAside) {
            ::unlink(path.c_str());
            continue;
        }
        // The user's whole settings, which keep the date of their last save. Left beside a
        // newer file, they would come back whenever the user deleted that one.
        auto now = Files::linkInfo(target);
        if (!now) {
            moveNew(path, target);
        } else if (now->modified > item->modified) {
            if (auto kept = keepAside(path, target, what->pid)) keptAside.push_back(*kept);
        }
    }
    return keptAside;
}

void tidyConnectorFolder(const std::string& folder) {
    for (const std::string& name : Files::list(folder)) {
        if (!name.starts_with('.') || !name.ends_with(".tmp")) continue;
        const std::string_view inner = std::string_view(name).substr(1, name.size() - 5);
        const size_t dot = inner.rfind('.');
        const std::string_view what = inner.substr(0, dot == std::string_view::npos ? 0 : dot);
        if (what != "settings" && what != "statusline" && what != "written" && what != "state" && what != "session")
            continue;
        const std::string_view digits = inner.substr(dot + 1);
        pid_t pid = 0;
        auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
        if (error != std::errc() || end != digits.data() + digits.size() || pid <= 0) continue;
        const std::string path = Files::join(folder, name);
        auto item = Files::linkInfo(path);
        if (item && item->isRegular && hasEnded(pid, Kind::scriptsNewFile)) ::unlink(path.c_str());
    }
}

} // namespace SettingsTemporaries
