#include "Setup/SettingsTemporaries.h"

#include "Platform/Files.h"
#include "Support/Instant.h"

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
// Long past any run: a new file this old was left by a run that was killed.
constexpr double staleAfterSeconds = 600;

enum class Kind { appsNewFile, scriptsNewFile, takenAside };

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
    if (!tail.starts_with('-') || !tail.ends_with(".tmp")) return std::nullopt;
    const std::string_view number = tail.substr(1, tail.size() - 5);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    return Named{Kind::appsNewFile, pid};
}

bool hasEnded(pid_t pid) { return pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH; }

// Puts the taken file at `target`, never over a file that is there.
void putBack(const std::string& taken, const std::string& target) {
    int error = Files::renameNew(taken, target);
    if (error == EINVAL || error == ENOSYS || error == ENOTSUP) {
        if (::link(taken.c_str(), target.c_str()) == 0) ::unlink(taken.c_str());
    }
}

} // namespace

std::string forEdit(const std::string& target, unsigned n) {
    return target + std::string(mark) + std::to_string(::getpid()) + "-" + std::to_string(n) + ".tmp";
}

void tidyBeside(const std::string& target) {
    const std::string folder = Files::parent(target);
    const std::string prefix = target.substr(target.rfind('/') + 1) + std::string(mark);
    const double now = Instant::now().seconds;
    for (const std::string& name : Files::list(folder)) {
        if (!name.starts_with(prefix)) continue;
        auto what = named(std::string_view(name).substr(prefix.size()));
        if (!what) continue;
        const std::string path = Files::join(folder, name);
        auto item = Files::linkInfo(path);
        if (!item || !item->isRegular) continue;
        if (what->kind == Kind::takenAside) {
            // The user's whole settings: it keeps the time of its last save, so only the end
            // of the run tells that it is left over.
            if (hasEnded(what->pid) && !Files::linkInfo(target)) putBack(path, target);
            continue;
        }
        if (hasEnded(what->pid) || now - item->modified > staleAfterSeconds) ::unlink(path.c_str());
    }
}

void tidyConnectorFolder(const std::string& folder) {
    for (const std::string& name : Files::list(folder)) {
        if (!name.starts_with('.') || !name.ends_with(".tmp")) continue;
        const std::string_view inner = std::string_view(name).substr(1, name.size() - 5);
        const size_t dot = inner.rfind('.');
        const std::string_view what = inner.substr(0, dot == std::string_view::npos ? 0 : dot);
        if (what != "settings" && what != "statusline" && what != "state" && what != "session") continue;
        const std::string_view digits = inner.substr(dot + 1);
        pid_t pid = 0;
        auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
        if (error != std::errc() || end != digits.data() + digits.size() || pid <= 0) continue;
        const std::string path = Files::join(folder, name);
        auto item = Files::linkInfo(path);
        if (item && item->isRegular && hasEnded(pid)) ::unlink(path.c_str());
    }
}

} // namespace SettingsTemporaries
