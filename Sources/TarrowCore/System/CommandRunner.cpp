#include "System/CommandRunner.h"

#include "Platform/Spawn.h"
#include "Platform/UserAccount.h"
#include "Support/Text.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <mutex>

extern char** environ;

namespace CommandRunner {
namespace {

// A search path that tests put in place of the standard one.
struct Override {
    std::mutex lock;
    std::optional<std::vector<std::string>> folders;
};

Override& override() {
    static Override instance;
    return instance;
}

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

// This process's environment with PATH replaced by `folders`.
std::vector<std::string> childEnvironment(const std::vector<std::string>& folders) {
    std::vector<std::string> variables;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        if (std::strncmp(*entry, "PATH=", 5) != 0) variables.emplace_back(*entry);
    }
    variables.push_back("PATH=" + Text::join(folders, ':'));
    return variables;
}

} // namespace

std::vector<std::string> searchPaths() {
    Override& o = override();
    std::lock_guard guard(o.lock);
    if (o.folders) return *o.folders;
    return standardSearchPaths();
}

Result run(const std::string& path, const std::vector<std::string>& arguments, double timeout,
           const std::vector<std::string>& folders) {
    Spawn::Outcome outcome = Spawn::run(path, arguments, childEnvironment(folders), timeout);
    Result result;
    result.status = outcome.status;
    result.out = Text::validUtf8(outcome.out);
    result.err = Text::validUtf8(outcome.err);
    result.timedOut = outcome.timedOut;
    return result;
}

Result run(const std::string& path, const std::vector<std::string>& arguments, double timeout) {
    return run(path, arguments, timeout, searchPaths());
}

bool isExecutableFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::optional<std::string> search(const std::string& name, const std::vector<std::string>& folders,
                                  const ExecutableTest& isExecutable) {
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
    saved_ = std::move(o.folders);
    o.folders = std::move(folders);
}

SearchPathOverride::~SearchPathOverride() {
    Override& o = override();
    std::lock_guard guard(o.lock);
    o.folders = std::move(saved_);
}

} // namespace CommandRunner
