/*
 * Builds the texts of the Codex monitoring rows from the sessions read, the plan note and whether
 * the files were recognised. It is a pure function of its inputs: each build derives the session
 * count and version afresh from the list of sessions.
 */
#include "Screens/Settings/CodexMonitoringViewModel.h"

#include "Support/ClaudePaths.h"

#include <algorithm>

namespace {

// 0 gives "None yet", 1 gives "1 session in the last two weeks", and 2 gives "2 sessions in the
// last two weeks".
QString histories(size_t count) {
    if (count == 0) return QStringLiteral("None yet");
    return QString::number(count) + QStringLiteral(" session") + (count == 1 ? QString() : QStringLiteral("s")) +
           QStringLiteral(" in the last two weeks");
}

// The command-line version of the session active last (the first of those that share the
// time); an older session's version never stands in for a missing one.
QString newestVersion(const std::vector<CodexSession>& sessions) {
    auto newest = std::max_element(sessions.begin(), sessions.end(), [](const CodexSession& a, const CodexSession& b) {
        return a.lastActivity < b.lastActivity;
    });
    // The test for an empty list must come first, as `newest` may then not be dereferenced. An
    // empty list and a missing version both show a dash.
    if (newest == sessions.end() || !newest->cliVersion) return QStringLiteral("\u2013");
    return QString::fromStdString(*newest->cliVersion);
}

} // namespace

CodexMonitoringViewModel CodexMonitoringViewModel::build(const Inputs& in) {
    // The footer names the Codex folder in its short form, worked out from the home folder.
    return {
        .header = QStringLiteral("Codex"),
        .rows = {{QStringLiteral("Histories read"), histories(in.sessions.size())},
                 {QStringLiteral("Plan limits"), in.planNote},
                 {QStringLiteral("Linking"), QStringLiteral("From its history")}},
        .versionLabel = QStringLiteral("Codex version"),
        .version = newestVersion(in.sessions),
        .recognition = in.recognised ? QStringLiteral("Recognised") : QStringLiteral("Not recognised"),
        .recognised = in.recognised,
        .footer = QStringLiteral("Read from Codex\u2019s own files in ") +
                  QString::fromStdString(Folder::shortPath(in.codexHome, in.home)) +
                  QStringLiteral(": nothing to install. Codex has no hook, so what its sessions start is linked from "
                                 "the commands in their history, and marked History. If an update to Codex changes "
                                 "those files, this says Not recognised and those figures are left out."),
    };
}
