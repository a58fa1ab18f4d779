#pragma once
// A model whose usage refresh reads the connector file as whatever the test puts in `state`,
// and whose notifications are kept in `posted` instead of being shown.

#include "FakeMonitor.h"

#include <QSignalSpy>

#include <string>
#include <utility>
#include <vector>

struct UsageRig {
    ModelRig rig;
    std::optional<ConnectorState> state;
    std::vector<std::pair<std::string, std::string>> posted; // title, body
    // Where notifications go instead of `posted`, when set.
    std::function<void(const std::string& title, const std::string& body)> notifier;
    std::unique_ptr<AppModel> model;

    // A model over what the rig holds now (state files, settings, the monitor's store).
    void make() {
        model.reset();
        auto services = rig.services();
        services.readConnector = [this](const std::string&, Instant, bool) { return state; };
        services.post = notifier;
        if (!services.post)
            services.post = [this](const std::string& title, const std::string& body) {
                posted.emplace_back(title, body);
            };
        model = std::make_unique<AppModel>(services);
    }
    // One usage refresh, waited for.
    void refresh() {
        QSignalSpy done(model.get(), &AppModel::aggChanged);
        model->refreshUsage();
        settle([&] { return done.count() > 0; });
    }
    std::string supportFile(const std::string& name) const { return rig.paths().supportDir + "/" + name; }
    // The settings file once every change so far has reached it.
    nlohmann::json storedSettings() const {
        rig.settings->flush();
        return nlohmann::json::parse(Files::read(rig.settingsFile()).value_or("{}"));
    }
};

// A plan reading taken `at`, with a 5-hour and a weekly window.
inline Plan planReading(Instant at, double fiveHour, double week = 10, Plan::Source source = Plan::Source::app) {
    Plan plan;
    plan.source = source;
    plan.at = at;
    plan.windows = {PlanWindow{"five_hour", "Current session", fiveHour, at + 3600},
                    PlanWindow{"seven_day", "This week", week, at + 3 * 86400}};
    return plan;
}
