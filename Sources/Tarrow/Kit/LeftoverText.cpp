/*
 * Words the notice about resources left running: their names grouped and counted, a title made
 * from those, and a sentence on the sessions and memory behind them.
 */
#include "Kit/LeftoverText.h"

#include "Kit/Fmt.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>

namespace LeftoverText {

QString names(const std::vector<TrackedResource>& items) {
    std::map<std::string, size_t> counts;
    for (const TrackedResource& item : items) ++counts[item.resource.name];
    std::vector<std::string> texts;
    for (const auto& [name, count] : counts) texts.push_back(count == 1 ? name : std::to_string(count) + " " + name);
    // The map is ordered by name alone, so the texts are sorted again with their counts in front:
    // "2 node" now comes before "Redis". Cutting to three follows the sort, so the first three in
    // this order remain.
    std::sort(texts.begin(), texts.end()); // UTF-8 bytes sort in code-point order
    if (texts.size() > 3) texts.resize(3);
    QStringList out;
    for (const std::string& text : texts) out << QString::fromStdString(text);
    return out.join(QStringLiteral(", "));
}

QString title(const std::vector<TrackedResource>& items) { return QStringLiteral("Left running: ") + names(items); }

QString detail(const std::vector<TrackedResource>& items) {
    std::set<std::string> sessions;
    int64_t memory = 0;
    for (const TrackedResource& item : items) {
        // Several items of one session count once, and items without a link add no session.
        if (item.link) sessions.insert(item.link->sessionId);
        memory += item.resource.memory.value_or(0);
    }
    // One session reads "a session that has", three read "3 sessions that have", and with none
    // known the number is left out.
    const QString started = sessions.size() == 1
                                ? QStringLiteral("a session that has")
                                : (sessions.empty() ? QString() : QString::number(sessions.size()) + QLatin1Char(' ')) +
                                      QStringLiteral("sessions that have");
    return QStringLiteral("Started by ") + started + QStringLiteral(" since closed. ") +
           (items.size() == 1 ? QStringLiteral("It still uses ") : QStringLiteral("They still use ")) +
           Fmt::memory(memory) + QStringLiteral(" of memory.");
}

} // namespace LeftoverText
