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

#include <algorithm>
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

// Every config folder's own status line back, first, while the plug-in's script is there to do
// it. The copies it could not put back are returned: the data folder keeps them.
std::vector<StatusLineCopies::Copy> restoreStatusLines(const ClaudePaths& paths, Report& into) {
    StatusLineCopies::PutBack putBack = ConnectorInstaller::restoreEveryStatusLine(paths);
    for (std::string& failure : putBack.failures) into.lines.push_back(std::move(failure));
    if (!putBack.failures.empty()) into.failed = true;
    return std::move(putBack.kept);
}

void removePlugin(const ClaudePaths& paths, const std::vector<std::string>& userPath, Report& into) {
    if (ConnectorInstaller::isInstalled(paths)) {
        report(
            into, [&] { ConnectorInstaller::remove(paths, userPath); }, "Uninstalled the companion plugin.",
            "Couldn’t uninstall the companion plugin: ");
        return;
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

// Deletes what `folder` holds but the paths `keep` and the folders on the way to them. Links
// are removed, never followed.
std::error_code removeAllBut(const std::string& folder, const std::vector<std::string>& keep) {
    std::error_code error;
    for (const auto& name : Files::list(folder)) {
        const std::string item = Files::join(folder, name);
        if (std::find(keep.begin(), keep.end(), item) != keep.end()) continue;
        const auto inside = [&](const std::string& kept) { return kept.starts_with(item + "/"); };
        auto found = Files::linkInfo(item);
        if (found && found->isDirectory && std::any_of(keep.begin(), keep.end(), inside))
            error = removeAllBut(item, keep);
        else std::filesystem::remove_all(item, error);
        if (error) break;
    }
    return error;
}

// `copies`: the copies of users' status lines that could not be put back, kept where they are.
void deleteDataFolder(const ClaudePaths& paths, const std::vector<StatusLineCopies::Copy>& copies, Report& report) {
    if (!Files::exists(paths.supportDir)) return;
    const std::string shown = Folder::shortPath(paths.supportDir);
    std::error_code error;
    // Claude Code loads a registered plug-in from the marketplace folder: deleting it under
    // a plug-in that is still registered makes every session report that it failed to load.
    const std::string marketplace = ConnectorInstaller::marketplaceDir(paths);
    const bool keepMarketplace = Files::exists(marketplace) && (ConnectorInstaller::isInstalled(paths) ||
                                                                ConnectorInstaller::isMarketplaceRegistered(paths));
    std::vector<std::string> keep;
    if (keepMarketplace) keep.push_back(marketplace);
    for (const auto& copy : copies) keep.push_back(copy.file);
    if (!keep.empty()) {
        error = removeAllBut(paths.supportDir, keep);
    } else {
        std::filesystem::remove_all(paths.supportDir, error);
        if (!error && Files::linkInfo(paths.supportDir)) error = std::make_error_code(std::errc::directory_not_empty);
    }
    std::vector<std::string> except;
    if (keepMarketplace)
        except.push_back(Folder::shortPath(marketplace) + ", which Claude Code still uses for the companion plugin");
    if (!copies.empty()) except.emplace_back("the copies of status lines named below");
    if (error) {
        report.lines.push_back("Couldn’t delete " + shown + ": " + error.message());
        report.failed = true;
    } else if (!except.empty()) {
        report.lines.push_back("Deleted " + shown + " except " + except.front() +
                               (except.size() > 1 ? ", and " + except.back() : "") + ".");
    } else {
        report.lines.push_back("Deleted " + shown + ".");
    }
    // Its only copy, perhaps: never deleted while its wrapper may still stand in.
    for (const auto& copy : copies) {
        report.lines.push_back("Kept " + Folder::shortPath(copy.file) + ", Tarrow’s copy of " +
                               StatusLineCopies::whoseLine(copy) +
                               ", which couldn’t be put back: set that line again from it (with /statusline in "
                               "Claude Code), then delete the copy.");
        report.failed = true;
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
    // Removed with Claude Code's own commands, the plug-in may still have its wrapper stand in.
    const std::vector<StatusLineCopies::Copy> keptCopies = restoreStatusLines(paths, report);
    removePlugin(paths, userPath, report);
    tellNotices(paths, report);
    deleteDataFolder(paths, keptCopies, report);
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
