#pragma once
// Installs, updates and removes the companion plug-in. Tarrow never edits Claude Code's
// plug-in files itself: it copies the marketplace folder it carries into its data folder
// and drives Claude Code's own `claude plugin …` commands. What is installed is read from
// Claude Code's plug-in registry and cache.
//
// install, reinstall and remove block while the commands run (up to about a minute each).
// They throw UserError with the sentence to show when a step fails.

#include "Setup/StatusLineCopies.h"
#include "Support/ClaudePaths.h"
#include "Support/Instant.h"
#include "System/CommandRunner.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ConnectorInstaller {

inline constexpr std::string_view marketplace = "quenby-tarrow";
inline constexpr std::string_view plugin = "quenby-tarrow-connector";
// The name under which Claude Code registers the installed plug-in.
inline constexpr std::string_view key = "quenby-tarrow-connector@quenby-tarrow";
// The sentence of every action that finds no `claude` to run.
inline constexpr std::string_view noCliMessage = "Couldn’t find Claude Code’s command-line tool.";

// One version Claude Code has unpacked into its plug-in cache.
struct CachedVersion {
    std::string version;
    Instant at; // when it was unpacked

    bool operator==(const CachedVersion&) const = default;
};

std::string marketplaceDir(const ClaudePaths& paths); // supportDir/marketplace

// Claude Code's command-line tool: on the command runner's search path, else in the
// folders of the user's PATH (`userPath`, see UserPath), else ~/.local/bin/claude or
// ~/.claude/local/claude.
std::optional<std::string> claudeCLI(const ClaudePaths& paths, const std::vector<std::string>& userPath = {});

// The "version" of the plug-in manifest in a marketplace folder.
std::optional<std::string> versionInMarketplace(const std::string& folder);
// Whether Claude Code's registry mentions the plug-in anywhere.
bool isInstalled(const ClaudePaths& paths);
// Whether Claude Code lists the marketplace among its known ones (after an install that
// failed half-way it can be registered without the plug-in).
bool isMarketplaceRegistered(const ClaudePaths& paths);
// The highest version among the registry's records of the plug-in.
std::optional<std::string> installedVersion(const ClaudePaths& paths);
// The cache's versions, oldest first.
std::vector<CachedVersion> installHistory(const ClaudePaths& paths);
// Whether an installed plug-in is older than `source` carries (in its marketplace copy or
// in Claude Code's registry). Never true for a plug-in that is not installed.
bool needsUpdate(const ClaudePaths& paths, const std::string& source);

// `userPath` as for claudeCLI. Install and reinstall return the sentence that tells the user
// it worked.
std::string install(const ClaudePaths& paths, const std::string& source, const std::vector<std::string>& userPath = {});
std::string reinstall(const ClaudePaths& paths, const std::string& source,
                      const std::vector<std::string>& userPath = {});
// Once the plug-in and its marketplace are gone, the settings Claude Code added for them and
// leaves behind empty ("enabledPlugins", "extraKnownMarketplaces") are taken out of its
// settings.json when the first install found them absent; the rest of the file is untouched.
void remove(const ClaudePaths& paths, const std::vector<std::string>& userPath = {});
// Unregisters the marketplace alone (tidying the settings as `remove` does); a failure's
// sentence is the run's summary.
void removeMarketplace(const ClaudePaths& paths, const std::vector<std::string>& userPath = {});
// The config folders other than the app's own where Claude Code has the plug-in or its
// marketplace registered: among the home's ~/.claude* and those the status-line copies name.
std::vector<std::string> otherConfigFolders(const ClaudePaths& paths);
// For the uninstall: the plug-in uninstalled and its marketplace unregistered in one of those
// folders (Claude Code's commands run with it as CLAUDE_CONFIG_DIR); its settings are left as
// Claude Code leaves them. Returns the sentence saying what was done; a failure's sentence is
// the run's summary.
std::string removeFrom(const ClaudePaths& paths, const std::string& configDir,
                       const std::vector<std::string>& userPath = {});

// Plan limits reach the plug-in only through Claude Code's status line, so reading them means
// standing in for the user's own status line (the plug-in's wrapper runs it and shows its
// output). That needs the user's consent, kept as {"planLimits": bool} in the connector
// folder's options.json; off until given.
bool planLimits(const ClaudePaths& paths);
// Records the choice. On takes effect when a session next starts (the plug-in's start hook
// points the status line at its wrapper); off puts the user's own status line back at once.
// Throws UserError when the choice cannot be saved or the status line cannot be put back.
void setPlanLimits(const ClaudePaths& paths, bool on);
// For the uninstall, before every line is put back: the choice turned off, so that a session
// starting meanwhile has the plug-in put its folder's own line back rather than the wrapper.
void withdrawPlanLimits(const ClaudePaths& paths);
// Puts the user's own status line back, exactly as it was, when the plug-in's wrapper stands
// in for it; a settings file that does not parse is left alone. Where an older settings file
// was kept aside meanwhile, a notice says where (Notices). Throws UserError when it cannot.
void restoreStatusLine(const ClaudePaths& paths);
// The same for another settings file (another config folder's), whose copy the connector
// folder keeps too.
void restoreStatusLine(const ClaudePaths& paths, const std::string& settingsFile);
// For the uninstall: every config folder's own line back (see StatusLineCopies); `lookBefore`
// is what an earlier run found, for a second look.
StatusLineCopies::PutBack restoreEveryStatusLine(const ClaudePaths& paths,
                                                 const StatusLineCopies::PutBack& lookBefore = {});
// For start-up: a plug-in removed with Claude Code's own commands leaves its wrapper standing
// in (it then only passes the user's status line through); this puts the user's own back.
// Throws as restoreStatusLine.
void restoreStatusLineIfRemoved(const ClaudePaths& paths);

// The summary of a failed run: the first line of its error output, else of its output;
// "it took too long" after a time-out; "exit <status>" when it said nothing.
std::string firstLine(const CommandRunner::Result& result);

// For tests: caps every command's time-out for the life of the object.
class TimeoutCap {
public:
    explicit TimeoutCap(double seconds);
    ~TimeoutCap();
    TimeoutCap(const TimeoutCap&) = delete;
    TimeoutCap& operator=(const TimeoutCap&) = delete;

private:
    double saved_;
};

} // namespace ConnectorInstaller
