// The volume browser as a widget: it asks for scans only while it is on screen, trims the
// ticks when a new scan arrives, and hands over exactly the volumes (with the stopped
// holders) its confirmation named. On the application's model, its rows show a session's
// new name and Codex badge as the model learns them, with no new scan.

#include "Screens/Environments/EnvironmentsScreen.h"
#include "Screens/Environments/VolumesView.h"

#include "Tarrow/Model/FakeMonitor.h"
#include "Tarrow/Screens/Activity/ActivityFixtures.h"
#include "TestSupport/Patience.h"
#include "TestSupport/TimerWitness.h"

#include "Kit/SessionStyles.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const Instant now{1'800'000'000};

ContainerVolume volume(std::string name, std::vector<ContainerVolume::User> users = {}) {
    ContainerVolume v;
    v.name = std::move(name);
    v.size = 1'000'000;
    v.users = std::move(users);
    return v;
}

ContainerVolume::User holder(std::string name, bool running) {
    ContainerVolume::User user;
    user.id = name + "-id";
    user.name = std::move(name);
    user.isRunning = running;
    return user;
}

struct Browser {
    int refreshes = 0;
    std::vector<std::vector<ContainerVolume>> removed;
    std::vector<QString> asked;
    bool answer = true;
    std::optional<Volumes::Scan> scan;
    std::unique_ptr<VolumesView> view;

    explicit Browser(std::chrono::milliseconds every) {
        VolumesView::Actions actions;
        actions.refresh = [this] { ++refreshes; };
        actions.remove = [this](std::vector<ContainerVolume> volumes) { removed.push_back(std::move(volumes)); };
        view = std::make_unique<VolumesView>(std::move(actions), every);
        view->setConfirm([this](const QString& title, const QString& message) {
            asked.push_back(title + "\n" + message);
            return answer;
        });
        view->onStateChanged = [this] { refresh(); };
    }
    void publish(std::vector<ContainerVolume> volumes, double at, bool usersKnown = true) {
        scan = Volumes::Scan{std::move(volumes), std::nullopt, Instant{now.seconds + at}, true, usersKnown};
        refresh();
    }
    void refresh() {
        view->scanArrived(scan ? &*scan : nullptr);
        VolumesViewModel::Inputs in;
        in.scan = scan ? &*scan : nullptr;
        in.state = view->state();
        view->apply(VolumesViewModel::build(in, now));
    }
};

TEST(VolumesWidgets, RescansOnlyWhileShown) {
    Browser browser(std::chrono::milliseconds(20));
    EXPECT_FALSE(browser.view->rescanning());
    EXPECT_EQ(browser.refreshes, 0);
    browser.view->show();
    EXPECT_EQ(browser.refreshes, 1); // at once
    EXPECT_TRUE(browser.view->rescanning());
    ASSERT_TRUE(QTest::qWaitFor([&] { return browser.refreshes >= 3; }, Patience::milliseconds));
    browser.view->hide();
    EXPECT_FALSE(browser.view->rescanning());
    const int stopped = browser.refreshes;
    waitForATimerOf(std::chrono::milliseconds(20), 3);
    EXPECT_EQ(browser.refreshes, stopped);
    browser.view->show();
    EXPECT_EQ(browser.refreshes, stopped + 1);
    EXPECT_TRUE(browser.view->rescanning());
}

