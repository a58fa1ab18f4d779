#pragma once
// Stand-ins for outside command-line tools (docker, devpod, limactl …): shell scripts in one
// folder that is the whole search path of the object's tool runner, and of `CommandRunner::find` while
// the object lives. Each call of a tool appends its arguments ("$*") as one line to that
// tool's log before its body runs.

#include "Platform/Files.h"
#include "TestSupport/TempDir.h"
#include "System/ToolRunner.h"

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

class FakeTools {
public:
    explicit FakeTools(const TempDir& dir)
        : folder_(dir / "fake-tools"), searchPath_({folder_}), runner_(std::vector<std::string>{folder_}) {
        Files::makeDirectories(folder_);
    }

    // Finds and runs the fake tools, and nothing else. Its answers are remembered: add a tool
    // before the first look-up of its name.
    ToolRunner& runner() { return runner_; }

    // Writes the tool `name` with a shell `body` that sees the arguments as "$@"; returns its path.
    std::string add(const std::string& name, std::string_view body) const {
        std::string path = folder_ + "/" + name;
        // The runner gives children its search path as PATH: here only the fakes' folder.
        std::string script = "#!/bin/sh\nPATH=\"$PATH:/usr/bin:/bin\"\nprintf '%s\\n' \"$*\" >> '" + logPath(name) +
                             "'\n" + std::string(body) + "\n";
        Files::writeAtomically(path, script, 0755);
        return path;
    }

    // The argument lines of every call of `name` so far, oldest first.
    std::vector<std::string> calls(const std::string& name) const {
        std::vector<std::string> lines;
        std::istringstream text(Files::read(logPath(name)).value_or(""));
        for (std::string line; std::getline(text, line);) lines.push_back(line);
        return lines;
    }

    const std::string& folder() const { return folder_; }

private:
    std::string logPath(const std::string& name) const { return folder_ + "/" + name + ".calls"; }

    std::string folder_;
    CommandRunner::SearchPathOverride searchPath_;
    ToolRunner runner_;
};
