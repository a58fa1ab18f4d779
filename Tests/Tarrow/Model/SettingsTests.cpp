#include "Model/Settings.h"

#include "Platform/Files.h"
#include "TestSupport/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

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
    EXPECT_EQ(settings.integer("whole"), 4);
    EXPECT_EQ(settings.integer("n"), std::nullopt);
    EXPECT_EQ(settings.text("s"), "7");
    EXPECT_EQ(settings.text("i"), std::nullopt);
    EXPECT_EQ(settings.texts("list"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(settings.texts("s"), std::nullopt);
    EXPECT_EQ(settings.number("nul"), std::nullopt);
    EXPECT_EQ(settings.number("missing"), std::nullopt);
    EXPECT_TRUE(settings.has("nul"));
    EXPECT_FALSE(settings.has("missing"));
}

TEST(Settings, LenientFlagRead) {
    struct Case {
        const char* json;
        bool expected;
    };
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
    std::string file = dir / "config/Tarrow/settings.json";
    {
        Settings settings(file);
        EXPECT_TRUE(settings.set("refreshSeconds", 0.5));
        EXPECT_TRUE(settings.set("dockEdge", "left"));
        EXPECT_TRUE(settings.set("codexBeta", true));
        EXPECT_TRUE(settings.remove("codexBeta"));
        EXPECT_TRUE(settings.remove("never-there"));
    }
    Settings reread(file);
    EXPECT_EQ(reread.number("refreshSeconds"), 0.5);
    EXPECT_EQ(reread.text("dockEdge"), "left");
    EXPECT_FALSE(reread.has("codexBeta"));
    auto info = Files::info(file);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->mode & 0777, 0600u);
    EXPECT_EQ(Settings::standardFile("/home/me"), "/home/me/.config/Tarrow/settings.json");
}

TEST(Settings, DamagedFileReadsAsEmptyAndIsReplacedAtTheFirstChange) {
    for (std::string_view text : {"{\"a\": 1", "[1, 2]", "\"text\"", "",
                                  "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
                                  "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]"}) {
        TempDir dir;
        std::string file = settingsFile(dir, text);
        Settings settings(file);
        EXPECT_FALSE(settings.has("a")) << text;
        EXPECT_TRUE(settings.set("b", 2));
        Settings reread(file);
        EXPECT_EQ(reread.integer("b"), 2) << text;
    }
}

TEST(Settings, UnwritableFolderKeepsTheValueForThisRun) {
    TempDir dir;
    std::string blocker = dir.write("blocker", "a file where the folder should be");
    Settings settings(blocker + "/Tarrow/settings.json");
    EXPECT_FALSE(settings.set("isPaused", true));
    EXPECT_EQ(settings.boolean("isPaused"), true);
}

TEST(Settings, ClearForgetsEverySettingAndDeletesTheFileAndItsEmptyFolder) {
    TempDir dir;
    std::string file = dir / "config/Tarrow/settings.json";
    Settings settings(file);
    ASSERT_TRUE(settings.set("isPaused", true));
    EXPECT_TRUE(settings.clear());
    EXPECT_FALSE(settings.has("isPaused"));
    EXPECT_FALSE(Files::exists(dir / "config/Tarrow"));
    EXPECT_TRUE(settings.clear()) << "nothing left to delete";

    // A folder holding something else stays.
    ASSERT_TRUE(settings.set("isPaused", false));
    dir.write("config/Tarrow/other", "kept");
    EXPECT_TRUE(settings.clear());
    EXPECT_FALSE(Files::exists(file));
    EXPECT_TRUE(Files::exists(dir / "config/Tarrow/other"));
}

TEST(Settings, HeldWritesLeaveTheFileToItsDeletionUntilCleared) {
    TempDir dir;
    std::string file = dir / "config/Tarrow/settings.json";
    Settings settings(file);
    ASSERT_TRUE(settings.set("isPaused", true));
    settings.holdWrites();
    Files::removeAll(file); // as the uninstall does, on its own thread
    EXPECT_TRUE(settings.set("isPaused", false));
    EXPECT_EQ(settings.boolean("isPaused"), false) << "kept for this run";
    EXPECT_FALSE(Files::exists(file)) << "a change while held doesn't bring the file back";

    // After a clear (an uninstall that failed part-way) changes are saved again.
    EXPECT_TRUE(settings.clear());
    ASSERT_TRUE(settings.set("isPaused", true));
    EXPECT_EQ(Settings(file).boolean("isPaused"), true);
    // After clearing for good (the app quits) they never are.
    settings.holdWrites();
    EXPECT_TRUE(settings.clearForGood());
    EXPECT_FALSE(Files::exists(file));
    settings.set("isPaused", false);
    EXPECT_FALSE(Files::exists(file));
}
