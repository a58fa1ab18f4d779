/*
 * Finds tools by name in a list of folders and runs them with that same list as their PATH. `tool`
 * asks `find` for a full path and hands it to `run`, which starts the child through `Spawn` and
 * cleans its output. The folder list and the remembered answers sit in one shared `State` behind
 * one lock, which is never held while files are tested or a child runs.
 */
#include "System/Shell.h"

#include "Platform/Spawn.h"
#include "Platform/UserAccount.h"
#include "Support/Text.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <mutex>

extern char** environ;

namespace Shell {
namespace {

// The search path and the tool cache: created on first use, kept for the life of the process.
struct State {
    std::mutex lock;
    std::optional<std::vector<std::string>> paths;
    std::map<std::string, std::string> tools;  // name → full path, "" for not found
};

State& state() {
    static State instance;
    return instance;
}

std::vector<std::string> standardSearchPaths() {
    std::vector<std::string> folders = {"/usr/local/bin", "/usr/bin", "/bin", "/usr/sbin", "/sbin"};
    std::string home = UserAccount::homeDirectory();
    if (!home.empty()) {
        folders.push_back(home + "/.local/bin");
        folders.push_back(home + "/.docker/bin");  // Docker Desktop's own CLI copies
        folders.push_back(home + "/.rd/bin");      // Rancher Desktop
    }
    folders.push_back("/snap/bin");
    folders.push_back("/home/linuxbrew/.linuxbrew/bin");
    return folders;
}

// Returns a copy, so callers can go through the folders after the lock is released. It takes the
// lock itself and must not be called by code that already holds it.
std::vector<std::string> currentSearchPaths() {
    State& s = state();
    std::lock_guard guard(s.lock);
    if (!s.paths) s.paths = standardSearchPaths();
    return *s.paths;
}

std::string joined(const std::vector<std::string>& folders) {
    std::string text;
    for (const auto& folder : folders) {
        if (!text.empty()) text += ':';
        text += folder;
    }
    return text;
}

// This process's environment with PATH replaced by the search path.
std::vector<std::string> childEnvironment() {
    std::vector<std::string> variables;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        // The "=" is part of the comparison, so a variable named PATHS is kept. Dropping the
        // inherited entry leaves the child with just the PATH added below.
        if (std::strncmp(*entry, "PATH=", 5) != 0) variables.emplace_back(*entry);
    }
    variables.push_back("PATH=" + joined(currentSearchPaths()));
    return variables;
}

} // namespace

std::vector<std::string> searchPaths() { return currentSearchPaths(); }

Result run(const std::string& path, const std::vector<std::string>& arguments, double timeout) {
    Spawn::Outcome outcome = Spawn::run(path, arguments, childEnvironment(), timeout);
    Result result;
    result.status = outcome.status;
    result.out = Text::validUtf8(outcome.out);
    result.err = Text::validUtf8(outcome.err);
    result.timedOut = outcome.timedOut;
    return result;
}

bool isExecutableFile(const std::string& path) {
    struct stat info{};
    // Directories often carry the execute permission too, so `access` alone would accept them.
    // `stat` follows links, so a link to an executable file passes.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::optional<std::string> find(const std::string& name, const ExecutableTest& isExecutable) {
    State& s = state();
    {
        std::lock_guard guard(s.lock);
        // The key is the name alone: once an answer is stored, `isExecutable` is not consulted for
        // that name.
        auto cached = s.tools.find(name);
        if (cached != s.tools.end()) {
            if (cached->second.empty()) return std::nullopt;
            return cached->second;
        }
    }
    // The search runs outside the lock; two threads missing at once both search and agree.
    std::string found;
    // An empty name or one with a slash is not searched for; it is stored as not found.
    if (!name.empty() && name.find('/') == std::string::npos) {
        for (const auto& folder : currentSearchPaths()) {
            std::string candidate = folder + "/" + name;
            if (isExecutable(candidate)) {
                found = std::move(candidate);
                break;
            }
        }
    }
    {
        std::lock_guard guard(s.lock);
        s.tools[name] = found;
    }
    if (found.empty()) return std::nullopt;
    return found;
}

std::optional<Result> tool(const std::string& name, const std::vector<std::string>& arguments, double timeout) {
    auto path = find(name);
    if (!path) return std::nullopt;
    return run(*path, arguments, timeout);
}

SearchPathOverride::SearchPathOverride(std::vector<std::string> folders) {
    State& s = state();
    std::lock_guard guard(s.lock);
    // Works out the standard folders directly, since `currentSearchPaths` would lock the mutex
    // already held here.
    savedPaths_ = s.paths ? *s.paths : standardSearchPaths();
    savedCache_ = std::move(s.tools);
    // A moved-from map has no guaranteed content, so it is emptied explicitly.
    s.tools.clear();
    s.paths = std::move(folders);
}

SearchPathOverride::~SearchPathOverride() {
    State& s = state();
    std::lock_guard guard(s.lock);
    s.paths = std::move(savedPaths_);
    s.tools = std::move(savedCache_);
}

} // namespace Shell
