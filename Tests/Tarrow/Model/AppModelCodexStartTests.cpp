// Codex on at start, over the files the real Codex CLI wrote (Tests/Fixtures), read by the real
// monitor: until the first read of them has ended, the Codex screens say they are reading,
// never that a session has no tokens or that no plan limits were read; then every session's
// figures are those of its file and the plan reading is there, long before the usage timer
// comes round. Also while live updates are paused, when no activity poll starts the read.

#include "Drain.h"

#include "Model/AppModel.h"
#include "Model/LiveMonitor.h"
#include "Model/Settings.h"
#include "Screens/Sessions/CodexSessionsViewModel.h"
#include "Screens/Usage/UsageViewModel.h"

#include "TestSupport/Fixtures.h"
#include "TestSupport/Patience.h"
#include "TestSupport/TempDir.h"

#include "Codex/CodexIndex.h"
#include "Usage/LocalCalendar.h"

#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Monday 2026-12-14 19:30 UTC, eleven hours after the recorded sessions.
constexpr Instant now{1'797'276'600};

// The token counts of each session, from a read of `codexHome` of its own.
std::map<std::string, TokenBucket> filesFigures(const std::string& codexHome) {
    CodexIndex index(nullptr, now);
    index.refresh(CodexPaths{codexHome}, now, 0, int64_t{1} << 40);
    std::map<std::string, TokenBucket> figures;
    for (const RankedRow& row : index.summarize(now, std::nullopt, std::nullopt, LocalCalendar::current()).sessions)
        figures[row.name] = row.fourteenDays;
    return figures;
}

// What the Codex screens say of the model's figures as they are now; empty: nothing wrong.
std::vector<std::string> falseNones(const AppModel& model) {
    std::vector<std::string> wrong;
    CodexSessionsViewModel::Inputs in;
    in.sessions = model.codexSessions();
    in.codexAgg = model.codexAgg();
    in.claudeAgg = model.agg();
    for (const CodexSession& session : in.sessions) {
        in.selected = session.id;
        const auto built = CodexSessionsViewModel::build(in, now);
        const auto* detail = std::get_if<CodexDetailViewModel>(&built.detail);
        if (detail && detail->tokens.placeholder == QStringLiteral("None in the last 14 days."))
            wrong.push_back("session " + session.id + ": none in the last 14 days");
    }
    UsageViewModel::Inputs usage;
    usage.assistant = Assistant::codex;
    usage.source = model.usageSource(Assistant::codex);
    usage.codexPlan = model.codexPlan();
    if (auto banner = UsageBanners::codex(usage, now))
        if (banner->title == QStringLiteral("No Codex plan limits read yet"))
            wrong.push_back("usage: " + banner->detail.toStdString());
    return wrong;
}

TEST(AppModelCodexStart, ReadingThenTheFilesFiguresNeverNone) {
    for (bool paused : {false, true}) {
        SCOPED_TRACE(paused ? "paused" : "live");
        TempDir dir;
        const std::string codexHome = dir / ".codex";
        std::filesystem::copy(recordedCodexDir() + "/.codex", codexHome, std::filesystem::copy_options::recursive);
        ScopedEnvironment codexEnvironment("CODEX_HOME", codexHome.c_str());
        const std::map<std::string, TokenBucket> expected = filesFigures(codexHome);
        ASSERT_GE(expected.size(), 4u);

        const ClaudePaths paths{dir.path(), dir / ".claude", dir / ".config/Claude", dir / ".local/share/Tarrow"};
        auto settings = std::make_shared<Settings>(dir / ".config/Tarrow/settings.json");
        settings->set("setupDismissed", true);
        settings->set("codexBeta", true);
        settings->set("isPaused", paused);
        ModelServices services;
        services.paths = paths;
        services.monitor = std::make_shared<LiveMonitor>(paths);
        services.settings = settings;
        services.now = [] { return now; };
        services.usageRetry = std::chrono::milliseconds(50);
        AppModel model(services);
        ASSERT_TRUE(model.codexEnabled());

        std::vector<std::string> wrong;
        int looks = 0;
        auto look = [&] {
            ++looks;
            for (std::string& said : falseNones(model)) wrong.push_back(std::move(said));
        };
        for (auto changed : {&AppModel::codexAggChanged, &AppModel::codexSessionsChanged, &AppModel::codexPlanChanged})
            QObject::connect(&model, changed, &model, look);
        model.start();
        const bool read = QTest::qWaitFor(
            [&] {
                const auto& agg = model.codexAgg();
                return agg && !agg->isScanning && model.codexPlan() && (paused || !model.codexSessions().empty());
            },
            Patience::milliseconds);
        drain(model);
        EXPECT_TRUE(read) << "Codex's figures and plan reading were still missing";
        EXPECT_GT(looks, 0);
        EXPECT_TRUE(wrong.empty()) << wrong.front();

        // The files' own figures, session by session, and the weekly figure the panels show.
        ASSERT_TRUE(model.codexAgg());
        std::map<std::string, TokenBucket> shown;
        for (const RankedRow& row : model.codexAgg()->sessions) shown[row.name] = row.fourteenDays;
        EXPECT_EQ(shown, expected);
        EXPECT_TRUE(model.codexWeek().has_value());
    }
}

} // namespace
