#pragma once
// The version rows of the Monitoring tab: the installed version of the hook or the companion
// plug-in beside the one this app carries, with a mark that says whether they match; and
// which plug-in version each open Claude session runs, the sessions on another version than
// the carried one first.

#include "Activity/ActivityModel.h"
#include "Usage/PluginWriters.h"

#include <QString>

#include <optional>
#include <string>
#include <vector>

struct VersionRowsViewModel {
    QString installed; // "installed: 1.2.0"
    QString carried;   // "this app: 1.2.0"
    bool current = false;
    QString symbol; // a symbol of Resources/icons, in the working colour when current, else amber
    QString tooltip;

    // `installed` none shows `unknown`; `needed` is already display text. The caller settles
    // whether they match.
    static VersionRowsViewModel build(const std::optional<std::string>& installed, const QString& unknown,
                                      const QString& needed, bool current);
    // The hook's row: a hook without a recorded version but judged current has this app's.
    static VersionRowsViewModel hook(const std::optional<std::string>& hookVersion, bool hookCurrent,
                                     const std::optional<std::string>& appVersion);
    // The plug-in's row: it matches only when both versions are known and the same text.
    static VersionRowsViewModel plugin(const std::optional<std::string>& installed,
                                       const std::optional<std::string>& carried);

    bool operator==(const VersionRowsViewModel&) const = default;
};

struct PluginSessionRowsViewModel {
    // One open session and the plug-in version found for it.
    struct Pair {
        SessionInfo session;
        PluginWriters::SessionVersion version;
    };
    struct Row {
        std::string id; // the session's id
        QString title;
        QString value;
        bool amber = false; // the value in amber rather than the secondary colour
        bool check = false; // the matching mark after the value
        QString tooltip;
        bool operator==(const Row&) const = default;
    };

    QString heading;              // "Running in sessions"
    std::optional<QString> empty; // the value beside the heading when no session is open
    std::vector<Row> rows;        // those on another version first
    std::optional<QString> note;  // while some session runs another version

    // `sessions`: the snapshot's Claude sessions, in its order; those without a process are
    // left out. `history`: the plug-in's installs, oldest first. `needed`: the carried version.
    static PluginSessionRowsViewModel build(const std::vector<SessionInfo>& sessions,
                                            const std::vector<PluginWriters::Writer>& writers,
                                            const std::vector<PluginWriters::Install>& history,
                                            const std::optional<std::string>& needed);
    // The pairs in the order they are shown: those behind `needed` by how the version is known
    // (reported first), then the version (unknown first, then by value), then the title
    // (NameOrder); those on `needed` by title. Both sorts are stable.
    static std::vector<Pair> ordered(std::vector<Pair> pairs, const std::optional<std::string>& needed);

    bool operator==(const PluginSessionRowsViewModel&) const = default;
};
