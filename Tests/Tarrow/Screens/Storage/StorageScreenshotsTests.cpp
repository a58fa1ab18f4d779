// Screenshots of the storage screens over a real scan: a temporary home holding a trimmed copy
// of what Claude Code 2.1.346 wrote (Tests/Fixtures) and a generated large home around it
// (installed versions, caches, edit snapshots, debug logs, long chats, Codex's sessions and
// cache). Runs only with TARROW_SCREENSHOT_DIR set, to look at.

#include "Tarrow/Screenshots.h"
#include "Tarrow/Storage/StorageFixture.h"

#include "Screens/Storage/Overview/OverviewView.h"
#include "Screens/Storage/Overview/ScanningView.h"
#include "Screens/Storage/Overview/StorageListView.h"

#include "Kit/Widgets/Toast.h"

#include "TestSupport/Fixtures.h"
#include "ZovazozErar/Scanner.h"

#include <QApplication>
#include <QTest>
#include <QScrollArea>

#include <filesystem>

namespace {

// The toast at rest in the middle of its backdrop's top, once its coming in is over.
void restInTheMiddle(QWidget& backdrop, Toast& toast) {
    toast.setResting(QRect((backdrop.width() - toast.width()) / 2, 24, toast.width(), toast.height()), 0);
    // Runs the event loop until the toast stands still, for at most five seconds, because a
    // picture taken earlier would catch it on its way in. A timeout is reported, but the caller
    // still goes on.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !toast.motion(); }, 5000));
}

class StorageScreenshots : public StorageFixture {
protected:
    static constexpr int64_t MB = 1'000'000;

    // The search goes on behind the inserted text, so a replacement that contains the searched
    // text, such as "/home/dev" becoming "/home/dev/tmp", is not replaced again. The searched text
    // must not be empty: it would be found at every position and the loop would not end.
    std::string replaced(std::string text, std::string_view from, const std::string& to) {
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
        return text;
    }

    // The recorded folders with /home/dev made this home.
    void copyRecorded() {
        const std::filesystem::path recorded = recordedClaudeDir() + "/storage";
        for (const auto& entry : std::filesystem::recursive_directory_iterator(recorded)) {
            if (!entry.is_regular_file()) continue;
            // Project folders carry the home's path in their names in a dashed form, so the
            // relative path is rewritten with the name the scanner itself would give this home.
            const std::string relative = replaced(std::filesystem::relative(entry.path(), recorded).string(),
                                                  "-home-dev", ZovazozErar::Scanner::folderName(home));
            // The contents hold the plain path, which is rewritten separately. The read result is
            // used without a check, so the recorded files have to be readable.
            file(relative, replaced(*Files::read(entry.path().string()), "/home/dev", home));
        }
        // Puts the two work folders in place inside this home; the large home adds chats for the
        // first one.
        file("work/app/notes.md", "# Notes\n");
        file("work/site/index.html", "<h1>x</h1>\n");
    }

