// The usage side of the app model: a usage refresh's result with the choice of the plan
// reading shown, the history of plan readings, and what the usage screens and the panels
// read.

#include "Model/AppModel.h"

#include "Model/PlanFiles.h"
#include "Model/RefreshLoops.h"

#include "Codex/CodexUsageGroups.h"
#include "Usage/PlanReadings.h"
#include "Usage/UsageText.h"

#include <QTimer>

namespace {

constexpr double justNow = 120; // a reading younger than this is "just now"
const Instant distantPast{-1e300};

std::string ageText(const Plan& plan, Instant now) {
    double age = now - plan.at;
    return age < justNow ? "just now" : PlanMath::duration(age) + " ago";
}

} // namespace

// ---- The refresh's result.

void AppModel::publishUsage(UsageRead read) {
    setCodexPlan(std::move(read.codexPlan));
    setCodexAgg(std::move(read.codexAgg));
    setCodexSnapshots(std::move(read.codexSnapshots));
    setConnector(read.state);

    if (read.state) {
        SavedSidebar saved = read.state->savedSidebar();
        if ((saved.sidebar || saved.groupOrder) && lastSidebar_ != saved) {
            setLastSidebar(saved);
            planFiles_->saveLastSidebar(saved);
        }
    }

    // The scanner counts its first pass as done after one step; the screens show a scan
    // under way until no bytes are left.
    read.agg.isScanning = read.agg.isScanning || read.bytesLeft;
    setAgg(read.agg);

    // A candidate replaces the shown plan when it is another reading and not an older one;
    // with no reading kept yet it replaces it all the same.
    if (read.candidate) {
        bool newer = read.candidate != plan_ && !(read.candidate->at < (plan_ ? plan_->at : distantPast));
        if (newer || snapshots_.empty()) {
            setPlan(read.candidate);
            planFiles_->saveLastPlan(*read.candidate);
        }
    }

    std::vector<PlanReading> fromState = read.state ? read.state->history : std::vector<PlanReading>{};
    auto merged = PlanMath::merge({snapshots_, fromState, read.dashboard}, read.now);
    auto pushed = PlanMath::pushSnapshot(merged, plan_, read.now);
    if (pushed != snapshots_) {
        setSnapshots(pushed);
        planFiles_->saveReadings(pushed);
    }

    alertIfNeeded();
    // The first full token scan goes on in short steps until everything is read, Codex's
    // files included: its figures and plan reading would otherwise wait for the usage timer.
    if (read.agg.isScanning || (codexAgg_ && codexAgg_->isScanning))
        QTimer::singleShot(services_.usageRetry, this, &AppModel::refreshUsage);
}

// ---- What the screens read.

std::vector<PlanMath::DayUsage> AppModel::days() const {
    return PlanMath::dailyUsage(agg_, snapshots_, plan_, services_.now(), usageSettings_);
}

std::vector<PlanMath::UsageGroup> AppModel::usageGroups() const {
    if (!agg_) return {};
    static const ConnectorState none;
    const ConnectorState& state = connector_ ? *connector_ : none;
    return PlanMath::groupSessionUsage(*agg_, sessionRecords_, state.sidebar, state.groupOrder);
}

UsageSource AppModel::usageSource(Assistant assistant) const {
    UsageSource source{.assistant = assistant};
    if (assistant == Assistant::codex) {
        source.agg = codexAgg_;
        source.plan = codexPlan_;
        source.snapshots = codexSnapshots_;
        source.days = PlanMath::dailyUsage(codexAgg_, codexSnapshots_, codexPlan_, services_.now(), usageSettings_);
        if (codexAgg_) source.groups = PlanMath::groupCodexUsage(*codexAgg_, codexSessions_, codexTitles_);
    } else {
        source.agg = agg_;
        source.plan = plan_;
        source.snapshots = snapshots_;
        source.days = days();
        source.groups = usageGroups();
    }
    source.today = PlanMath::today(source.days, usageSettings_);
    return source;
}

std::vector<SessionInfo> AppModel::openSessions() const {
    std::vector<SessionInfo> open = activity_.sessions;
    if (codexEnabled()) open.insert(open.end(), activity_.codexSessions.begin(), activity_.codexSessions.end());
    return open;
}

std::vector<SessionInfo> AppModel::workingSessions() const {
    auto open = openSessions();
    std::erase_if(open, [](const SessionInfo& s) { return s.state != SessionInfo::State::working; });
    return open;
}

std::vector<SessionInfo> AppModel::waitingSessions() const {
    auto open = openSessions();
    std::erase_if(open, [](const SessionInfo& s) { return s.state != SessionInfo::State::waiting; });
    return open;
}

std::optional<double> AppModel::codexWeek() const {
    if (!codexEnabled() || !codexPlan_) return std::nullopt;
    const PlanWindow* week = codexPlan_->week();
    if (week == nullptr) return std::nullopt;
    return week->percentUsed;
}

std::string AppModel::planSourceNote() const {
    if (!plan_)
        return connectorInstalled_
                   ? "No plan reading yet. One arrives with the next reply in a Claude session started since the "
                     "plugin was installed."
                   : "No plan reading yet. Add the companion plugin in Settings.";
    switch (plan_->source) {
    case Plan::Source::app: return "From the Claude app · " + ageText(*plan_, services_.now());
    case Plan::Source::session: return "From a session’s last reply · " + ageText(*plan_, services_.now());
    case Plan::Source::none: break;
    }
    return plan_->note.value_or("No reading yet");
}

std::string AppModel::codexPlanNote() const {
    if (!codexPlan_) return "No reading yet";
    return "From Codex’s last reply · " + ageText(*codexPlan_, services_.now());
}

std::optional<std::string> AppModel::sessionName(const std::string& id) const {
    for (const auto* list : {&activity_.sessions, &activity_.codexSessions})
        for (const SessionInfo& session : *list)
            if (session.live.sessionId == id) return session.title;
    for (const SessionRecord& record : sessionRecords_)
        if (record.id == id) return record.title;
    if (auto found = codexTitles_.find(id); found != codexTitles_.end()) return found->second;
    return std::nullopt;
}

void AppModel::toggleGroup(const std::string& id) {
    auto groups = collapsedGroups_;
    if (!groups.erase(id)) groups.insert(id);
    setCollapsedGroups(std::move(groups));
}
