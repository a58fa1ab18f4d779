/*
 * Tests the settings store: typed and lenient reads of a JSON file, and the way a change takes
 * from memory to disk. A change can be read back at once, while its write waits until changes
 * settle and then happens on another thread. A flush writes what is waiting and tells whether that
 * worked. Holding and clearing decide whether the file may be written at all. Where the number of
 * writes matters, a counting writer is passed in.
 */
#include "Model/Settings.h"

#include "CountedWrites.h"

#include "Platform/Files.h"
#include "TestSupport/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <thread>

namespace {

// A settings file with the given JSON text.
std::string settingsFile(const TempDir& dir, std::string_view text) { return dir.write("Tarrow/settings.json", text); }

} // namespace

TEST(Settings, TypedReadsTakeOnlyTheirOwnType) {
    TempDir dir;
    Settings settings(settingsFile(dir, R"({"b": true, "n": 2.5, "i": 3, "whole": 4.0, "s": "7", "list": ["a", 1, "b"],
                                            "nul": null, "obj": {"x": 1}})"));
    EXPECT_EQ(settings.boolean("b"), true);
    EXPECT_EQ(settings.boolean("n"), std::nullopt);
    EXPECT_EQ(settings.number("n"), 2.5);
    EXPECT_EQ(settings.number("i"), 3.0);
    EXPECT_EQ(settings.number("b"), std::nullopt) << "a Boolean is not a number";
    EXPECT_EQ(settings.number("s"), std::nullopt) << "digits in a string are not a number";
    EXPECT_EQ(settings.integer("i"), 3);
    // A number written as 4.0 has no fraction and passes as an integer; 2.5 is refused, not
    // rounded.
    EXPECT_EQ(settings.integer("whole"), 4);
    EXPECT_EQ(settings.integer("n"), std::nullopt);
    EXPECT_EQ(settings.text("s"), "7");
    EXPECT_EQ(settings.text("i"), std::nullopt);
    // The number in the middle of the list is left out, and the strings around it are kept. A
    // value that is no list gives nothing at all.
    EXPECT_EQ(settings.texts("list"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(settings.texts("s"), std::nullopt);
    EXPECT_EQ(settings.number("nul"), std::nullopt);
    EXPECT_EQ(settings.number("missing"), std::nullopt);
    // A null has no value for a typed read, yet its key counts as present.
    EXPECT_TRUE(settings.has("nul"));
    EXPECT_FALSE(settings.has("missing"));
}

TEST(Settings, LenientFlagRead) {
    struct Case {
        const char* json;
        bool expected;
    };
    // A string holding a number counts by whether it is zero, past spaces, sign and leading zeros:
    // "  +007" is on and "-00" is off. Arrays and objects are off whatever they hold.
    const Case cases[] = {
        {"true", true},     {"false", false},        {"1", true},          {"0", false},
        {"-2", true},       {"0.5", true},           {"\"YES\"", true},    {"\"yes\"", true},
        {"\"true\"", true}, {"\"T\"", true},         {"\"  +007\"", true}, {"\"0\"", false},
        {"\"no\"", false},  {"\"\"", false},         {"\"-00\"", false},   {"null", false},
        {"[1]", false},     {"{\"a\":true}", false},
    };
    TempDir dir;
    for (const auto& c : cases) {
        Settings settings(settingsFile(dir, std::string(R"({"k": )") + c.json + "}"));
        EXPECT_EQ(settings.flag("k"), c.expected) << c.json;
    }
    Settings empty(dir / "none.json");
    EXPECT_FALSE(empty.flag("k"));
}

TEST(Settings, ChangesReplaceTheFileAndSurviveAReread) {
    TempDir dir;
    // Neither folder in this path exists yet, so the first write has to create them.
    std::string file = dir / "config/Tarrow/settings.json";
    {
        Settings settings(file);
        settings.set("refreshSeconds", 0.5);
        settings.set("dockEdge", "left");
        settings.set("codexBeta", true);
        settings.remove("codexBeta");
        settings.remove("never-there");
        EXPECT_TRUE(settings.flush());
        settings.set("dockEdge", "right"); // pending as it goes: written on the way out
    }
    // A second object reads the file afresh, so these checks see what was saved and not what the
    // first one had in memory.
    Settings reread(file);
    EXPECT_EQ(reread.number("refreshSeconds"), 0.5);
    EXPECT_EQ(reread.text("dockEdge"), "right");
    EXPECT_FALSE(reread.has("codexBeta"));
    auto info = Files::info(file);
    ASSERT_TRUE(info);
    // The file is readable and writable by its owner alone. The mask leaves only the permission
    // bits to compare.
    EXPECT_EQ(info->mode & 0777, 0600u);
    EXPECT_EQ(Settings::standardFile("/home/me"), "/home/me/.config/Tarrow/settings.json");
}

TEST(Settings, DamagedFileReadsAsEmptyAndIsReplacedAtTheFirstChange) {
    // The texts cover an object cut short, valid JSON that is no object, an empty file, and deep
    // nesting that is never fully closed.
    for (std::string_view text : {"{\"a\": 1", "[1, 2]", "\"text\"", "",
                                  "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
                                  "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]"}) {
        TempDir dir;
        std::string file = settingsFile(dir, text);
        Settings settings(file);
        EXPECT_FALSE(settings.has("a")) << text;
        settings.set("b", 2);
        EXPECT_TRUE(settings.flush());
        Settings reread(file);
        EXPECT_EQ(reread.integer("b"), 2) << text;
    }
}

TEST(Settings, UnwritableFolderKeepsTheValueForThisRun) {
    TempDir dir;
    // A plain file in the folder's place makes the write fail for every user, even root, whom
    // permission bits would not stop.
    std::string blocker = dir.write("blocker", "a file where the folder should be");
    Settings settings(blocker + "/Tarrow/settings.json");
    settings.set("isPaused", true);
    EXPECT_FALSE(settings.flush());
    EXPECT_EQ(settings.boolean("isPaused"), true);
}

TEST(Settings, ClearForgetsEverySettingAndDeletesTheFileAndItsEmptyFolder) {
    TempDir dir;
    std::string file = dir / "config/Tarrow/settings.json";
    Settings settings(file);
    settings.set("isPaused", true);
    ASSERT_TRUE(settings.flush());
    EXPECT_TRUE(settings.clear());
    EXPECT_FALSE(settings.has("isPaused"));
    EXPECT_FALSE(Files::exists(dir / "config/Tarrow"));
    EXPECT_TRUE(settings.clear()) << "nothing left to delete";

    // A folder holding something else stays.
    settings.set("isPaused", false);
    // The clear above deleted the folder, so this flush has to create it again before the other
    // file is added.
    ASSERT_TRUE(settings.flush());
    dir.write("config/Tarrow/other", "kept");
    EXPECT_TRUE(settings.clear());
    EXPECT_FALSE(Files::exists(file));
    EXPECT_TRUE(Files::exists(dir / "config/Tarrow/other"));
}

TEST(Settings, HeldWritesLeaveTheFileToItsDeletionUntilCleared) {
    TempDir dir;
    std::string file = dir / "config/Tarrow/settings.json";
    Settings settings(file);
    settings.set("isPaused", true);
    ASSERT_TRUE(settings.flush());
    settings.set("refreshSeconds", 5); // still waiting to be written when the hold comes
    settings.holdWrites();
    Files::removeAll(file); // as the uninstall does, on its own thread
    settings.set("isPaused", false);
    // Held writes don't count as a failure: the flush reports success though nothing reaches the
    // disk, unlike the flush into an unwritable folder.
    EXPECT_TRUE(settings.flush());
    EXPECT_EQ(settings.boolean("isPaused"), false) << "kept for this run";
    EXPECT_FALSE(Files::exists(file)) << "a change while held doesn't bring the file back";

    // After a clear (an uninstall that failed part-way) changes are saved again.
    EXPECT_TRUE(settings.clear());
    // The clear ended the hold, so this change reaches the disk. The checks after it build new
    // objects to read the file itself.
    settings.set("isPaused", true);
    ASSERT_TRUE(settings.flush());
    EXPECT_EQ(Settings(file).boolean("isPaused"), true);
    EXPECT_FALSE(Settings(file).has("refreshSeconds")) << "what the hold kept back went with the clear";
    // After clearing for good (the app quits) they never are.
    settings.holdWrites();
    EXPECT_TRUE(settings.clearForGood());
    EXPECT_FALSE(Files::exists(file));
    // The change is still accepted and the flush still succeeds, but unlike after a plain clear
    // the file does not come back.
    settings.set("isPaused", false);
    EXPECT_TRUE(settings.flush());
    EXPECT_FALSE(Files::exists(file));
}

TEST(Settings, ABurstOfChangesIsWrittenOnceItSettlesAndNeverOnTheCallersThread) {
    struct Case {
        const char* what;
        std::function<void(Settings&)> changes;
        size_t writes;                         // after the burst has settled
        std::optional<nlohmann::json> written; // the text of the one write
    };
    const Case cases[] = {
        {"a slider's drag: the last value wins",
         [](Settings& s) {
             // Thirty-six changes in a row, ending at 35 / 100.0, which is the same double as the
             // 0.35 expected below. The setting already in the file must be in that write too, as
             // the whole file is replaced.
             for (int step = 0; step <= 35; ++step) s.set("dockPosition", step / 100.0);
         },
         1, nlohmann::json{{"dockPosition", 0.35}, {"isPaused", true}}},
        {"a value set to what it is",
         [](Settings& s) {
             // The file already says true, and the removed key was never there, so nothing differs
             // from what is saved and no write is due.
             for (int step = 0; step < 36; ++step) s.set("isPaused", true);
             s.remove("never-there");
         },
         0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        CountedWrites counted;
        Settings settings(settingsFile(dir, R"({"isPaused": true})"), Settings::Saving::toFile, counted.writer());
        c.changes(settings);
        // Waiting before the flush shows that the write came by itself. The case without a write
        // has nothing to wait for.
        if (c.writes > 0) {
            ASSERT_TRUE(counted.waitForOne()) << "written once the changes settled, unasked";
        }
        EXPECT_TRUE(settings.flush());
        // Counted after the flush, so a write still waiting would have been made by now and would
        // show as one too many.
        ASSERT_EQ(counted.count(), c.writes);
        if (c.written) {
            EXPECT_EQ(nlohmann::json::parse(counted.writes[0].text), *c.written);
            EXPECT_NE(counted.writes[0].thread, std::this_thread::get_id());
        }
    }
}

TEST(Settings, FlushWritesAtOnceWhatWaitsAndNothingTwice) {
    TempDir dir;
    CountedWrites counted;
    // Changes that would wait an hour to settle.
    Settings settings(dir / "settings.json", Settings::Saving::toFile, counted.writer(), std::chrono::hours(1));
    settings.set("dockPosition", 0.4);
    settings.set("dockPosition", 0.5);
    // With an hour to settle, only a flush can cause a write here, and both changes then go out in
    // a single one.
    EXPECT_EQ(counted.count(), 0u);
    EXPECT_TRUE(settings.flush());
    EXPECT_EQ(counted.count(), 1u);
    EXPECT_TRUE(settings.flush());
    EXPECT_EQ(counted.count(), 1u) << "nothing changed since";
    {
        // The inner scope destroys the demo settings before the last count, so a write on the way
        // out would be caught as well.
        Settings demo(dir / "demo.json", Settings::Saving::thisRunOnly, counted.writer());
        demo.set("isPaused", true);
        EXPECT_TRUE(demo.flush());
    }
    EXPECT_EQ(counted.count(), 1u) << "the demo writes nothing";
}
