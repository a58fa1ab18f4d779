/*
 * Builds the wording and the target for stopping a Claude session. offer() first rules out
 * sessions it cannot stop, then separates a session with its own process from one that shares it.
 * For a shared process it gathers the titles of the sessions with the same pid, and
 * processTarget() wraps that process as the resource to stop.
 */
#include "Kit/SessionStop.h"

#include <QStringList>

namespace SessionStop {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

QString quoted(const QString& text) { return QStringLiteral("“") + text + QStringLiteral("”"); }

QString plural(qsizetype count, const QString& one, const QString& many) {
    return QString::number(count) + QLatin1Char(' ') + (count == 1 ? one : many);
}

} // namespace

std::optional<SessionStopOffer> offer(const SessionInfo& info, const std::vector<SessionInfo>& sessions,
                                      const ProcessNames& names) {
    if (info.assistant != Assistant::claude || info.live.pid <= 0) return std::nullopt;
    if (!info.sharesProcess) return SessionStopOffer{QStringLiteral("Stop Session…"), std::nullopt, {}};
    ProcessEntry process = info.process.value_or(ProcessEntry{});
    // The pid comes from the live session, so the target is right even when no process entry was
    // read and a default one stands in.
    process.pid = info.live.pid;
    const std::string name = info.process ? names.of(process) : std::string("claude");
    QStringList titles;
    // Matching by pid also finds the session itself when it is in the list, so the count includes
    // it: two matches give "Ending 2 Sessions…".
    for (const SessionInfo& other : sessions)
        if (other.assistant == Assistant::claude && other.live.pid == info.live.pid) titles << quoted(qs(other.title));
    // The list may not hold this session; its own title then keeps the count at one or more.
    if (titles.isEmpty()) titles << quoted(qs(info.title));
    const auto count = titles.size();
    // Each arg() call takes its strings together, so a "%1" inside a title stays as typed.
    return SessionStopOffer{
        QStringLiteral("Stop %1, Ending %2…")
            .arg(quoted(qs(name)), plural(count, QStringLiteral("Session"), QStringLiteral("Sessions"))),
        processTarget(process, name),
        QStringLiteral("Stop %1 (pid %2) and the %3 it runs: %4?")
            .arg(quoted(qs(name)), QString::number(info.live.pid),
                 plural(count, QStringLiteral("session"), QStringLiteral("sessions")),
                 titles.join(QStringLiteral(", ")))};
}

TrackedResource processTarget(const ProcessEntry& process, const std::string& name) {
    Resource resource{.id = "pid:" + std::to_string(process.pid),
                      .kind = Resource::Kind::process,
                      .name = name,
                      .detail = process.command,
                      .provider = "Process",
                      .state = "running",
                      .pid = process.pid};
    return TrackedResource{std::move(resource), std::nullopt, false};
}

} // namespace SessionStop
