/*
 * Builds the display rows that compare plug-in and hook versions with the ones this app carries.
 * One half makes a single installed/carried pair with its mark; hook() and plugin() each settle
 * what counts as matching and hand the answer to a shared build(). The other half takes the open
 * sessions, looks up a version for each, has ordered() put those on another version first, and
 * turns each pair into a row with rowOf(). Versions are matched as exact text throughout;
 * comparing by value serves only the sorting.
 */
#include "Screens/Settings/VersionRowsViewModel.h"

#include "Kit/NameOrder.h"
#include "Support/Text.h"

#include <algorithm>

namespace {

QString text(const std::optional<std::string>& version, const QString& unknown) {
    return version ? QString::fromStdString(*version) : unknown;
}

const QString enDash = QStringLiteral("\u2013");

using How = PluginWriters::SessionVersion::How;

// Unknown before known; known ones by value, runs of digits as numbers.
int compareVersions(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    // With one side missing, the difference of the two flags is the order: none against 1.2.0
    // gives 0 - 1 = -1, so none comes first. Two missing versions give 0 and leave the decision to
    // the caller's next key.
    if (!a || !b) return static_cast<int>(a.has_value()) - static_cast<int>(b.has_value());
    return Text::numericCompare(*a, *b);
}

PluginSessionRowsViewModel::Row rowOf(const PluginSessionRowsViewModel::Pair& pair,
                                      const std::optional<std::string>& needed) {
    const PluginWriters::SessionVersion& found = pair.version;
    PluginSessionRowsViewModel::Row row{pair.session.id(), QString::fromStdString(pair.session.title)};
    // The match is tested before how the version is known, so a session that started with the
    // needed version gets the mark and no question mark. With 1.2.0 needed, a reported 1.1.0 shows
    // as "1.1.0" in amber, while one known only from the start shows as "1.1.0?" without amber.
    if (found.version == needed) {
        row.value = text(found.version, enDash);
        row.check = true;
    } else if (found.how == How::fromStart) {
        row.value =
            found.version ? QString::fromStdString(*found.version) + QStringLiteral("?") : QStringLiteral("not loaded");
    } else {
        row.value = text(found.version, enDash);
        row.amber = true;
    }
    // The tooltip depends on how the version is known, not on whether it matches, so a row with
    // the mark can still say that its session has not reported.
    if (found.how == How::reported) {
        row.tooltip = QStringLiteral("Reported by the session");
    } else {
        row.tooltip = QStringLiteral("Not reported since it started. ") +
                      (found.version ? QStringLiteral("It started with ") + QString::fromStdString(*found.version)
                                     : QStringLiteral("It started before the plugin was installed")) +
                      QStringLiteral("; if it has reloaded since, it says which version as soon as it's next used.");
    }
    return row;
}

bool titleBefore(const PluginSessionRowsViewModel::Pair& a, const PluginSessionRowsViewModel::Pair& b) {
    return NameOrder::compare(a.session.title, b.session.title) < 0;
}

} // namespace

VersionRowsViewModel VersionRowsViewModel::build(const std::optional<std::string>& installed, const QString& unknown,
                                                 const QString& needed, bool current) {
    return {
        .installed = QStringLiteral("installed: ") + text(installed, unknown),
        .carried = QStringLiteral("this app: ") + needed,
        .current = current,
        .symbol = current ? QStringLiteral("checkmark-circle-fill") : QStringLiteral("exclamationmark-triangle-fill"),
        .tooltip = current
                       ? QStringLiteral("Matches this app")
                       : QStringLiteral("Doesn\u2019t match this app: Reinstall puts this app\u2019s version in place"),
    };
}

VersionRowsViewModel VersionRowsViewModel::hook(const std::optional<std::string>& hookVersion, bool hookCurrent,
                                                const std::optional<std::string>& appVersion) {
    // A recorded version wins even when the hook is not current. Without one, a current hook
    // borrows the app's version, and one that is not current stays none and reads "earlier
    // version".
    const std::optional<std::string> installed = hookVersion ? hookVersion : hookCurrent ? appVersion : std::nullopt;
    return build(installed, QStringLiteral("earlier version"), text(appVersion, QStringLiteral("This build")),
                 hookCurrent);
}

VersionRowsViewModel VersionRowsViewModel::plugin(const std::optional<std::string>& installed,
                                                  const std::optional<std::string>& carried) {
    // The first test matters because two empty optionals compare equal: without it, an unknown
    // installed version beside an unknown carried one would count as a match.
    return build(installed, QStringLiteral("unknown"), text(carried, enDash), installed && installed == carried);
}

std::vector<PluginSessionRowsViewModel::Pair> PluginSessionRowsViewModel::ordered(
    std::vector<Pair> pairs, const std::optional<std::string>& needed) {
    // Sessions on another version move to the front, and the returned iterator marks where the
    // matching ones begin. The sorts below each stay within their own part, so the boundary holds.
    auto matching = std::stable_partition(pairs.begin(), pairs.end(),
                                          [&](const Pair& pair) { return pair.version.version != needed; });
    std::stable_sort(pairs.begin(), matching, [](const Pair& a, const Pair& b) {
        // This relies on one of the two being reported whenever they differ; a further way of
        // knowing a version would need its own place in the order.
        if (a.version.how != b.version.how) return a.version.how == How::reported;
        // Zero means equal versions and falls through to the title. By value, 1.9.0 comes before
        // 1.10.0.
        if (int order = compareVersions(a.version.version, b.version.version)) return order < 0;
        return titleBefore(a, b);
    });
    std::stable_sort(matching, pairs.end(), titleBefore);
    return pairs;
}

PluginSessionRowsViewModel PluginSessionRowsViewModel::build(const std::vector<SessionInfo>& sessions,
                                                             const std::vector<PluginWriters::Writer>& writers,
                                                             const std::vector<PluginWriters::Install>& history,
                                                             const std::optional<std::string>& needed) {
    PluginSessionRowsViewModel vm{QStringLiteral("Running in sessions")};
    // These point into the caller's vector, which stays unchanged during the call, so sessions are
    // copied only once a version has been found for them.
    std::vector<const SessionInfo*> open;
    std::vector<LiveSession> live;
    for (const SessionInfo& session : sessions)
        if (session.live.pid > 0) {
            open.push_back(&session);
            live.push_back(session.live);
        }
    if (open.empty()) {
        vm.empty = QStringLiteral("No sessions open");
        return vm;
    }
    const auto versions = PluginWriters::versions(live, writers, history);
    std::vector<Pair> pairs;
    // A session for which no version was found gets no row, so the list can be shorter than the
    // number of open sessions.
    for (const SessionInfo* session : open)
        if (auto found = versions.find(session->live.sessionId); found != versions.end())
            pairs.push_back({*session, found->second});
    bool behind = false;
    for (const Pair& pair : ordered(std::move(pairs), needed)) {
        vm.rows.push_back(rowOf(pair, needed));
        // This is the same test that places the pair in ordered() and withholds the mark in
        // rowOf(), so the note appears exactly when some row lacks the mark.
        behind = behind || pair.version.version != needed;
    }
    if (behind)
        vm.note = QStringLiteral(
            "A version with a ? is the one the session started with: it hasn't reported since, so it may have "
            "reloaded. Sessions report when they're next used. To be sure a session has the new plugin, close and "
            "reopen it.");
    return vm;
}
