#pragma once
// The user's own PATH, searched for Claude Code's command-line tool after the command
// runner's fixed search path: npm installs under nvm or ~/.npm-global, and version managers'
// per-shell shims, put `claude` in folders only the user's PATH names. Only the tool found there
// is run, by its full path, and it still runs with the fixed search path.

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

// Where the app looks: the PATH it was started with first (a terminal's `export PATH=…` or a
// version manager's shim when it was started from there), then the login shell's; no repeats.
std::vector<std::string> ofApp(const std::string& shell, double timeout);

} // namespace UserPath