    void generateLargeHome() {
        // Three versions side by side, 567 MB together.
        for (const auto& [version, size] :
             std::vector<std::pair<std::string, int64_t>>{{"2.1.340", 187}, {"2.1.344", 189}, {"2.1.346", 191}})
            allocated(".local/share/claude/versions/" + version, size * MB);
        // The number starts at 100000000000 so that the last part of the id keeps its twelve
        // digits. The sizes run from 1 to 5 MB and start over, 70 MB in all.
        for (int i = 0; i < 24; ++i)
            allocated(".claude/file-history/5c1f0a2e-7d1b-4c4e-9a51-" + std::to_string(100000000000 + i) + "/edit@v1",
                      (1 + i % 5) * MB);
        for (int i = 0; i < 12; ++i) allocated(".claude/debug/log-" + std::to_string(i) + ".txt", 3 * MB);
        // Half a megabyte for one snapshot, 3 MB together, a small entry beside the large ones.
        for (int i = 0; i < 6; ++i)
            allocated(".claude/shell-snapshots/snapshot-bash-" + std::to_string(i) + ".sh", MB / 2);
        allocated(".config/Claude/Cache/Cache_Data/data_1", 84 * MB);
        allocated(".config/Claude/Code Cache/js/index", 23 * MB);
        // Derived from this home's path, so the two large chats land in the folder the scanner
        // links to work/app.
        const std::string app = ".claude/projects/" + ZovazozErar::Scanner::folderName(home + "/work/app");
        allocated(app + "/0b7e9f3a-1111-4c2d-9e8f-aaaaaaaaaaaa.jsonl", 48 * MB);
        allocated(app + "/0b7e9f3a-2222-4c2d-9e8f-bbbbbbbbbbbb.jsonl", 31 * MB);
        // This name is written out and not derived from the home, so it stands for /home/dev and
        // not for a folder made here.
        allocated(".claude/projects/-home-dev-gone-experiment/7d1c2b3a-3333-4c2d-9e8f-cccccccccccc.jsonl", 26 * MB);
        // The day fills one digit in the folder, in the date and at the end of the id, so the loop
        // has to stay below 10. The sizes are 13, 17, 21 and 25 MB.
        for (int day = 1; day <= 4; ++day)
            allocated(".codex/sessions/2026/10/0" + std::to_string(day) + "/rollout-2026-10-0" + std::to_string(day) +
                          "T10-00-00-0199a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5" + std::to_string(day) + ".jsonl",
                      (9 + day * 4) * MB);
        allocated(".codex/cache/models/index.bin", 12 * MB);
        allocated(".codex/generated_images/0199a1b2/picture.png", 3 * MB);
    }
};

TEST_F(StorageScreenshots, OverviewListScanningViewAndToast) {
    const QString folder = Screenshots::folder();
    // Comes before the files are made, so an ordinary test run skips without building the large
    // home.
    if (folder.isEmpty()) GTEST_SKIP() << "TARROW_SCREENSHOT_DIR is not set";
    copyRecorded();
    generateLargeHome();
    auto model = make();
    // Set before scanning, so that the scan already runs with Codex on.
    model->setCodexEnabled(true);
    scanned(*model);
    ASSERT_TRUE(model->scan());
    // Four minutes after the fixture's clock, which gives the overview a scan of some age to speak
    // of.
    const Instant now{clock.load() + 240};

    // Two ticks, one of them on an item a project holds (not counted on the Storage screen).
    std::set<std::string> selected;
    // Takes the first two removable items that no project holds, in the scan's order. Fewer are
    // ticked if the scan has fewer.
    for (const auto& each : model->scan()->items)
        if (ZovazozErar::isRemovable(each.level) && selected.size() < 2 && !each.project) selected.insert(each.id);
    model->setSelectedItems(selected);

    // Both screens share this header. The number appears in the rescanning one, used for the list;
    // the overview passes false and shows no rescan text.
    const auto header = [&](bool rescanning) {
        return StorageHeaderParts::build({rescanning, true, 12345, model->codexEnabled(), model->assistantFilter()});
    };
    // The views are made inside the callback, so one appearance does not inherit widgets from
    // another.
    Screenshots::inEachAppearance(folder, [&](const Screenshots::Save& save) {
        OverviewView overview({});
        overview.resize(1060, 900);
        overview.show();
        overview.applyHeader(header(false));
        overview.apply(OverviewViewModel::build({*model->shownScan(), model->agentsOwn(), model->warning(), {}}, now));
        QApplication::processEvents();
        // Stretches the content to its full height after the events have laid it out, so the
        // picture also holds what the 900 pixel window would have to scroll to.
        overview.widget()->resize(1060, overview.widget()->sizeHint().height());
        save(*overview.widget(), "storage-overview");

        StorageListView list({});
        list.resize(1060, 900);
        list.show();
        list.applyHeader(header(true));
        list.apply(StorageListViewModel::build(
            {*model->shownScan(), model->scan(), model->agents(), model->selectedItems(), {}}));
        // Saves the view itself at its window size, unlike the overview, whose content is saved at
        // full length.
        save(list, "storage-list");

        ScanningView scanning({});
        scanning.resize(1060, 600);
        scanning.show();
        scanning.apply(ScanningViewModel::build(true, 48213));
        save(scanning, "storage-scanning");

        QWidget backdrop;
        backdrop.setAutoFillBackground(true);
        backdrop.resize(520, 90);
        // The backdrop is the toast's parent and deletes it when the callback ends.
        auto* toast = new Toast(&backdrop);
        backdrop.show();
        toast->showText("Moved 4 items to the Trash.");
        restInTheMiddle(backdrop, *toast);
        save(backdrop, "storage-toast");
    });
}

} // namespace

