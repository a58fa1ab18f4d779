// The "VMs & containers" page on the application's model: a refresh keeps what the user
// folded, selected and scrolled to; the rows' buttons and menus reach the model or the
// clipboard; the filter picker and the hook hint change the model.

#include "Screens/Environments/EnvironmentBlocksView.h"
#include "Screens/Environments/EnvironmentsScreen.h"
#include "Screens/Environments/EnvironmentsView.h"
#include "Screens/Environments/ResourceRowView.h"

#include "Tarrow/Model/FakeMonitor.h"
#include "Tarrow/Screens/Activity/ActivityFixtures.h"

#include "Kit/Widgets/Cards.h"
#include "Kit/Widgets/SegmentedPicker.h"

#include "System/CommandRunner.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using ActivityFixtures::resource;

// Even numbers join "blog" and odd ones "shop", so 40 containers give 20 in each group. "web" gets
// no group here, and the VM is linked to no session. The last figure passed for each numbered
// container grows by one, so no two of them carry the same value.
ActivitySnapshot machine(Instant at, int containers) {
    ActivitySnapshot snapshot;
    snapshot.date = at;
    TrackedResource vm = resource("lima:default", Resource::Kind::vm, "default", std::nullopt, 2'000'000'000);
    vm.resource.stop = std::vector<std::string>{"limactl", "stop", "default"};
    snapshot.resources.push_back(vm);
    for (int i = 0; i < containers; ++i) {
        TrackedResource ct = resource("docker:c" + std::to_string(i), Resource::Kind::container,
                                      "shop-web-" + std::to_string(i), "claude-1", 50'000'000 + i);
        ct.resource.group = i % 2 ? "shop" : "blog";
        ct.resource.stop = std::vector<std::string>{"docker", "stop", ct.resource.id};
        // The link is dereferenced unchecked: it must have been filled in by the fixture from the
        // session "claude-1". The VM is made without a session, so its link is left alone.
        ct.link->command = "docker compose up -d";
        snapshot.resources.push_back(ct);
    }
    TrackedResource web = resource("docker:web", Resource::Kind::container, "web", "claude-1");
    web.resource.stop = std::vector<std::string>{"docker", "stop", "web"};
    web.link->command = "docker run -d --name web -p 8080:80 nginx";
    snapshot.resources.push_back(web);
    return snapshot;
}

// Members are built top down and destroyed bottom up. The search path override is therefore in
// force before the model exists and until it is gone, and the view goes before the model it was
// built on.
struct Page {
    ModelRig rig;
    // The volume browser asks for a scan when it shows; no `docker` is found here.
    const CommandRunner::SearchPathOverride noTools{{rig.dir / "no-tools"}};
    std::unique_ptr<AppModel> model = rig.model();
    std::unique_ptr<EnvironmentsView> view{environmentsScreen(*model)};

    Page() {
        // The page is kept only 500 high so that the rows of 40 containers overflow it; without
        // that the scroll bar would have no range to test.
        view->resize(1280, 500);
        view->show();
        publish(40);
    }
    // Builds a whole new snapshot at the rig's current clock each time, with the same ids.
    // Whatever survives a second call was therefore matched by id, not by object. Events are
    // drained so that queued updates have reached the widgets before the caller looks.
    void publish(int containers) {
        AppModel::ActivityPoll poll;
        poll.snapshot = machine(rig.clock, containers);
        model->publishActivity(poll);
        QApplication::processEvents();
    }
    // Gives null both when no line has this id and when the line is of another class, so a null
    // result also serves to check that a row is gone. Container lines are "ct/g:" plus the group
    // or "ct/r:" plus the resource id; VMs are "vm/" plus the id.
    template <class Line>
    Line* line(const QString& id) {
        return dynamic_cast<Line*>(view->line(id));
    }
};

TEST(EnvironmentsWidgets, ARefreshKeepsFoldingSelectionAndScroll) {
    Page page;
    auto* blog = page.line<ContainerGroupView>("ct/g:blog");
    ASSERT_NE(blog, nullptr);
    ASSERT_NE(page.line<ResourceRowView>("ct/r:docker:c0"), nullptr);
    blog->toggleButton()->click();
    QApplication::processEvents();
    EXPECT_EQ(page.view->collapsed(), (std::set<std::string>{"blog"}));
    EXPECT_EQ(page.line<ResourceRowView>("ct/r:docker:c0"), nullptr);

    // c1 has an odd number and so sits in "shop", which stays open while "blog" is folded.
    auto* row = page.line<ResourceRowView>("ct/r:docker:c1");
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(20, row->height() / 2));
    EXPECT_TRUE(row->selected());
    QApplication::processEvents();
    page.view->verticalScrollBar()->setValue(300);
    // The scroll bar clamps what it is given to its range, so the value is read back instead of
    // assuming 300. It must be above 0, or the comparison after the refresh would also hold for a
    // page that jumped to the top.
    const int scrolled = page.view->verticalScrollBar()->value();
    ASSERT_GT(scrolled, 0);

    page.rig.clock = page.rig.clock + 2;
    page.publish(40);
    EXPECT_EQ(page.line<ResourceRowView>("ct/r:docker:c0"), nullptr); // still folded
    EXPECT_TRUE(page.line<ContainerGroupView>("ct/g:blog")->model().folded);
    // Compares pointers: the refresh has to update the existing row widget, not replace it with an
    // equal one.
    EXPECT_EQ(page.line<ResourceRowView>("ct/r:docker:c1"), row); // the same line, still selected
    EXPECT_TRUE(row->selected());
    EXPECT_EQ(page.view->verticalScrollBar()->value(), scrolled);

    // Opening the group again shows its containers.
    page.line<ContainerGroupView>("ct/g:blog")->toggleButton()->click();
    QApplication::processEvents();
    EXPECT_NE(page.line<ResourceRowView>("ct/r:docker:c0"), nullptr);
}

