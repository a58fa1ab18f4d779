/*
 * Covers how a selection in a Scan becomes a RemovalPlan, and how a finished clean-up is stored as
 * a CleanupRecord. Building a plan filters the chosen items and files by level, confines their
 * paths to the scan's roots and reduces nested paths to the outermost ones; the protected places
 * are tested on their own. The fingerprint tests check that a plan built from a changed scan can
 * be told from the earlier one. The record tests go through JSON and back, including file names
 * that are not valid UTF-8.
 */
#include "ZovazozErar/CleanupRecord.h"
#include "ZovazozErar/RemovalPlan.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace ZovazozErar;
using Paths_ = std::vector<std::string>;

namespace {

// The category stays at its default, since these tests depend only on level, paths and bytes.
Item item(std::string id, Level level, std::vector<std::string> paths, int64_t bytes) {
    return Item::make({.id = id, .level = level, .title = "T " + id, .paths = paths, .bytes = bytes});
}

FileEntry file(std::string path, Level level, int64_t bytes) {
    return {.path = path, .name = "f", .bytes = bytes, .level = level};
}

} // namespace

TEST(RemovalPlanPaths, Outermost) {
    EXPECT_EQ(RemovalPlan::outermost({"/a/b", "/a", "/a/b/c", "/d", "/a"}), (Paths_{"/a", "/d"}));
    // Nesting is decided at a slash, not by shared letters: /a/bc is beside /a/b, not inside it.
    EXPECT_EQ(RemovalPlan::outermost({"/a/b", "/a/bc"}), (Paths_{"/a/b", "/a/bc"}));
    EXPECT_EQ(RemovalPlan::outermost({"/", "/x"}), (Paths_{"/", "/x"}));
    // Duplicates are dropped, but "/a/" with its closing slash does not act as the parent of /a/x.
    // The order of the input is kept.
    EXPECT_EQ(RemovalPlan::outermost({"/a/x", "/a/x", "/a/"}), (Paths_{"/a/x", "/a/"}));
    EXPECT_TRUE(RemovalPlan::outermost({}).empty());
}

TEST(RemovalPlanPaths, ProtectedPlaces) {
    const std::string config = "/u/.claude";
    struct Case {
        const char* path;
        bool isProtected;
    };
    // The container folders themselves are protected, while a single project's history folder or
    // transcript is not. Memory is protected with everything below it, and Claude.MD matches in
    // any folder and without regard to case. The skillset entry shows that skills is matched as a
    // whole name.
    for (auto [path, expected] : std::initializer_list<Case>{{"/u/.claude/settings.json", true},
                                                             {"/u/.claude/skills/x/SKILL.md", true},
                                                             {"/u/.claude/projects", true},
                                                             {"/u/.claude/projects/-a/memory", true},
                                                             {"/u/.claude/projects/-a/memory/notes.md", true},
                                                             {"/w/repo/Claude.MD", true},
                                                             {"/u/.claude", true},
                                                             {"/u/.claude/history.jsonl", true},
                                                             {"/u/.claude/projects/-a", false},
                                                             {"/u/.claude/projects/-a/s.jsonl", false},
                                                             {"/u/.claude/skillset", false},
                                                             {"/u/.claude/debug", false},
                                                             {"/w/memory.md", false}})
        EXPECT_EQ(RemovalPlan::isProtected(path, config), expected) << path;

    std::optional<std::string> codex = "/u/.codex";
    // Inside the Codex folder the rule is reversed: a path is protected unless it lies below a
    // known removable folder such as sessions or cache. So sessions itself and the similarly named
    // sessionsx stay protected, and paths outside the folder are unaffected.
    for (auto [path, expected] : std::initializer_list<Case>{{"/u/.codex/config.toml", true},
                                                             {"/u/.codex/sessions", true},
                                                             {"/u/.codex", true},
                                                             {"/u/.codex/sessions/2025/01/02/r.jsonl", false},
                                                             {"/u/.codex/cache/x", false},
                                                             {"/v/other", false},
                                                             {"/u/.codex/sessionsx/y", true}})
        EXPECT_EQ(RemovalPlan::isProtected(path, config, codex), expected) << path;
    // Without a Codex folder the same path is just an ordinary one.
    EXPECT_FALSE(RemovalPlan::isProtected("/u/.codex/config.toml", config, std::nullopt));
}

