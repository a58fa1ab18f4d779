#pragma once
// A storage model over a made-up home: the roots of every scan and clean-up inside one
// temporary folder, a settings file of its own, a clock the test moves, notifications
// recorded instead of shown, and a gate that holds scans and clean-ups at their start.

#include "Storage/StorageModel.h"

#include "../Model/Drain.h"

#include "Model/Settings.h"
#include "Platform/Files.h"
#include "TestSupport/TempDir.h"
#include "ZovazozErar/Paths.h"

#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

class StorageFixture : public ::testing::Test {
protected:
    TempDir dir;
    std::string home = ZovazozErar::Paths::real(dir.path()) + "/home";
    std::string config = home + "/.claude";
    std::string support = home + "/.local/share/Tarrow";
    std::string historyFile = support + "/cleanup-history.json";
    // The account's Claude Code temp folder, in the test's folder: never this machine's own.
    std::string tempRoot = ZovazozErar::Paths::real(dir.path()) + "/tmp/claude-" + std::to_string(::getuid());
    std::unique_ptr<Settings> settings = std::make_unique<Settings>(dir / "settings.json");
    std::atomic<double> clock{Instant::now().seconds};
    std::atomic<int> started{0}; // scans and clean-ups that began on a worker
    std::atomic<bool> hold{false};
    std::vector<std::pair<std::string, std::string>> posts;
    bool notifications = true;

    StorageFixture() {
        Files::makeDirectories(config);
        Files::makeDirectories(support);
    }

    StorageModel::Services services() {
        StorageModel::Services out;
        out.now = [this] { return Instant{clock.load()}; };
        out.locations = [this](bool codex) {
            ++started;
            while (hold.load()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            ZovazozErar::Locations roots{.home = home,
                                         .configDir = config,
                                         .appDir = home + "/.config/Claude",
                                         .cliVersions = home + "/.local/share/claude/versions",
                                         .tempRoots = {tempRoot}};
            if (codex) roots.codexHome = home + "/.codex";
            return ZovazozErar::Locations::make(roots);
        };
        out.isDesktopAppRunning = [] { return false; };
        if (notifications)
            out.post = [this](const std::string& title, const std::string& body) { posts.emplace_back(title, body); };
        out.supportDir = support;
        return out;
    }

    // A model whose history has been read (off the GUI thread, as at every start).
    std::unique_ptr<StorageModel> make() {
        auto model = std::make_unique<StorageModel>(*settings, services());
        EXPECT_TRUE(QTest::qWaitFor([&] { return model->isHistoryRead(); }, 60'000));
        return model;
    }

    // Waits until no scan or clean-up runs; each result hops through the event loop.
    static void settle(StorageModel& model) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model.isScanning() && !model.isCleaning(); }, 60'000));
    }
    // Confirms a clean-up as the sheet does: with the fingerprint of the plan the user saw.
    static void confirm(StorageModel& model, const CleanupRequest& request, ZovazozErar::RemovalAction action) {
        const auto seen = model.plan(request);
        model.perform(request, action, seen ? seen->fingerprint() : std::string());
    }
    // Undoes a clean-up and waits until it has run.
    static void undone(StorageModel& model, const ZovazozErar::CleanupRecord& record) {
        model.undo(record);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model.isCleaning(); }, 60'000));
    }
    static void scanned(StorageModel& model) {
        model.scanNow();
        settle(model);
    }

    // A file below the home folder, with its parent folders.
    std::string file(const std::string& relative, std::string_view text = "x") const {
        return dir.write("home/" + relative, text);
    }
    // A file that takes `bytes` on disk without writing them.
    std::string allocated(const std::string& relative, int64_t bytes) const {
        std::string path = file(relative, "");
        int fd = ::open(path.c_str(), O_WRONLY);
        EXPECT_EQ(::posix_fallocate(fd, 0, bytes), 0);
        ::close(fd);
        return path;
    }

    static const ZovazozErar::Item* item(const StorageModel& model, const std::string& id) {
        if (!model.scan()) return nullptr;
        const auto& items = model.scan()->items;
        auto found = std::find_if(items.begin(), items.end(), [&](const auto& each) { return each.id == id; });
        return found == items.end() ? nullptr : &*found;
    }
};