TEST(EnvironmentsWidgets, CopyCommandPutsTheExactCommandOnTheClipboard) {
    Page page;
    auto* web = page.line<ResourceRowView>("ct/r:docker:web");
    ASSERT_NE(web, nullptr);
    QMenu* menu = web->contextMenu();
    QStringList texts;
    QAction* copy = nullptr;
    for (QAction* action : menu->actions()) {
        texts << action->text();
        if (action->text() == "Copy Command") copy = action;
    }
    // The order matters too: the first action is triggered below as "Show Session".
    EXPECT_EQ(texts, (QStringList{"Show Session", "Copy Command"}));
    ASSERT_NE(copy, nullptr);
    // Emptied first, so that text left from before cannot pass for the copied command.
    QApplication::clipboard()->clear();
    copy->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "docker run -d --name web -p 8080:80 nginx");

    menu->actions().front()->trigger();
    EXPECT_EQ(page.model->section(), AppSection::sessions);
    EXPECT_EQ(page.model->selectedSession(), "claude-1");
}

TEST(EnvironmentsWidgets, StopAsksForConfirmationAndReachesTheModel) {
    Page page;
    auto* web = page.line<ResourceRowView>("ct/r:docker:web");
    ASSERT_NE(web, nullptr);
    ASSERT_TRUE(web->stopButton()->isEnabled());
    web->stopButton()->click();
    // The click only leaves a request in the model. The test never confirms it, so the stop
    // command is not run.
    ASSERT_TRUE(page.model->stopRequest());
    EXPECT_EQ(page.model->stopRequest()->title, "Stop “web”?");
    EXPECT_EQ(page.model->stopRequest()->button, "Stop");
    ASSERT_EQ(page.model->stopRequest()->targets.size(), 1u);
    EXPECT_EQ(page.model->stopRequest()->targets[0].resource.id, "docker:web");
    EXPECT_FALSE(page.model->lastMessage()); // nothing stopped before the confirmation

    auto* vm = page.line<ResourceRowView>("vm/lima:default");
    ASSERT_NE(vm, nullptr);
    EXPECT_EQ(vm->stopButton()->text(), "Suspend");
    vm->stopButton()->click();
    // The request for "web" is still pending here, and the new click replaces it; otherwise the
    // button would still read "Stop".
    EXPECT_EQ(page.model->stopRequest()->button, "Suspend");

    page.line<ContainerGroupView>("ct/g:shop")->stopAllButton()->click();
    // The odd numbers from 1 to 39 make 20 containers; "web" is outside the group and not counted.
    EXPECT_EQ(page.model->stopRequest()->title, "Stop all 20 “shop” containers?");
    EXPECT_EQ(page.model->stopRequest()->targets.size(), 20u);
}

TEST(EnvironmentsWidgets, PickerHintAndTheActivityTilesLandOnTheFilter) {
    Page page;
    EXPECT_EQ(page.view->picker()->titles(), (QStringList{"Everything", "Claude owned", "Left running", "Volumes"}));
    EXPECT_EQ(page.view->picker()->index(), 0);
    // isVisibleTo asks whether the hint would show if the page did, so the answer does not depend
    // on the state of the window.
    ASSERT_TRUE(page.view->hookHint()->isVisibleTo(page.view.get()));
    page.view->setupButton()->click();
    EXPECT_TRUE(page.model->showSetup());
    page.model->setHookInstalled(true);
    QApplication::processEvents();
    EXPECT_FALSE(page.view->hookHint()->isVisibleTo(page.view.get()));

    page.view->picker()->choose(3);
    EXPECT_EQ(page.model->envFilter(), EnvFilter::volumes);
    QApplication::processEvents();
    EXPECT_EQ(page.view->viewModel().subtitle,
              "The storage Docker keeps for containers, which stays behind after they’re gone");
    // Switching to the volumes hides the container row but keeps it: the line is still found by
    // its id.
    EXPECT_FALSE(page.view->line("ct/r:docker:web")->isVisibleTo(page.view.get()));
    ASSERT_NE(page.view->volumes(), nullptr);
    // The scan comes in after the switch, so the test waits until the model holds one. Its note
    // follows from the search path that has no docker in it.
    settle([&] { return page.model->volumeScan().has_value(); });
    EXPECT_EQ(page.model->volumeScan()->note, "Docker isn’t installed.");

    // What the Activity screen's tile does before it switches here.
    page.model->setEnvFilter(EnvFilter::codex);
    QApplication::processEvents();
    // The picker has no segment for this filter, so none is marked. The list is empty as well,
    // since each container of the fixture is linked to "claude-1".
    EXPECT_EQ(page.view->picker()->index(), -1);
    EXPECT_TRUE(page.view->viewModel().containers->lines.empty());
    page.model->setEnvFilter(EnvFilter::claude);
    QApplication::processEvents();
    EXPECT_EQ(page.view->picker()->index(), 1);
    EXPECT_NE(page.line<ResourceRowView>("ct/r:docker:web"), nullptr);
}

} // namespace
