// The app model's desktop notifications: limit alerts when the shown plan reading reaches the
// amber or red level, and the notice that closed sessions left something running. What was
// announced is remembered in the settings, so nothing is announced twice across restarts.

#include "Model/AppModel.h"

#include "Model/LeftoverNotices.h"
#include "Model/LimitAlerts.h"
#include "Model/Settings.h"

void AppModel::alertIfNeeded() {
    if (!notifyLimits_ || !plan_) return;
    auto stored = settings_->texts("alertsSent").value_or(std::vector<std::string>{});
    std::set<std::string> sent(stored.begin(), stored.end());
    auto candidates = LimitAlerts::candidates(*plan_, days(), usageSettings_);
    for (const auto& alert : LimitAlerts::due(candidates, usageSettings_, sent)) post(alert.title, alert.body);
    settings_->set("alertsSent", LimitAlerts::kept(sent, candidates));
}

void AppModel::rearmAlerts() {
    settings_->remove("alertsSent");
    setLastMessage("Alerts re-armed.");
}

void AppModel::notifyLeftoversIfNeeded() {
    if (!notifyLeftovers_) return;
    const auto running = activity_.leftovers();
    if (running.empty()) {
        leftoversTold_.clear();
        return;
    }
    auto stored = settings_->texts("leftoversTold").value_or(std::vector<std::string>{});
    std::set<std::string> told(stored.begin(), stored.end());
    told.insert(leftoversTold_.begin(), leftoversTold_.end());

    std::vector<TrackedResource> fresh;
    for (const auto& leftover : running)
        if (!told.count(leftover.resource.id)) fresh.push_back(leftover);
    // What this run told stays remembered while it runs, and no longer.
    std::set<std::string> runningIds;
    for (const auto& leftover : running) runningIds.insert(leftover.resource.id);
    std::erase_if(leftoversTold_, [&](const std::string& id) { return !runningIds.count(id); });
    if (fresh.empty()) return;

    for (const auto& leftover : fresh) {
        told.insert(leftover.resource.id);
        leftoversTold_.insert(leftover.resource.id);
    }
    settings_->set("leftoversTold", LeftoverNotices::kept(told, running));
    auto notice = LeftoverNotices::notice(fresh);
    post(notice.title, notice.body);
}

void AppModel::post(const std::string& title, const std::string& body) const {
    if (services_.post) services_.post(title, body);
}
