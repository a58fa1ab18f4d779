/*
 * Looks up and runs tools through `CommandRunner` with a folder list and a cache that belong to
 * each object, so two runners with different folders do not share answers. `tool` goes through
 * `find` first and starts nothing when that gives none.
 */
#include "System/ToolRunner.h"

ToolRunner::ToolRunner(std::vector<std::string> folders) : folders_(std::move(folders)) {}

std::optional<std::string> ToolRunner::find(const std::string& name,
                                            const CommandRunner::ExecutableTest& isExecutable) {
    {
        std::lock_guard guard(lock_);
        // A stored none is an answer too: a tool once missing is not searched for again by this
        // runner.
        if (auto cached = found_.find(name); cached != found_.end()) return cached->second;
    }
    // The search runs outside the lock; two threads missing at once both search and agree.
    auto path = CommandRunner::search(name, folders_, isExecutable);
    std::lock_guard guard(lock_);
    found_[name] = path;
    return path;
}

CommandRunner::Result ToolRunner::run(const std::string& path, const std::vector<std::string>& arguments,
                                      double timeout) const {
    return CommandRunner::run(path, arguments, timeout, folders_);
}

std::optional<CommandRunner::Result> ToolRunner::tool(const std::string& name,
                                                      const std::vector<std::string>& arguments, double timeout) {
    auto path = find(name);
    if (!path) return std::nullopt;
    return run(*path, arguments, timeout);
}