namespace {

// The toast of a clean-up that removed nothing: a session started in the project after the
// plan was shown, and another in a second project while a chat arrived in a third.
TEST_F(StorageScreenshots, HeldBackToast) {
    const QString folder = Screenshots::folder();
    if (folder.isEmpty()) GTEST_SKIP() << "TARROW_SCREENSHOT_DIR is not set";
    const std::string cwd = home + "/work/app";
    const std::string app = ZovazozErar::Scanner::folderName(cwd);
    Files::makeDirectories(cwd);
    // A project folder with nothing but an empty memory folder, which the scan is to list as
    // empty.
    Files::makeDirectories(config + "/projects/" + app + "/memory");
    Files::makeDirectories(config + "/projects/-home-dev-gone-experiment");
    // An edit snapshot of a session that is not running at this point, so it counts as closed.
    file(".claude/file-history/5c1f0a2e-7d1b-4c4e-9a51-000000000001/edit@v1", "edit");
    auto model = make();
    scanned(*model);
    // Plays a clean-up that is overtaken by events. The fingerprint is taken from the plan before
    // the change and handed to the removal after it, so what was seen no longer matches what is
    // there. Without a message the text is empty, and the checks below fail instead of the read.
    const auto held = [&](const CleanupRequest& request, auto&& meanwhile) {
        const std::string seen = model->plan(request)->fingerprint();
        meanwhile();
        model->perform(request, ZovazozErar::RemovalAction::trash, seen);
        settle(*model);
        return QString::fromStdString(model->lastMessage().value_or(""));
    };
    // Named after this test's own process, so the session belongs to a process that is really
    // running.
    const std::string session = ".claude/sessions/" + std::to_string(::getpid()) + ".json";
    // The session runs in the project's folder, and the new chat means that the folder is no
    // longer empty.
    const QString one = held({"r1", {"empty:" + app}, {}}, [&] {
        file(session, R"({"sessionId":"late","cwd":")" + cwd + R"("})");
        file(".claude/projects/" + app + "/late.jsonl", "chat");
    });
    // Scans again so that the second plan starts from the files the first round left behind.
    scanned(*model);
    // Two items are overtaken at once. The session file is rewritten with the id of the edit
    // snapshot, which is now in use, and a chat arrives in the other folder that was empty.
    const QString two = held({"r2", {"file-history:closed", "empty:-home-dev-gone-experiment"}, {}}, [&] {
        file(session, R"({"sessionId":"5c1f0a2e-7d1b-4c4e-9a51-000000000001"})");
        file(".claude/projects/-home-dev-gone-experiment/old.jsonl", "chat");
    });
    // Checked before drawing, so a text of another kind does not end up in a picture under these
    // names.
    ASSERT_TRUE(one.startsWith("Nothing was removed")) << one.toStdString();
    ASSERT_TRUE(two.startsWith("Nothing was removed")) << two.toStdString();

    Screenshots::inEachAppearance(folder, [&](const Screenshots::Save& save) {
        for (const auto& [name, text] :
             {std::pair("storage-toast-held-one", one), std::pair("storage-toast-held", two)}) {
            QWidget backdrop;
            backdrop.setAutoFillBackground(true);
            backdrop.resize(900, 90);
            auto* toast = new Toast(&backdrop);
            backdrop.show();
            toast->showText(text);
            restInTheMiddle(backdrop, *toast);
            save(backdrop, name);
        }
    });
}

} // namespace
