#pragma once
// A stand-in for Claude Code's `claude` tool: a shell script that logs each call's
// arguments (one line per call) and then runs a body the test gives. While the object
// lives, the command runner's search path is its folder alone. A run that lasts is one of the
// account's Claude Code processes to every reader of the account's processes, which tell one
// that names no session by its working folder: it works in its own.

#include "Platform/Files.h"
#include "TestSupport/TempDir.h"
#include "System/CommandRunner.h"

#include <sys/stat.h>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

class FakeClaude {
public:
    // `body` sees the arguments as "$@" / "$*", e.g.
    //   case "$*" in "plugin install"*) echo oops >&2; exit 1;; esac
    explicit FakeClaude(const TempDir& dir, std::string_view body = "exit 0")
        : folder_(dir / "fake-bin"), log_(dir / "fake-claude.log"), searchPath_({folder_}) {
        install(folder_ + "/claude", body);
    }

    // Writes the script at another place too (for the folders searched after the path).
    void install(const std::string& path, std::string_view body) const {
        Files::makeDirectories(Files::parent(path));
        std::string script = "#!/bin/sh\ncd '" + folder_ + "' || exit 127\nprintf '%s\\n' \"$*\" >> '" + log_ + "'\n" +
                             std::string(body) + "\n";
        Files::writeAtomically(path, script, 0755);
    }

    std::string path() const { return folder_ + "/claude"; }

    std::vector<std::string> calls() const {
        std::vector<std::string> lines;
        std::istringstream text(Files::read(log_).value_or(""));
        for (std::string line; std::getline(text, line);) lines.push_back(line);
        return lines;
    }

private:
    std::string folder_;
    std::string log_;
    CommandRunner::SearchPathOverride searchPath_;
};
