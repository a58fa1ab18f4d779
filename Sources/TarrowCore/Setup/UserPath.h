#pragma once
// The user's own PATH, searched for Claude Code's command-line tool after the command
// runner's fixed search path: npm installs under nvm or ~/.npm-global put `claude` in
// folders only the user's PATH names.

#include <string>
#include <string_view>
#include <vector>

namespace UserPath {

// The folders of a PATH value, in order and without repeats. Relative entries ("", ".")
// are left out: they would name whatever the current folder happens to be.
std::vector<std::string> folders(std::string_view path);

// This process's PATH: for `tarrow-hook --uninstall`, which runs in the user's terminal.
std::vector<std::string> fromEnvironment();

// The PATH the user's login shell sets up, for the app, which the desktop starts without
// what the shell's start-up files add. `shell` is the user's shell (SHELL); none when it
// is not an absolute path, fails or says nothing within `timeout` seconds.
std::vector<std::string> fromLoginShell(const std::string& shell, double timeout);

} // namespace UserPath
