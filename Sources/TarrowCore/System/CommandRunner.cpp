/*
 * Finds command-line tools in a list of folders and runs them through Spawn::run with an
 * environment built for the child. The same list normally serves both for the look-up and as the
 * child's PATH, so a tool finds its own helpers where it was found itself. The list is the
 * standard one unless an override is in place, and that override is the only state shared between
 * calls, guarded by its own mutex. Output passes through one conversion on its way back, so
 * callers get valid UTF-8.
 */
#include "System/CommandRunner.h"

#include "Platform/Spawn.h"
#include "Platform/UserAccount.h"
#include "Support/Text.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <string_view>

extern char** environ;

namespace CommandRunner {
namespace {

// A search path that tests put in place of the standard one.
struct Override {
    std::mutex lock;
    // No value means the standard folders; an empty list is a real override under which no tool is
    // found.
    std::optional<std::vector<std::string>> folders;
};

// A function-local static is built on first use, with thread-safe initialisation, so it does not
// depend on the order in which other globals are constructed.
Override& override() {
    static Override instance;
    return instance;
}

// The order matters, since the first match wins: a tool in /usr/local/bin hides one of the same
// name in /usr/bin, and the folders below HOME come after the system's.
std::vector<std::string> standardSearchPaths() {
    std::vector<std::string> folders = {"/usr/local/bin", "/usr/bin", "/bin", "/usr/sbin", "/sbin"};
    // HOME, as a shell has it; never an account lookup, which tarrow-hook must not make.
    if (auto home = UserAccount::homeFromEnvironment()) {
        folders.push_back(*home + "/.local/bin");
        folders.push_back(*home + "/.docker/bin"); // Docker Desktop's own CLI copies
        folders.push_back(*home + "/.rd/bin");     // Rancher Desktop
    }
    folders.push_back("/snap/bin");
    folders.push_back("/home/linuxbrew/.linuxbrew/bin");
    return folders;
}

// This process's environment with PATH replaced by `folders`, and `changes` made.
std::vector<std::string> childEnvironment(const std::vector<std::string>& folders,
                                          const std::vector<Variable>& changes = {}) {
    const auto changed = [&](std::string_view entry) {
        return entry.starts_with("PATH=") || std::any_of(changes.begin(), changes.end(), [&](const Variable& change) {
                   // The "=" right after the name keeps longer names apart: a change to HOME must
                   // not drop HOMEBREW_PREFIX.
                   return entry.starts_with(change.name) && entry.substr(change.name.size()).starts_with('=');
               });
    };
    std::vector<std::string> variables;
    // `environ` itself can be null, for instance after clearenv().
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        if (!changed(*entry)) variables.emplace_back(*entry);
    }
    variables.push_back("PATH=" + Text::join(folders, ':'));
    // The inherited entry was already left out above, so a change without a value removes the
    // variable and one with a value replaces it without leaving a duplicate.
    for (const Variable& change : changes)
        if (change.value) variables.push_back(change.name + "=" + *change.value);
    return variables;
}

Result resultOf(Spawn::Outcome outcome) {
    Result result;
    result.status = outcome.status;
    result.out = Text::validUtf8(outcome.out);
    result.err = Text::validUtf8(outcome.err);
    result.timedOut = outcome.timedOut;
    return result;
}

} // namespace

std::vector<std::string> searchPaths() {
    Override& o = override();
    std::lock_guard guard(o.lock);
    // Returns a copy made under the lock, so the caller can go on using its list while an override
    // comes or goes.
    if (o.folders) return *o.folders;
    return standardSearchPaths();
}

Result run(const std::string& path, const std::vector<std::string>& arguments, double timeout,
           const std::vector<std::string>& folders) {
    return resultOf(Spawn::run(path, arguments, childEnvironment(folders), timeout));
}

Result run(const std::string& path, const std::vector<std::string>& arguments, double timeout) {
    return run(path, arguments, timeout, searchPaths());
}

Result runWith(const std::string& path, const std::vector<std::string>& arguments, double timeout,
               const std::vector<Variable>& variables) {
    return resultOf(Spawn::run(path, arguments, childEnvironment(searchPaths(), variables), timeout));
}

bool isExecutableFile(const std::string& path) {
    struct stat info {};
    // stat follows symbolic links, so a link to a program passes. The test for a regular file is
    // needed because access with X_OK also succeeds on folders that may be entered.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::optional<std::string> search(const std::string& name, const std::vector<std::string>& folders,
                                  const ExecutableTest& isExecutable) {
    // A slash would let a name such as "../x" lead out of the listed folders, and an empty name
    // would yield the folder itself.
    if (name.empty() || name.find('/') != std::string::npos) return std::nullopt;
    for (const auto& folder : folders) {
        std::string candidate = folder + "/" + name;
        if (isExecutable(candidate)) return candidate;
    }
    return std::nullopt;
}

std::optional<std::string> find(const std::string& name) { return search(name, searchPaths()); }

std::optional<Result> tool(const std::string& name, const std::vector<std::string>& arguments, double timeout) {
    auto path = find(name);
    if (!path) return std::nullopt;
    return run(*path, arguments, timeout);
}

SearchPathOverride::SearchPathOverride(std::vector<std::string> folders) {
    Override& o = override();
    std::lock_guard guard(o.lock);
    // Keeping the earlier override lets overrides nest, provided they are destroyed in reverse
    // order. For the outermost one this is empty, and putting it back restores the standard
    // folders.
    saved_ = std::move(o.folders);
    o.folders = std::move(folders);
}

SearchPathOverride::~SearchPathOverride() {
    Override& o = override();
    std::lock_guard guard(o.lock);
    o.folders = std::move(saved_);
}

} // namespace CommandRunner
