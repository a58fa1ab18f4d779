#include "Setup/Uninstaller.h"

#include "Platform/Files.h"
#include "Setup/AppPreferences.h"
#include "Setup/Autostart.h"
#include "Setup/ConnectorInstaller.h"
#include "Setup/HookInstaller.h"
#include "Setup/Notices.h"
#include "Setup/SetupLock.h"
#include "Setup/UserPath.h"
#include "Support/UserError.h"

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
                                   HookInstaller::readFailure(settingsPath).what());
            report.failed = true;
        } else {
            report.lines.push_back("The hook wasn’t in " + shown + ".");
        }
        return;
    }
    // A failed backup copy is no reason to keep the hook; the line tells whether there is one.
    try {
        const bool backedUp = HookInstaller::remove(paths, now).has_value();
        report.lines.push_back("Removed the hook from " + shown +
                               (backedUp ? " (a backup was saved beside it)." : "."));
    } catch (const std::exception& error) {
        report.lines.push_back(std::string("Couldn’t remove the hook: ") + error.what());
        report.failed = true;
    }
}

// The line for a plug-in step: `done` when it worked, else `failedPrefix` and its failure.
template <typename Step>
void report(Report& into, Step step, const std::string& done, const std::string& failedPrefix) {
    try {
        step();
        into.lines.push_back(done);
    } catch (const UserError& failure) {
        into.lines.push_back(failedPrefix + failure.what());
        into.failed = true;
    }
}

void removePlugin(const ClaudePaths& paths, const std::vector<std::string>& userPath, Report& into) {
    if (ConnectorInstaller::isInstalled(paths)) {
        report(
            into, [&] { ConnectorInstaller::remove(paths, userPath); }, "Uninstalled the companion plugin.",
            "Couldn’t uninstall the companion plugin: ");
        return;
    }
    // Removed with Claude Code's own commands, its wrapper may still stand in for the user's
    // status line; the data folder with the user's own goes next.
    try {
        ConnectorInstaller::restoreStatusLine(paths);
    } catch (const UserError& failure) {
        into.lines.push_back(failure.what());
        into.failed = true;
    }
    if (ConnectorInstaller::isMarketplaceRegistered(paths)) {
        // An install that failed half-way can leave the marketplace registered alone.
        report(
            into, [&] { ConnectorInstaller::removeMarketplace(paths, userPath); },
            "The companion plugin wasn’t installed; removed its marketplace.",
            "Couldn’t remove the companion plugin’s marketplace: ");
    } else {
        into.lines.push_back("The companion plugin wasn’t installed.");
    }
}

// The notices not yet read (where a settings file taken aside is kept, this uninstall's own
// among them) live in the data folder, which goes next: they are said here instead.
void tellNotices(const ClaudePaths& paths, Report& report) {
    for (const Notices::Notice& notice : Notices::read(paths)) report.lines.push_back(notice.text);
}

void deleteDataFolder(const ClaudePaths& paths, Report& report) {
    if (!Files::exists(paths.supportDir)) return;
    const std::string shown = Folder::shortPath(paths.supportDir);
    std::error_code error;
    // Claude Code loads a registered plug-in from the marketplace folder: deleting it under
    // a plug-in that is still registered makes every session report that it failed to load.
    const std::string marketplace = ConnectorInstaller::marketplaceDir(paths);
    const bool keepMarketplace = Files::exists(marketplace) && (ConnectorInstaller::isInstalled(paths) ||
                                                                ConnectorInstaller::isMarketplaceRegistered(paths));
    if (keepMarketplace) {
        for (const auto& name : Files::list(paths.supportDir)) {
            const std::string item = Files::join(paths.supportDir, name);
            if (item != marketplace) std::filesystem::remove_all(item, error); // links removed, never followed
            if (error) break;
        }
    } else {
        std::filesystem::remove_all(paths.supportDir, error);
        if (!error && Files::linkInfo(paths.supportDir)) error = std::make_error_code(std::errc::directory_not_empty);
    }
    if (error) {
        report.lines.push_back("Couldn’t delete " + shown + ": " + error.message());
        report.failed = true;
    } else if (keepMarketplace) {
        report.lines.push_back("Deleted " + shown + " except " + Folder::shortPath(marketplace) +
                               ", which Claude Code still uses for the companion plugin.");
    } else {
        report.lines.push_back("Deleted " + shown + ".");
    }
}

// Left behind, the entry would start a program the user is about to remove. Says nothing
// when opening at login was never turned on.
void removeAutostart(const std::string& file, Report& report) {
    if (!Files::linkInfo(file)) return;
    const std::string shown = Folder::shortPath(file);
    if (auto error = Autostart::remove(file)) {
        report.lines.push_back("Couldn’t delete " + shown + ": " + *error + ".");
        report.failed = true;
    } else {
        report.lines.push_back("Deleted " + shown + ", so Tarrow no longer opens at login.");
    }
}

// Tarrow's own settings, which the app also forgets when it runs the uninstall.
void deletePreferences(const std::string& file, Report& report) {
    if (!Files::linkInfo(file)) return;
    const std::string shown = Folder::shortPath(file);
    if (AppPreferences::erase(file)) {
        report.lines.push_back("Deleted " + shown + ", Tarrow’s own settings.");
    } else {
        report.lines.push_back("Couldn’t delete " + shown + ".");
        report.failed = true;
    }
}

} // namespace

Report run(const ClaudePaths& paths, Instant now, const std::vector<std::string>& userPath,
           const std::optional<std::string>& autostartFile, const std::optional<std::string>& preferencesFile) {
    Report report;
    // Held to the end, so that an install in another process comes wholly before or wholly
    // after, never between the hook's removal and the data folder's deletion.
    const SetupLock lock(paths);
    removeHook(paths, now, report);
    removePlugin(paths, userPath, report);
    tellNotices(paths, report);
    deleteDataFolder(paths, report);
    deletePreferences(preferencesFile.value_or(AppPreferences::standardFile(paths.home)), report);
    removeAutostart(autostartFile.value_or(Autostart::standardFile(paths.home)), report);
    return report;
}

int runFromCommandLine(std::ostream& out) {
    // No account lookup here: in this statically linked program it can crash (see
    // UserAccount::homeDirectory).
    const std::optional<ClaudePaths> paths = ClaudePaths::fromEnvironment();
    if (!paths) {
        out << "Couldn’t tell whose setup to take out: HOME isn’t set to a full path. Nothing was changed.\n";
        out.flush();
        return 1;
    }
    Report report = run(*paths, Instant::now(), UserPath::fromEnvironment());
    for (const auto& line : report.lines) out << line << '\n';
    if (report.failed) out << "Some steps failed; see above.\n";
    else out << "Done. Start new Claude sessions (or run /reload-plugins) to stop using them.\n";
    out.flush();
    return report.failed ? 1 : 0;
}

} // namespace Uninstaller
