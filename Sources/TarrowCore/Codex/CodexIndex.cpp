/*
 * Loads the kept Codex state from the store once, then answers queries from memory alone. The
 * constructor takes no lock because no other thread can have the object yet; afterwards the
 * members are shared with refresh, so the queries hold lock_ while they copy or compute. Titles
 * are not loaded here, so title gives none until a refresh has read them.
 */
#include "Codex/CodexIndex.h"

#include "Claude/ToolEventTables.h"
#include "Codex/CodexTables.h"
#include "Store/IndexStore.h"
#include "Store/ReadingTables.h"
#include "Support/Text.h"

#include <algorithm>
#include <cmath>

CodexIndex::CodexIndex(std::shared_ptr<IndexStore> store, Instant now) : store_(std::move(store)) {
    if (!store_) return;
    for (auto& session : CodexTables::codexSessions(*store_)) sessions_[session.id] = std::move(session);
    // The cutoff is rounded down to a whole second, as refresh does when it drops old buckets:
    // 100.7 loads from 100.
    buckets_ = CodexTables::codexBuckets(*store_, static_cast<int64_t>(std::floor((now - bucketSpan).seconds)));
    for (auto& event : ToolEventTables::toolEvents(*store_, eventOrigin, now - commandSpan))
        commands_[event.id] = std::move(event);
    for (const auto& data : ReadingTables::readings(*store_, limitsKind, now - readingSpan)) {
        auto reading = CodexLimits::fromJsonText(data);
        if (!reading) continue;
        if (auto snapshot = reading->snapshot()) readings_.push_back(*snapshot);
        // Moved only after its snapshot was taken. The last reading that parses wins, even one
        // without a snapshot, so limits relies on the readings coming oldest first.
        latest_ = std::move(reading);
    }
}

std::vector<CodexSession> CodexIndex::allSessions() const {
    std::lock_guard guard(lock_);
    std::vector<CodexSession> result;
    for (const auto& [id, session] : sessions_)
        if (!session.isSubagent) result.push_back(session);
    return result;
}

std::optional<std::string> CodexIndex::title(const std::string& sessionId) const {
    std::lock_guard guard(lock_);
    auto found = titles_.find(sessionId);
    if (found == titles_.end()) return std::nullopt;
    return found->second;
}

std::vector<ToolEvent> CodexIndex::allCommands() const {
    std::lock_guard guard(lock_);
    std::vector<ToolEvent> result;
    result.reserve(commands_.size());
    for (const auto& [id, event] : commands_) result.push_back(event);
    return result;
}

std::optional<CodexLimits> CodexIndex::limits() const {
    std::lock_guard guard(lock_);
    return latest_;
}

std::vector<PlanReading> CodexIndex::snapshots() const {
    std::lock_guard guard(lock_);
    return readings_;
}

UsageTables::Buckets CodexIndex::buckets() const {
    std::lock_guard guard(lock_);
    return buckets_;
}

Aggregate CodexIndex::summarize(Instant now, std::optional<Instant> weekSince, std::optional<Instant> sessionSince,
                                const LocalCalendar& calendar) const {
    // Made under the lock from the counts themselves: copying every bucket out first costs
    // more than the summary. Without project names every project is named after its folder.
    std::lock_guard guard(lock_);
    // hasRead loads an atomic and takes no lock; locking lock_ a second time here would deadlock.
    return UsageSummary::summarize(buckets_, {}, 0, !hasRead(), now, weekSince, sessionSince, calendar);
}

bool CodexIndex::isRecognised() const {
    std::lock_guard guard(lock_);
    // Without sessions there is nothing to judge the format by, so it counts as recognised.
    if (sessions_.empty()) return true;
    // Pointers avoid copying the sessions and hold only while the lock keeps the map unchanged.
    // Sub-agent sessions count here too, unlike in allSessions.
    std::vector<const CodexSession*> newest;
    newest.reserve(sessions_.size());
    for (const auto& [id, session] : sessions_) newest.push_back(&session);
    size_t count = std::min<size_t>(5, newest.size());
    // Puts just the newest `count` in front, which is cheaper than a full sort; with 3 sessions
    // the count is 3, so the range never passes the end.
    std::partial_sort(newest.begin(), newest.begin() + static_cast<ptrdiff_t>(count), newest.end(),
                      [](const CodexSession* a, const CodexSession* b) { return a->lastActivity > b->lastActivity; });
    return std::any_of(newest.begin(), newest.begin() + static_cast<ptrdiff_t>(count),
                       [](const CodexSession* s) { return s->recognised; });
}

std::optional<std::string> CodexIndex::sessionId(std::string_view rolloutPath) {
    auto slash = rolloutPath.rfind('/');
    std::string_view name = slash == std::string_view::npos ? rolloutPath : rolloutPath.substr(slash + 1);
    if (auto dot = name.rfind('.'); dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
    auto parts = Text::split(name, '-');
    if (parts.size() < 5) return std::nullopt;
    // A uuid holds four hyphens, so it is the last five parts however many the time before it has:
    // "rollout-2025-01-02T03-04-05-<uuid>" splits into 11, of which the first six are dropped.
    std::vector<std::string_view> last(parts.end() - 5, parts.end());
    std::string id = Text::join(last, '-');
    // 32 digits and 4 hyphens make 36. Only the length is checked, not that the characters are
    // hexadecimal.
    if (Text::characterCount(id) != 36) return std::nullopt;
    return id;
}