TEST(VolumesWidgets, DeletesWhatTheConfirmationNamedAndTrimsOnANewScan) {
    Browser browser(std::chrono::seconds(60));
    browser.publish({volume("held", {holder("old-db", false)}), volume("free"), volume("busy", {holder("web", true)})},
                    0);
    browser.view->selectAllButton()->click();
    EXPECT_EQ(browser.view->state().selected, (std::set<std::string>{"Docker:held", "Docker:free"}));
    EXPECT_EQ(browser.view->deleteButton()->text(), "Delete 2 (2\u00a0MB)…");
    EXPECT_FALSE(browser.view->row("Docker:busy")->checkBox()->isEnabled());
    EXPECT_FALSE(browser.view->row("Docker:busy")->deleteButton()->isEnabled());

    // A new scan in which "free" is now used by a running container drops its tick.
    browser.publish({volume("held", {holder("old-db", false)}), volume("free", {holder("api", true)}),
                     volume("busy", {holder("web", true)})},
                    1);
    EXPECT_EQ(browser.view->state().selected, (std::set<std::string>{"Docker:held"}));
    EXPECT_EQ(browser.view->deleteButton()->text(), "Delete 1 (1\u00a0MB)…");

    browser.view->deleteButton()->click();
    ASSERT_EQ(browser.asked.size(), 1u);
    EXPECT_TRUE(browser.asked[0].startsWith("Delete the volume “held”?"));
    EXPECT_TRUE(browser.asked[0].endsWith("will be removed too: old-db."));
    ASSERT_EQ(browser.removed.size(), 1u);
    ASSERT_EQ(browser.removed[0].size(), 1u);
    EXPECT_EQ(browser.removed[0][0].name, "held");
    EXPECT_EQ(browser.removed[0][0].users, (std::vector<ContainerVolume::User>{holder("old-db", false)}));
    EXPECT_TRUE(browser.view->state().selected.empty()); // at once, before the model answers
    EXPECT_EQ(browser.view->deleteButton()->text(), "Delete…");

    // Cancelled: nothing goes, the ticks stay.
    browser.answer = false;
    browser.view->row("Docker:held")->checkBox()->click();
    browser.view->row("Docker:held")->deleteButton()->click();
    EXPECT_EQ(browser.removed.size(), 1u);
    EXPECT_EQ(browser.view->state().selected, (std::set<std::string>{"Docker:held"}));

    // A scan that could not read the containers offers nothing to delete.
    browser.publish({volume("held"), volume("free")}, 2, false);
    EXPECT_TRUE(browser.view->state().selected.empty());
    EXPECT_FALSE(browser.view->selectAllButton()->isEnabled());
    EXPECT_FALSE(browser.view->row("Docker:free")->checkBox()->isEnabled());
}

TEST(VolumesWidgets, OnTheModelASessionsNewNameAndBadgeShowWithoutARescan) {
    ModelRig rig;
    auto model = rig.model();
    // Codex on first: turning it on polls the (empty) monitor, whose answer must land before
    // the model is told anything else.
    model->setCodexBeta(true);
    model->setCodexAvailable(true);
    drain(*model);
    ContainerVolume cache = volume("cache");
    cache.link = Attribution{.sessionId = "6f1c1000-claude", .how = Attribution::How::hook};
    ContainerVolume notes = volume("notes");
    notes.link = Attribution{.sessionId = "9a2b3000-codex", .how = Attribution::How::hook};
    model->setVolumeScan(Volumes::Scan{{cache, notes}, std::nullopt, rig.clock, true, true});
    std::unique_ptr<VolumesView> view(volumesBrowser(*model));
    QSignalSpy scans(model.get(), &AppModel::volumeScanChanged);
    auto who = [&view](const QString& id) {
        const VolumeRowView* row = view->row(id);
        return row ? row->model().who : WhoCellViewModel{};
    };
    auto sessionText = [&who](const QString& id) { return who(id).sessionText.toStdString(); };
    const BadgeStyle codexBadge = SessionStyles::assistant(Assistant::codex);
    EXPECT_EQ(sessionText("Docker:cache"), "Used by Session 6f1c1000");

    // The session's record arrives with its title.
    model->setSessionRecords({SessionRecord{.id = "6f1c1000-claude", .title = "Fix the login test"}});
    QApplication::processEvents();
    EXPECT_EQ(sessionText("Docker:cache"), "Used by Fix the login test");

    // A poll finds it live under a newer title, which comes before the record's.
    AppModel::ActivityPoll poll;
    poll.snapshot.date = rig.clock;
    poll.snapshot.sessions = {ActivityFixtures::session("6f1c1000-claude", "Fix the signup test")};
    poll.records = model->sessionRecords();
    model->publishActivity(poll);
    QApplication::processEvents();
    EXPECT_EQ(sessionText("Docker:cache"), "Used by Fix the signup test");

    // A Codex session's badge, then its title.
    EXPECT_EQ(who("Docker:notes").assistant, SessionStyles::assistant(Assistant::claude)) << "not known as Codex's";
    CodexSession codex;
    codex.id = "9a2b3000-codex";
    model->setCodexSessions({codex});
    QApplication::processEvents();
    EXPECT_EQ(who("Docker:notes").assistant, codexBadge) << "the Codex badge";
    model->setCodexTitles({{"9a2b3000-codex", "Tidy the README"}});
    QApplication::processEvents();
    EXPECT_EQ(sessionText("Docker:notes"), "Used by Tidy the README");

    EXPECT_EQ(scans.count(), 0);
}

} // namespace
