// The selected Claude session with its timeline, and the chart series of the activity and
// system screens: the live five minutes, or the kept history of a longer range.

#include "Model/AppModel.h"

#include "Activity/Readings.h"

namespace {

constexpr size_t timelineCacheSize = 20;
constexpr size_t keptPoints = 360;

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
    loadTimeline(*id);
}

void AppModel::loadTimeline(const std::string& id) {
    timelineQueue_.run(
        this, [monitor = monitor_, id, now = services_.now] { return monitor->timeline(id, now()); },
        [id](AppModel& model, std::vector<ToolEvent> events) {
            auto& cache = model.timelineCache_;
            cache[id] = events;
            if (cache.size() > timelineCacheSize) {
                auto evicted = cache.begin();
                if (evicted->first == id) ++evicted;
                cache.erase(evicted);
            }
            // A result for a session no longer selected only goes into the cache.
            if (model.selectedSession_ == id) model.setTimeline(std::move(events));
        });
}

void AppModel::loadKept() {
    keptAt_ = services_.now();
    if (chartRange_ == ChartRange::live) {
        setKeptSystem({});
        setKeptClaude({});
        return;
    }
    Instant since = keptAt_ - ChartRanges::span(chartRange_);
    struct Kept {
        std::vector<SystemSample> system;
        std::vector<MetricsSample> claude;
    };
    usageQueue_.run(
        this,
        [monitor = monitor_, since] {
            auto timeOf = [](const auto& reading) { return reading.t; };
            return Kept{Readings::thin(monitor->systemReadings(since), keptPoints, timeOf, SystemSample::average),
                        Readings::thin(monitor->claudeReadings(since), keptPoints, timeOf, MetricsSample::average)};
        },
        [](AppModel& model, Kept kept) {
            model.setKeptSystem(std::move(kept.system));
            model.setKeptClaude(std::move(kept.claude));
        });
}

std::vector<MetricsSample> AppModel::claudeChart() const {
    if (chartRange_ == ChartRange::live) return metricHistory_;
    return joined(keptClaude_, metricHistory_);
}

std::vector<SystemSample> AppModel::systemChart() const {
    if (chartRange_ == ChartRange::live) return systemHistory_;
    return joined(keptSystem_, systemHistory_);
}
