// The selected Claude session with its timeline, the selected Codex session's timeline, and
// the chart series of the activity and system screens: the live five minutes, or the kept
// history of a longer range.

#include "Model/AppModel.h"

#include "Model/RefreshLoops.h"

namespace {

constexpr size_t timelineCacheSize = 20;

// The kept series followed by the live points later than its last one.
template <typename Reading>
std::vector<Reading> joined(const std::vector<Reading>& kept, const std::vector<Reading>& live) {
    std::vector<Reading> out = kept;
    for (const auto& point : live)
        if (kept.empty() || point.t > kept.back().t) out.push_back(point);
    return out;
}

} // namespace

void AppModel::select(std::optional<std::string> id) {
    if (id == selectedSession_) return;
    setSelectedSession(id);
    if (!id) {
        setTimeline({});
        return;
    }
    auto cached = timelineCache_.find(*id);
    setTimeline(cached == timelineCache_.end() ? std::vector<ToolEvent>{} : cached->second);
    loops_->loadTimeline(*id);
}

void AppModel::publishTimeline(const std::string& id, std::vector<ToolEvent> events) {
    timelineCache_[id] = events;
    if (timelineCache_.size() > timelineCacheSize) {
        auto evicted = timelineCache_.begin();
        if (evicted->first == id) ++evicted;
        timelineCache_.erase(evicted);
    }
    // A result for a session no longer selected only goes into the cache.
    if (selectedSession_ == id) setTimeline(std::move(events));
}

void AppModel::loadCodexTimeline() {
    if (!selectedCodexSession_) return;
    if (demoCodexCommands_) {
        assign(codexTimeline_, sessionEvents(*demoCodexCommands_, *selectedCodexSession_),
               &AppModel::codexTimelineChanged);
        return;
    }
    loops_->loadCodexTimeline(*selectedCodexSession_);
}

void AppModel::publishCodexTimeline(const std::string& id, std::vector<ToolEvent> events) {
    // A result for a session no longer selected, or one read before the demo data came, is dropped.
    if (selectedCodexSession_ != id || demoCodexCommands_) return;
    assign(codexTimeline_, std::move(events), &AppModel::codexTimelineChanged);
}

void AppModel::loadKept() {
    keptAt_ = services_.now();
    if (chartRange_ == ChartRange::live) {
        setKeptSystem({});
        setKeptClaude({});
        return;
    }
    loops_->loadKept(keptAt_ - ChartRanges::span(chartRange_));
}

std::vector<MetricsSample> AppModel::claudeChart() const {
    if (chartRange_ == ChartRange::live) return metricHistory_;
    return joined(keptClaude_, metricHistory_);
}

std::vector<SystemSample> AppModel::systemChart() const {
    if (chartRange_ == ChartRange::live) return systemHistory_;
    return joined(keptSystem_, systemHistory_);
}
