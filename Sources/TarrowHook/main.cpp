// tarrow-hook: Claude Code runs it once per hook event with the event's JSON on standard
// input. It appends one line to today's hook log and ends, printing nothing and always
// exiting 0, so that nothing here can ever disturb a session.
//
// `tarrow-hook --uninstall` instead takes the hook, the companion plug-in and Tarrow's data
// folder out, prints what it did and exits 1 when a step failed. It never reads stdin.
// `--help` and `--version` print and exit 0. Any other argument is ignored, as before: what
// Claude Code starts must never fail because of how it was started.

#include "Support/ClaudePaths.h"
#include "Hooks/HookLog.h"
#include "Hooks/HookRecord.h"
#include "Support/Instant.h"
#include "Support/JsonRepair.h"
#include "Setup/Uninstaller.h"

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>

namespace {

std::string readStandardInput() {
    std::string data;
    char buffer[65536];
    while (true) {
        ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        data.append(buffer, static_cast<size_t>(n));
    }
    return data;
}

void recordHookEvent() {
    // Text cut inside a character by Claude Code can leave a lone surrogate escape.
    nlohmann::json input = JsonRepair::parseLenient(readStandardInput());
    if (!input.is_object()) return;
    Instant now = Instant::now();
    auto pid = HookLog::claudeAncestor(::getppid());
    auto record = HookRecord::from(input, now, pid);
    if (!record) return;
    // Without HOME there is no telling where the log goes: an account lookup could crash this
    // statically linked program (it loads NSS modules for an account /etc/passwd lacks).
    if (auto paths = ClaudePaths::fromEnvironment()) HookLog::append(*record, *paths);
}

constexpr const char* usage =
    "Usage: tarrow-hook [--uninstall | --help | --version]\n"
    "Claude Code runs tarrow-hook on every hook event, with the event as JSON on standard input;\n"
    "it records the event for Tarrow, prints nothing and always exits 0.\n"
    "\n"
    "  --uninstall  Take the hook, the companion plug-in and Tarrow's data folder out.\n"
    "  --help       Show this help and exit.\n"
    "  --version    Show the version and exit.\n";

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--uninstall") == 0) return Uninstaller::runFromCommandLine(std::cout);
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::cout << usage;
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::cout << "tarrow-hook " TARROW_VERSION "\n";
            return 0;
        }
    }
    try {
        recordHookEvent();
    } catch (...) {
        // Out of memory or the like: still no message and status 0.
    }
    return 0;
}
