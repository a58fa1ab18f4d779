#pragma once
// Runs outside command-line tools and collects what they print. Every external tool of the
// system goes through here: a fixed search path (also the child's PATH), standard input
// from /dev/null, both output pipes drained while the child runs, and a time-out after
// which the tool and everything it started get SIGTERM, one more second, then SIGKILL.
// Nothing here throws. `ToolRunner` adds the remembered tool look-ups the monitor uses.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace CommandRunner {

struct Result {
    int status = -1;       // exit code; the signal number when a signal ended the child; -1 when not started
    std::string out;       // standard output, invalid UTF-8 replaced by U+FFFD
    std::string err;       // standard error; the launch error when the child could not be started
    bool timedOut = false; // the child outlived the caller's time-out and was terminated

    bool ok() const { return status == 0 && !timedOut; }
};

// The folders searched for tools, in order: the system's, then those below HOME.
std::vector<std::string> searchPaths();

// Runs the executable at `path` (not searched for) with `arguments` (argument 0 is the path)
// and returns when it has ended, or when the time-out has been enforced. The child's PATH is
// `folders` joined with ":". Blocks the calling thread for at most about `timeout` + 2 s.
Result run(const std::string& path, const std::vector<std::string>& arguments, double timeout,
           const std::vector<std::string>& folders);
Result run(const std::string& path, const std::vector<std::string>& arguments, double timeout);

// A change to the child's environment: `name` set to `value`, or taken out when there is none.
struct Variable {
    std::string name;
    std::optional<std::string> value;
};
// `run` on the search path, with `variables` changed in the child's environment.
Result runWith(const std::string& path, const std::vector<std::string>& arguments, double timeout,
               const std::vector<Variable>& variables);

// The test that a candidate path is a file the user may execute.
using ExecutableTest = std::function<bool(const std::string& path)>;
bool isExecutableFile(const std::string& path);

// The first `folder/name` of `folders` that passes `isExecutable`, or none; a name that is
// not a plain file name is never looked up.
std::optional<std::string> search(const std::string& name, const std::vector<std::string>& folders,
                                  const ExecutableTest& isExecutable = isExecutableFile);

// `search` on the search path, looked up afresh on every call (for one-off callers).
std::optional<std::string> find(const std::string& name);

// `find` then `run`; none when the tool is not on the search path (nothing is started).
std::optional<Result> tool(const std::string& name, const std::vector<std::string>& arguments, double timeout);

// For tests: replaces the search path for the life of the object. Not for concurrent use
// with other overrides.
class SearchPathOverride {
public:
    explicit SearchPathOverride(std::vector<std::string> folders);
    ~SearchPathOverride();
    SearchPathOverride(const SearchPathOverride&) = delete;
    SearchPathOverride& operator=(const SearchPathOverride&) = delete;

private:
    std::optional<std::vector<std::string>> saved_;
};

} // namespace CommandRunner
