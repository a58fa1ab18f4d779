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
#include <mutex>
#include <ostream>
#include <system_error>
#include <utility>

namespace Uninstaller {
namespace {

std::mutex betweenLock;
std::function<void()> afterLinesPutBack;
std::function<void()> beforeDataFolderGoes;

std::function<void()>& between(BetweenSteps::Step step) {
    return step == BetweenSteps::Step::linesPutBack ? afterLinesPutBack : beforeDataFolderGoes;
}

void reached(BetweenSteps::Step step) {
    std::function<void()> run;
    {
        std::lock_guard guard(betweenLock);
        run = between(step);
    }
    if (run) run();
}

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

// The plug-in's part in one config folder. Uninstalled, the plug-in's files would go with the
// data folder from under a wrapper that still stands in: where the folder's line isn't back,
// the part waits for a later look, and the plug-in stays there when none finds it back.
struct PluginPart {
    std::string settingsFile; // empty: no line to wait for
    std::string where;        // " in <folder>", empty for the app's own
    std::function<void(Report&)> run;
    std::optional<Report> said; // once run
};

std::vector<PluginPart> pluginParts(const ClaudePaths& paths, const std::vector<std::string>& userPath) {
    std::vector<PluginPart> parts;
    if (ConnectorInstaller::isInstalled(paths)) {
        parts.push_back({paths.settingsFile(), "", [paths, userPath](Report& into) {
                             report(
                                 into, [&] { ConnectorInstaller::remove(paths, userPath); },
                                 "Uninstalled the companion plugin.", "Couldn’t uninstall the companion plugin: ");
                         }});
    } else if (ConnectorInstaller::isMarketplaceRegistered(paths)) {
        // An install that failed half-way can leave the marketplace registered alone.
        parts.push_back({"", "", [paths, userPath](Report& into) {
                             report(
                                 into, [&] { ConnectorInstaller::removeMarketplace(paths, userPath); },
                                 "The companion plugin wasn’t installed; removed its marketplace.",
                                 "Couldn’t remove the companion plugin’s marketplace: ");
                         }});
    } else {
        parts.push_back({"", "", [](Report& into) { into.lines.push_back("The companion plugin wasn’t installed."); }});
    }
    // Each config folder the plug-in was added to has it registered until it is taken out there.
    for (const std::string& folder : ConnectorInstaller::otherConfigFolders(paths)) {
        parts.push_back(
            {folder + "/settings.json", " in " + Folder::shortPath(folder), [paths, userPath, folder](Report& into) {
                 try {
                     into.lines.push_back(ConnectorInstaller::removeFrom(paths, folder, userPath));
                 } catch (const UserError& failure) {
                     into.lines.push_back("Couldn’t uninstall the companion plugin from " + Folder::shortPath(folder) +
                                          ": " + failure.what());
                     into.failed = true;
                 }
             }});
    }
    return parts;
}

// Runs the parts not yet run whose folder's line `look` found back; whether any ran.
bool runWhereBack(std::vector<PluginPart>& parts, const StatusLineCopies::PutBack& look) {
    bool ran = false;
    for (PluginPart& part : parts) {
        if (part.said || (!part.settingsFile.empty() && look.mayStandIn(part.settingsFile))) continue;
        part.run(part.said.emplace());
        ran = true;
    }
    return ran;
}

// What the parts said, and for each one still waiting, that the plug-in stays there.
void tellPluginParts(const std::vector<PluginPart>& parts, Report& into) {
    for (const PluginPart& part : parts) {
        if (!part.said) {
            into.lines.push_back("Left the companion plugin installed" + part.where + ", as the status line of " +
                                 Folder::shortPath(part.settingsFile) + " wasn’t back.");
            into.failed = true;
            continue;
        }
        into.lines.insert(into.lines.end(), part.said->lines.begin(), part.said->lines.end());
        into.failed = into.failed || part.said->failed;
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
    // A wrapper left standing in runs from it too.
    const std::string marketplace = ConnectorInstaller::marketplaceDir(paths);
    const bool registered = ConnectorInstaller::isInstalled(paths) ||
                            ConnectorInstaller::isMarketplaceRegistered(paths) ||
                            !ConnectorInstaller::otherConfigFolders(paths).empty();
    const bool keepMarketplace = Files::exists(marketplace) && (registered || !copies.empty());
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
        except.push_back(Folder::shortPath(marketplace) +
                         (registered ? ", which Claude Code still uses for the companion plugin"
                                     : ", which the plugin’s status line still runs from"));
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

// The last look, once the data folder is gone: a wrapper that stands in again was put there
// while the uninstall ran, and its copy went with the folder.
void tellWrappersBack(const std::vector<std::string>& settingsFiles, const StatusLineCopies::PutBack& linesBack,
                      Report& report) {
    for (const std::string& file : settingsFiles) {
        if (linesBack.mayStandIn(file) || StatusLineCopies::look(file).holds != StatusLineCopies::Look::Holds::wrapper)
            continue;
        report.lines.push_back("The plugin’s status line is back in " + Folder::shortPath(file) +
                               ", put there while Tarrow was being uninstalled: set your own again with /statusline "
                               "in Claude Code.");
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
    // A session that starts from here on has the plug-in put its folder's own line back, never
    // the wrapper with a new copy, which would go with the data folder.
    ConnectorInstaller::withdrawPlanLimits(paths);
    // Every config folder's own line back while the plug-in's script is there to do it, first:
    // removed with Claude Code's own commands, the plug-in may still have its wrapper stand in.
    StatusLineCopies::PutBack look = ConnectorInstaller::restoreEveryStatusLine(paths);
    reached(BetweenSteps::Step::linesPutBack);
    std::vector<PluginPart> plugin = pluginParts(paths, userPath);
    runWhereBack(plugin, look);
    // Every folder again: a session whose script started before the choice was withdrawn may
    // have stood the wrapper in again meanwhile, and a script given up on may have finished. The
    // last look decides and is what is said: a folder whose line it finds back has the plug-in
    // taken out, and every folder is looked at once more after that.
    do {
        look = ConnectorInstaller::restoreEveryStatusLine(paths, look);
    } while (runWhereBack(plugin, look));
    report.lines.insert(report.lines.end(), look.failures.begin(), look.failures.end());
    report.failed = report.failed || !look.failures.empty();
    tellPluginParts(plugin, report);
    const std::vector<std::string> settingsFiles =
        StatusLineCopies::settingsFiles(paths, Files::parent(paths.connectorFile()));
    tellNotices(paths, report);
    reached(BetweenSteps::Step::dataFolderToGo);
    deleteDataFolder(paths, look.kept, report);
    tellWrappersBack(settingsFiles, look, report);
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

BetweenSteps::BetweenSteps(Step step, std::function<void()> run) : step_(step) {
    std::lock_guard guard(betweenLock);
    saved_ = std::exchange(between(step), std::move(run));
}

BetweenSteps::~BetweenSteps() {
    std::lock_guard guard(betweenLock);
    between(step_) = std::move(saved_);
}

} // namespace Uninstaller