TEST(RemovalPlanBuild, LevelsDecideWhatIsTakenAndSkipped) {
    Scan scan{.items = {item("keep", Level::keep, {}, 7), item("safe", Level::safe, {"/r/a"}, 10),
                        item("inner", Level::review, {"/r/a/b"}, 4), item("root", Level::safe, {"/r"}, 1)},
              .files = {file("/r/a/x.png", Level::safe, 3), file("/r/open.png", Level::inUse, 5),
                        file("/r/other.png", Level::review, 2), file("/elsewhere/y.png", Level::safe, 1)},
              .roots = {"/r"}};
    // Two items pass, safe (10) and inner (4), and one file, /elsewhere/y.png (1), which gives 15
    // bytes and a count of 3. The file x.png lies inside /r/a, so it is neither counted nor
    // reported as skipped.
    RemovalPlan plan =
        RemovalPlan::make(scan, {"keep", "safe", "inner"}, {"/r/a/x.png", "/r/open.png", "/elsewhere/y.png"}, false);
    EXPECT_EQ(plan.items.size(), 2u);
    EXPECT_EQ(plan.skipped, 2) << "the kept item and the open file";
    ASSERT_EQ(plan.files.size(), 1u) << "the file inside a chosen item is dropped silently";
    // /r/a/b is covered by /r/a, so a single path is left. Dropping a path here does not change
    // the bytes or the count.
    EXPECT_EQ(plan.paths, (Paths_{"/r/a"})) << "a path outside every root is dropped";
    EXPECT_EQ(plan.bytes, 15);
    EXPECT_EQ(plan.count(), 3);
    EXPECT_TRUE(plan.openFiles.empty());

    // The last argument admits files that are in use. Such a file appears in files and again in
    // openFiles, so a caller can tell it apart.
    RemovalPlan open = RemovalPlan::make(scan, {}, {"/r/open.png"}, true);
    EXPECT_EQ(open.files.size(), 1u);
    EXPECT_EQ(open.openFiles.size(), 1u);
    EXPECT_EQ(open.bytes, 5);

    RemovalPlan rootItem = RemovalPlan::make(scan, {"root"}, {}, false);
    EXPECT_TRUE(rootItem.paths.empty()) << "a root itself is never removed";
    EXPECT_EQ(rootItem.bytes, 1);
    // Allowing open files selects nothing by itself; only files named in the call are taken.
    EXPECT_TRUE(RemovalPlan::make(scan, {}, {}, true).files.empty());
}

TEST(RemovalPlanBuild, EmptyOrSlashRootConfinesNothing) {
    // Taken as plain prefixes, these roots would contain every absolute path, /etc/passwd
    // included. They must permit nothing instead.
    for (const char* root : {"", "/", "//"}) {
        Scan scan{.items = {item("a", Level::safe, {"/etc/passwd", "/home/u/x"}, 1)}, .roots = {root}};
        EXPECT_TRUE(RemovalPlan::make(scan, {"a"}, {}, false).paths.empty()) << "root \"" << root << "\"";
    }
}

TEST(CleanupRecordJson, RoundTripUnknownKeysAndRequiredMoved) {
    CleanupRecord record{.id = CleanupRecord::newId(),
                         .date = Instant{1'800'000'000},
                         .action = RemovalAction::permanent,
                         .items = 3,
                         .bytes = 100,
                         .failed = 1,
                         .skipped = 2,
                         .titles = {"a", "b"},
                         .moved = {{"/r/a", "/t/files/a"}},
                         .restored = false,
                         .codexItems = std::nullopt};
    std::string text = record.json();
    // An unset optional is left out of the JSON altogether, not written as null.
    EXPECT_EQ(text.find("codexItems"), std::string::npos);
    EXPECT_NE(text.find("\"date\":\"20"), std::string::npos) << "ISO 8601 text";
    EXPECT_EQ(record.id.size(), 36u);
    // In the 36-character UUID form, index 14 follows 8 + 1 + 4 + 1 characters and holds the
    // version digit, here 4 for a random UUID.
    EXPECT_EQ(record.id[14], '4');
    auto back = CleanupRecord::fromJson(nlohmann::json::parse(text));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, record);

    auto object = nlohmann::json::parse(text);
    // Unknown keys are ignored, so a record with additional fields still loads.
    object["somethingNew"] = 1;
    object["codexItems"] = 2;
    auto extended = CleanupRecord::fromJson(object);
    ASSERT_TRUE(extended);
    EXPECT_EQ(extended->codexItems, 2);
    // One moved entry without its trash path makes the whole record unreadable, rather than
    // loading with an entry that could not be put back.
    object["moved"][0].erase("inTrash");
    EXPECT_FALSE(CleanupRecord::fromJson(object));
    EXPECT_FALSE(CleanupRecord::Moved::fromJson(nlohmann::json::parse(R"({"original":"/a"})")));
}

