#pragma once
// Runs outside command-line tools and collects what they print. Every external tool of the
// system goes through here: a fixed search path (also the child's PATH), standard input
// from /dev/null, both output pipes drained while the child runs, and a time-out after
// which the child gets SIGTERM, one more second, then SIGKILL. Nothing here throws.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Shell {

struct Result {
    int status = -1;       // exit code; the signal number when a signal ended the child; -1 when not started
    std::string out;       // standard output, invalid UTF-8 replaced by U+FFFD
    std::string err;       // standard error; the launch error when the child could not be started
    bool timedOut = false;  // the child outlived the caller's time-out and was terminated

    bool ok() const { return status == 0 && !timedOut; }
};

// The folders searched for tools, in order, built once from the account's home folder.
std::vector<std::string> searchPaths();

// Runs the executable at `path` (not searched for) with `arguments` (argument 0 is the path)
// and returns when it has ended, or when the time-out has been enforced. Blocks the calling
// thread for at most about `timeout` + 2 seconds.
Result run(const std::string& path, const std::vector<std::string>& arguments, double timeout);

// The test that a candidate path is a file the user may execute.
using ExecutableTest = std::function<bool(const std::string& path)>;
bool isExecutableFile(const std::string& path);

// The first `folder/name` on the search path that passes `isExecutable`, or none. Every
// answer, found or not, is remembered for the life of the process.
std::optional<std::string> find(const std::string& name, const ExecutableTest& isExecutable = isExecutableFile);

// `find` then `run`; none when the tool is not on the search path (nothing is started).
std::optional<Result> tool(const std::string& name, const std::vector<std::string>& arguments, double timeout);

// For tests: replaces the search path and starts with an empty tool cache for the life of
// the object; the previous path and cache come back when it ends. Not for concurrent use
// with other overrides.
class SearchPathOverride {
public:
    explicit SearchPathOverride(std::vector<std::string> folders);
    ~SearchPathOverride();
    SearchPathOverride(const SearchPathOverride&) = delete;
    SearchPathOverride& operator=(const SearchPathOverride&) = delete;

private:
    std::vector<std::string> savedPaths_;
    std::map<std::string, std::string> savedCache_;
};

} // namespace Shell
