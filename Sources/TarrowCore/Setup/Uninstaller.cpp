#include "Setup/Uninstaller.h"

#include "Platform/Files.h"
#include "Setup/ConnectorInstaller.h"
#include "Setup/HookInstaller.h"

#include <filesystem>
#include <ostream>
#include <system_error>

namespace Uninstaller {
namespace {

void removeHook(const ClaudePaths& paths, Instant now, Report& report) {
    const std::string settingsPath = paths.settingsFile();
    const std::string shown = Folder::shortPath(settingsPath);
    if (!HookInstaller::isInstalled(paths)) {
        // A file we cannot parse may well hold the hook: say so rather than "not there".
        if (Files::exists(settingsPath) && !HookInstaller::readSettingsFile(settingsPath)) {
            report.lines.push_back(std::string("Couldn’t remove the hook: ") +
                                   HookInstaller::Failure::unreadable(settingsPath).what());
            report.failed = true;
        } else {
            report.lines.push_back("The hook wasn’t in " + shown + ".");
        }
        return;
    }
    auto backup = HookInstaller::backupSettings(paths, now);
    try {
        HookInstaller::remove(paths);
        report.lines.push_back("Removed the hook from " + shown + (backup ? " (a backup was saved beside it)." : "."));
    } catch (const std::exception& error) {
        report.lines.push_back(std::string("Couldn’t remove the hook: ") + error.what());
        report.failed = true;
    }
}

void removePlugin(const ClaudePaths& paths, Report& report) {
    if (!ConnectorInstaller::isInstalled(paths)) {
        report.lines.push_back("The companion plugin wasn’t installed.");
        return;
    }
    auto outcome = ConnectorInstaller::remove(paths);
    if (outcome.ok) {
        report.lines.push_back("Uninstalled the companion plugin.");
    } else {
        report.lines.push_back("Couldn’t uninstall the companion plugin: " + outcome.message);
        report.failed = true;
    }
}

void deleteDataFolder(const ClaudePaths& paths, Report& report) {
    if (!Files::exists(paths.supportDir)) return;
    const std::string shown = Folder::shortPath(paths.supportDir);
    std::error_code error;
    std::filesystem::remove_all(paths.supportDir, error);  // a link is removed, never followed
    if (!error && Files::linkInfo(paths.supportDir)) error = std::make_error_code(std::errc::directory_not_empty);
    if (error) {
        report.lines.push_back("Couldn’t delete " + shown + ": " + error.message() + ".");
        report.failed = true;
    } else {
        report.lines.push_back("Deleted " + shown + ".");
    }
}

} // namespace

Report run(const ClaudePaths& paths, Instant now) {
    Report report;
    removeHook(paths, now, report);
    removePlugin(paths, report);
    deleteDataFolder(paths, report);
    return report;
}

int runFromCommandLine(std::ostream& out) {
    Report report = run(ClaudePaths::standard(), Instant::now());
    for (const auto& line : report.lines) out << line << '\n';
    out << (report.failed ? "Some steps failed; see above." : "Done. Start new Claude sessions (or run /reload-plugins) to stop using them.")
        << '\n';
    out.flush();
    return report.failed ? 1 : 0;
}

} // namespace Uninstaller