TEST(CleanupRecordJson, NamesThatAreNotUtf8KeepTheirBytesAndOldRecordsStillLoad) {
    struct Case {
        std::string original;
        std::string inTrash;
    };
    // The second name has bytes that never occur in UTF-8, the third a lead byte without its
    // continuation. The literal %41 must survive as three characters and not be decoded to "A".
    for (const auto& [original, inTrash] : {
             Case{"/r/plain name ü", "/t/files/plain name ü"},
             Case{"/r/bad\xff\xfe.txt", "/t/files/bad\xff\xfe.txt"},
             Case{"/r/\xc3(%41 latin-1 \xe9", "/t/files/\xc3(%41 latin-1 \xe9.2"},
         }) {
        CleanupRecord record{
            .id = CleanupRecord::newId(), .date = Instant{1'800'000'000}, .moved = {{original, inTrash}}};
        auto object = nlohmann::json::parse(record.json()); // the text is valid JSON, so valid UTF-8
        auto back = CleanupRecord::fromJson(object);
        ASSERT_TRUE(back) << original;
        EXPECT_EQ(back->moved, record.moved) << "byte for byte: " << original;
        const auto& moved = object["moved"][0];
        // The readable field has the invalid bytes replaced, so the exact name that came back
        // above cannot have been taken from this field alone.
        EXPECT_EQ(moved["original"].get<std::string>().find('\xff'), std::string::npos) << "shown lossy";
    }

    // A record written before the exact bytes were kept: U+FFFD stays what it was.
    auto old = nlohmann::json::parse(
        R"({"id":"A","date":"2027-01-15T08:00:00Z","action":"trash","items":1,"bytes":1,"failed":0,"skipped":0,)"
        R"("titles":["x"],"moved":[{"original":"/r/a\ufffd%41","inTrash":"/t/files/a\ufffd%41"}],"restored":false})");
    // In such a record the replacement character and %41 are the literal name. Nothing may be
    // decoded, so both come back as written, with U+FFFD as its three UTF-8 bytes.
    auto loaded = CleanupRecord::fromJson(old);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->moved, (std::vector<CleanupRecord::Moved>{{"/r/a\xEF\xBF\xBD%41", "/t/files/a\xEF\xBF\xBD%41"}}));
}

TEST(RemovalPlanFingerprint, ChangesWithEveryPathAndSize) {
    Scan scan;
    scan.roots = {"/r"};
    scan.items = {item("a", Level::safe, {"/r/a"}, 10), item("b", Level::review, {"/r/b", "/r/c"}, 20)};
    scan.files = {file("/r/f.png", Level::safe, 5)};
    // Every call makes the same choice, so a difference can only come from the scan. Open files
    // are admitted so that the inUse variant keeps its file in the plan and differs by level, not
    // by a missing file.
    const auto fingerprint = [](const Scan& s) {
        return RemovalPlan::make(s, {"a", "b"}, {"/r/f.png"}, true).fingerprint();
    };
    const std::string base = fingerprint(scan);
    // The same scan must give the same fingerprint twice, or the comparisons below would prove
    // nothing.
    EXPECT_EQ(fingerprint(scan), base);

    Scan bigger = scan;
    bigger.items[0].bytes = 11;
    Scan morePaths = scan;
    morePaths.items[1].paths.push_back("/r/d");
    Scan otherFile = scan;
    otherFile.files[0].bytes = 6;
    Scan inUse = scan;
    inUse.files[0].level = Level::inUse; // now an open session's file
    // A path that could pass for two when texts are simply run together.
    Scan joined = scan;
    // Run together, "/r/b" and "/r/c" give exactly this text, and the bytes are unchanged, so the
    // fingerprint has to mark where one path ends.
    joined.items[1].paths = {"/r/b/r/c"};
    for (const Scan* changed : {&bigger, &morePaths, &otherFile, &inUse, &joined})
        EXPECT_NE(fingerprint(*changed), base);
}
