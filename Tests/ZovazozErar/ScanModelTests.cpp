/*
 * Checks the data model of a scan in memory, without touching the disk. Small builders make items,
 * files and projects, which are then sorted into kinds, written to JSON and read back, filtered by
 * assistant, or summed by level. Reading is strict: a missing required key or an unknown enum name
 * makes fromJson() give nothing, while an optional field may be absent or null.
 */
#include "ZovazozErar/ScanModel.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace ZovazozErar;

namespace {

// Goes through Item::make, so an item with a level that cannot be removed comes out without the
// path given here. The path is derived from the id, which keeps items with different ids distinct.
Item item(std::string id, Level level, int64_t bytes, Group group = Group::code,
          std::optional<std::string> project = {}) {
    return Item::make({.id = id,
                       .category = Category::temp,
                       .group = group,
                       .level = level,
                       .title = "T",
                       .why = "W",
                       .paths = {"/r/" + id},
                       .bytes = bytes,
                       .files = 1,
                       .project = project});
}

// The source is the same for each entry because the group key checks expect that text after the
// separator.
FileEntry file(std::string path, bool codex, std::optional<std::string> project = {}) {
    return {.path = path,
            .name = "n",
            .kind = FileKind::image,
            .bytes = 3,
            .modified = Instant{10},
            .level = Level::review,
            .source = "Session temp folders",
            .project = project,
            .isCodex = codex};
}

Project project(std::string folder, std::string name) { return {.folder = folder, .name = name}; }

} // namespace

TEST(StorageModel, FileKindsByExtension) {
    struct Case {
        const char* path;
        FileKind kind;
    };
    // The text after the last dot decides, in either case, so "a.tar.gz" is judged by "gz" alone.
    // Only the last path component counts: the dot in "/dir.png/file" belongs to a folder, and the
    // file itself has no extension.
    for (auto [path, kind] : std::initializer_list<Case>{{"/a/Shot.PNG", FileKind::image},
                                                         {"x.jpeg", FileKind::image},
                                                         {"notes.MD", FileKind::document},
                                                         {"clip.mts", FileKind::document},
                                                         {"a.tar.gz", FileKind::other},
                                                         {"/src/Makefile", FileKind::other},
                                                         {"doc.pdf", FileKind::pdf},
                                                         {"v.webm", FileKind::video},
                                                         {"/dir.png/file", FileKind::other}})
        EXPECT_EQ(fileKindOf(path), kind) << path;
}

TEST(StorageModel, RawValuesMatchExactly) {
    // Names must match to the letter. "Safe" with a capital gives no value rather than a near
    // match or a default.
    EXPECT_EQ(StoredJson::enumNamed<Level>("Safe"), std::nullopt);
    EXPECT_EQ(StoredJson::enumNamed<Level>("inUse"), Level::inUse);
    EXPECT_EQ(StoredJson::enumNamed<Category>("codexSetup"), Category::codexSetup);
    EXPECT_TRUE(isCodex(Category::codexOldHistories));
    EXPECT_FALSE(isCodex(Category::appData));
    EXPECT_TRUE(isRemovable(Level::review));
    EXPECT_FALSE(isRemovable(Level::keep));
    // Pins the last entry of the name table, so a group added after codex or a changed order shows
    // up here.
    EXPECT_EQ(StoredJson::EnumNames<Group>::names.back().first, Group::codex);
}

// An item marked keep or inUse carries no paths, so code that removes an item's paths finds
// nothing to remove. The same fields with the level review keep both.
TEST(StorageModel, ItemsThatCannotBeRemovedHoldNoPaths) {
    Item fields{.id = "x", .level = Level::keep, .paths = {"/a", "/b"}};
    EXPECT_TRUE(Item::make(fields).paths.empty());
    fields.level = Level::inUse;
    EXPECT_TRUE(Item::make(fields).paths.empty());
    fields.level = Level::review;
    EXPECT_EQ(Item::make(fields).paths.size(), 2u);
}

TEST(StorageModel, GroupKeyNamesProjectOrAssistant) {
    // A project name takes the first place when there is one; otherwise the assistant's name
    // stands there, chosen by isCodex. The escape is a middle dot.
    EXPECT_EQ(file("/p", false, "web").groupKey(), "web \u00b7 Session temp folders");
    EXPECT_EQ(file("/p", true).groupKey(), "Codex \u00b7 Session temp folders");
    EXPECT_EQ(file("/p", false).groupKey(), "Claude Code \u00b7 Session temp folders");
    // The space is percent-encoded while the slashes stay, as they separate the parts of the path.
    EXPECT_EQ(file("/a b/c", false).url(), "file:///a%20b/c");
}

