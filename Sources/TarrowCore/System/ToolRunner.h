#pragma once
// Finds outside tools on a fixed search path and runs them through `CommandRunner`. Every answer of
// `find`, found or not, is kept for the life of the runner, so a scan every few seconds costs
// no file look-ups; a tool installed meanwhile is seen by the next runner. The activity
// monitor holds one runner for the whole run. Safe to use from several threads at once.

#include "System/CommandRunner.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class ToolRunner {
public:
    explicit ToolRunner(std::vector<std::string> folders = CommandRunner::searchPaths());
    ToolRunner(const ToolRunner&) = delete;
    ToolRunner& operator=(const ToolRunner&) = delete;

    const std::vector<std::string>& searchPaths() const { return folders_; }

    // The first `folder/name` of the search path that passes `isExecutable`, or none.
    std::optional<std::string> find(
        const std::string& name, const CommandRunner::ExecutableTest& isExecutable = CommandRunner::isExecutableFile);

    // `CommandRunner::run` with this runner's search path as the child's PATH.
    CommandRunner::Result run(const std::string& path, const std::vector<std::string>& arguments, double timeout) const;

    // `find` then `run`; none when the tool is not on the search path (nothing is started).
    std::optional<CommandRunner::Result> tool(const std::string& name, const std::vector<std::string>& arguments,
                                              double timeout);

private:
    const std::vector<std::string> folders_;
    std::mutex lock_;
    std::map<std::string, std::optional<std::string>> found_;
};
