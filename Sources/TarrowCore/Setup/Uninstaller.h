#pragma once
// Undoes everything setup did, never stopping half-way: the hook leaves Claude Code's
// settings, the companion plug-in is uninstalled, Tarrow's data folder is deleted, the
// entry that opens the app at login goes and so does Tarrow's own settings file.
// Each step says what it did in one sentence, so the app and `tarrow-hook --uninstall`
// show the same report.

#include "Support/ClaudePaths.h"
#include "Support/Instant.h"

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace Uninstaller {

struct Report {
    std::vector<std::string> lines; // one sentence per step that had something to say
    bool failed = false;            // at least one step failed
};

// `now` names the settings backup; `userPath` is searched for Claude Code's command-line
// tool (see UserPath); `autostartFile` is the login entry and `preferencesFile` Tarrow's
// settings (none: the standard ones for the paths' home). Blocks while Claude Code's
// plug-in commands run, and while another process installs or removes the hook (SetupLock).
// The notices not yet read, which go with the data folder, are lines of the report.
Report run(const ClaudePaths& paths, Instant now, const std::vector<std::string>& userPath = {},
           const std::optional<std::string>& autostartFile = std::nullopt,
           const std::optional<std::string>& preferencesFile = std::nullopt);

// The hook program's uninstall mode: runs `run` for the current user (the home folder from
// HOME alone, see ClaudePaths::fromEnvironment), prints the report and a closing line to `out`,
// and returns the exit status (1 when a step failed, or when HOME gives no home folder).
int runFromCommandLine(std::ostream& out);

// For tests: `between` runs at `step` of every `run`, for the life of the object: once every
// folder's line is back, or when the data folder is about to go.
class BetweenSteps {
public:
    enum class Step { linesPutBack, dataFolderToGo };
    BetweenSteps(Step step, std::function<void()> between);
    ~BetweenSteps();
    BetweenSteps(const BetweenSteps&) = delete;
    BetweenSteps& operator=(const BetweenSteps&) = delete;

private:
    Step step_;
    std::function<void()> saved_;
};

} // namespace Uninstaller