TEST(StorageModel, ItemJsonRoundTripsAndRejectsMissingKeys) {
    Item original = item("temp:1", Level::safe, 42);
    // Set so that there is a key to erase further down. The project stays unset, to show the other
    // side of an optional field.
    original.modified = Instant{1000};
    auto text = [&] {
        StoredJson::Writer w;
        original.write(w);
        return w.take();
    }();
    auto back = Item::fromJson(nlohmann::json::parse(text));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, original);

    auto object = nlohmann::json::parse(text);
    object.erase("modified");
    auto withoutOptional = Item::fromJson(object);
    ASSERT_TRUE(withoutOptional);
    EXPECT_FALSE(withoutOptional->modified);
    EXPECT_FALSE(withoutOptional->project);
    // An unset optional field is left out of the text altogether, not written as null.
    EXPECT_EQ(text.find("\"project\""), std::string::npos);

    // This object already lacks "modified", which was just shown to be harmless, so the failure
    // comes from "why" alone.
    object.erase("why");
    EXPECT_FALSE(Item::fromJson(object));
    auto badLevel = nlohmann::json::parse(text);
    // One enum name that does not match rejects the whole item instead of falling back to some
    // level.
    badLevel["level"] = "Safe";
    EXPECT_FALSE(Item::fromJson(badLevel));
    auto nullProject = nlohmann::json::parse(text);
    // Null is read like an absent key, although the writer does not produce it.
    nullProject["project"] = nullptr;
    EXPECT_TRUE(Item::fromJson(nullProject));
}

TEST(StorageModel, ScanJsonRoundTrips) {
    // Optional and flag fields get values other than their empty state, so a field lost on the way
    // through JSON would be noticed.
    Scan scan{.date = Instant{5000},
              .duration = 1.5,
              .items = {item("a", Level::safe, 10, Group::code, "web")},
              .files = {file("/f.png", false)},
              .projects = {project("-web", "web")},
              .totalBytes = 10,
              .freeBytes = 99,
              .roots = {"/home/u/.claude"},
              .isPartial = true};
    auto back = Scan::fromJson(nlohmann::json::parse(scan.json()));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->items, scan.items);
    EXPECT_EQ(back->files, scan.files);
    EXPECT_EQ(back->projects, scan.projects);
    EXPECT_EQ(back->freeBytes, 99);
    EXPECT_EQ(back->date, scan.date);
    EXPECT_TRUE(back->isPartial);

    auto object = nlohmann::json::parse(scan.json());
    // One bad file entry fails the whole scan; it is not skipped.
    object["files"][0].erase("isCodex");
    EXPECT_FALSE(Scan::fromJson(object)) << "isCodex is required although builders default it";
}

TEST(StorageModel, OnlyKeepsOneAssistantsShare) {
    Scan scan{
        .items = {item("a", Level::safe, 10, Group::code, "web"), item("c", Level::review, 5, Group::codex, "api")},
        .files = {file("/1", false), file("/2", true)},
        .projects = {project("-web", "web"), project("codex-tools", "tools"), project("codex:api", "api")},
        .totalBytes = 15};
    // Without a choice of assistant the scan comes back whole.
    Scan all = scan.only(std::nullopt);
    EXPECT_EQ(all.items, scan.items);
    EXPECT_EQ(all.projects, scan.projects);

    Scan claude = scan.only(false);
    ASSERT_EQ(claude.items.size(), 1u);
    // The total is summed again from the kept items: 10 of the 15 bytes belong to Claude Code.
    EXPECT_EQ(claude.totalBytes, 10);
    // No item names the project "tools", yet it stays, so on this side the folder's prefix decides
    // and not whether an item uses it.
    ASSERT_EQ(claude.projects.size(), 2u) << "codex-tools does not begin with \"codex:\"";
    EXPECT_EQ(claude.files.front().path, "/1");

    Scan codex = scan.only(true);
    EXPECT_EQ(codex.totalBytes, 5);
    ASSERT_EQ(codex.projects.size(), 1u);
    EXPECT_EQ(codex.projects[0].folder, "codex:api");

    // A Claude Code project named like a kept Codex item's project is kept too.
    scan.projects.push_back(project("-api", "api"));
    // The two are "codex:api" and "-api"; the second has no Codex prefix and is kept only because
    // the kept item's project is called "api".
    EXPECT_EQ(scan.only(true).projects.size(), 2u);

    Scan noCodex = scan;
    // Removes the only Codex item but leaves its file and projects in place.
    noCodex.items.pop_back();
    Scan empty = noCodex.only(true);
    EXPECT_TRUE(empty.items.empty());
    // Even "codex:api" goes, so on the Codex side a project needs a kept item that names it. Files
    // are filtered by their own flag, which is why one remains while the total is 0.
    EXPECT_TRUE(empty.projects.empty());
    EXPECT_EQ(empty.files.size(), 1u);
    EXPECT_EQ(empty.totalBytes, 0);
}

TEST(StorageModel, TotalsPerLevelPresentOnly) {
    Scan scan{.items = {item("a", Level::safe, 10), item("b", Level::safe, 5), item("c", Level::keep, 7)}};
    // Safe adds up to 10 + 5 = 15. The whole map is compared, so an entry of 0 for a level without
    // items, such as review, would fail the test.
    std::map<Level, int64_t> expected{{Level::safe, 15}, {Level::keep, 7}};
    EXPECT_EQ(scan.totals(), expected);
    EXPECT_TRUE(Scan{}.totals().empty());
}
