// The Docker volume browser's rules, without widgets: the four orders with their ties at a
// fixed now, the tiles, the trimming of the ticks, the confirmation's texts and plurals, the
// rows' texts, and the three display states.

#include "Screens/Environments/VolumesViewModel.h"

#include <gtest/gtest.h>

namespace {

// A fixed time in seconds; the ages below are written as offsets from it, such as `now - 60` for a
// minute ago.
const Instant now{1'800'000'000};
// Fixed so that the sort by name, the dates and the number formats do not follow the settings of
// the machine running the tests.
const QLocale english(QLocale::English, QLocale::UnitedStates);

using User = ContainerVolume::User;

// With the defaults it has an unknown size and no users. The provider is left at its default,
// which the ids below show as "Docker".
ContainerVolume volume(std::string name, std::optional<int64_t> size = std::nullopt, std::vector<User> users = {}) {
    ContainerVolume v;
    v.name = std::move(name);
    v.size = size;
    v.users = std::move(users);
    return v;
}

User user(std::string name, bool running, std::optional<Instant> started = std::nullopt) {
    User u;
    // Must come before the name is moved from, or the id would be built from an emptied string.
    u.id = name + "-id";
    u.name = std::move(name);
    u.isRunning = running;
    u.started = started;
    return u;
}

// Stands for a listing that worked, without a note. Passing false for `usersKnown` stands for one
// where the volumes are known but the containers using them are not.
Volumes::Scan scan(std::vector<ContainerVolume> volumes, bool usersKnown = true) {
    Volumes::Scan s;
    s.volumes = std::move(volumes);
    s.listed = true;
    s.usersKnown = usersKnown;
    s.date = now;
    return s;
}

std::vector<std::string> names(const std::vector<ContainerVolume>& volumes) {
    std::vector<std::string> out;
    for (const auto& v : volumes) out.push_back(v.name);
    return out;
}

// Only the pointer is kept, so the scan must outlive the inputs; null means that no scan has
// arrived yet. The zone is UTC so that dates read the same everywhere.
VolumesViewModel::Inputs inputs(const Volumes::Scan* s, VolumesState state = {}) {
    VolumesViewModel::Inputs in;
    in.scan = s;
    in.state = std::move(state);
    in.locale = english;
    in.zone = QTimeZone::utc();
    return in;
}

TEST(VolumeSort, TitlesAndRawValues) {
    QStringList titles;
    for (VolumeSort sort : VolumeSorts::all()) titles << VolumeSorts::title(sort);
    EXPECT_EQ(titles, (QStringList{"Size", "Last used", "Created", "Name"}));
    // Raw values are matched exactly, including case, and are not the titles: "lastUsed" is
    // accepted, while "lastused" and the title "Size" give nothing.
    EXPECT_EQ(VolumeSorts::fromRaw("lastUsed"), VolumeSort::lastUsed);
    EXPECT_EQ(VolumeSorts::fromRaw("lastused"), std::nullopt);
    EXPECT_EQ(VolumeSorts::fromRaw("Size"), std::nullopt);
}

TEST(VolumesPage, EachOrderWithItsTies) {
    // Size: unknown last, ties by Docker's name in code point order.
    const std::vector<ContainerVolume> bySize{volume("d"), volume("b", 2'000'000'000), volume("c", 0),
                                              volume("a", 2'000'000'000), volume("B", std::nullopt)};
    // a and b tie at 2 GB and go by name. c has a known size of 0 and so still precedes the
    // unknown ones, where "B" comes before "d" because capitals have lower code points.
    EXPECT_EQ(names(VolumesPage::sorted(bySize, VolumeSort::size, now, english)),
              (std::vector<std::string>{"a", "b", "c", "B", "d"}));

    // Last used: in use first (in scan order), unknown last, ties in scan order.
    ContainerVolume running1 = volume("run1", 1, {user("x", true)});
    ContainerVolume old = volume("old", 1, {user("y", false, now - 3600)});
    ContainerVolume recent = volume("recent", 1, {user("z", false, now - 60)});
    ContainerVolume seen = volume("seen", 1);
    // This volume has no users, so the remembered time is all there is. It ties with "recent",
    // whose time comes from its container's start, and both stay in the order they were passed in.
    seen.lastSeenInUse = now - 60;
    ContainerVolume never = volume("never", 1);
    ContainerVolume running2 = volume("run2", 1, {user("w", true)});
    EXPECT_EQ(
        names(VolumesPage::sorted({never, old, running1, recent, seen, running2}, VolumeSort::lastUsed, now, english)),
        (std::vector<std::string>{"run1", "run2", "recent", "seen", "old", "never"}));

    // Created: newest first, unknown last, ties in scan order.
    ContainerVolume early = volume("early");
    early.created = now - 100;
    ContainerVolume late = volume("late");
    late.created = now - 10;
    ContainerVolume lateToo = volume("lateToo");
    lateToo.created = now - 10;
    // "lateToo" and "late" share a creation time, and "lateToo" stays first because it was passed
    // first; a sort that is not stable could swap them.
    EXPECT_EQ(names(VolumesPage::sorted({volume("none"), early, lateToo, late}, VolumeSort::created, now, english)),
              (std::vector<std::string>{"lateToo", "late", "early", "none"}));

    // Name: by display name as the language sorts it: capitals not first, digits by value.
    ContainerVolume compose = volume("shop_dbdata");
    // The label makes the display name "Zdata", which puts this volume last. By Docker's own name,
    // "shop_dbdata", it would come before "Vol2".
    compose.labels = {{"com.docker.compose.project", "shop"}, {"com.docker.compose.volume", "Zdata"}};
    EXPECT_EQ(names(VolumesPage::sorted({volume("vol10"), compose, volume("Vol2"), volume("alpha")}, VolumeSort::name,
                                        now, english)),
              (std::vector<std::string>{"alpha", "Vol2", "vol10", "shop_dbdata"}));
}

TEST(VolumesPage, TilesCountEachUse) {
    // One volume is in use, one is held by a stopped container and two are unused. Of the unused
    // ones b has no known size: it is counted but adds nothing, so the tile shows the 2 MB of c
    // alone.
    const auto tiles = VolumesPage::tiles({volume("a", 1'500'000, {user("x", true)}), volume("b", std::nullopt),
                                           volume("c", 2'000'000), volume("d", 1, {user("y", false)})});
    ASSERT_EQ(tiles.size(), 3u);
    EXPECT_EQ(tiles[0].title, "In use");
    // Sizes are decimal, 1,500,000 bytes being 1.5 MB, with a no-break space before the unit.
    EXPECT_EQ(tiles[0].size, "1.5\u00a0MB");
    EXPECT_EQ(tiles[0].count, "1 volume · Used by a running container");
    EXPECT_EQ(tiles[1].title, "Held by stopped containers");
    EXPECT_EQ(tiles[1].count, "1 volume · Deleting one removes the stopped container too");
    EXPECT_EQ(tiles[2].title, "Not used");
    EXPECT_EQ(tiles[2].size, "2\u00a0MB");
    EXPECT_EQ(tiles[2].count, "2 volumes · No container uses them");
    const auto empty = VolumesPage::tiles({});
    EXPECT_EQ(empty[0].count, "0 volumes · Used by a running container");
    // Compares two empty tiles with each other, so the text for a total of nothing is left open.
    EXPECT_EQ(empty[1].size, empty[2].size);
}

TEST(VolumesPage, TicksAreTrimmedToWhatMayStillBeDeleted) {
    const auto before = scan({volume("a"), volume("b"), volume("c")});
    std::set<std::string> ticked{"Docker:a", "Docker:b", "Docker:c"};
    // b is now used by a running container, c has gone.
    const auto after = scan({volume("a"), volume("b", std::nullopt, {user("web", true)})});
    EXPECT_EQ(VolumesPage::trimmed(ticked, after), (std::set<std::string>{"Docker:a"}));
    // The ticks are passed untrimmed here: `chosen` drops b and c by itself and does not depend on
    // `trimmed` having been called first.
    EXPECT_EQ(names(VolumesPage::chosen(after, ticked)), (std::vector<std::string>{"a"}));
    EXPECT_EQ(VolumesPage::deletable(before), ticked);

    // While the scan could not read the containers nothing may be chosen.
    const auto blind = scan({volume("a"), volume("b")}, false);
    // These volumes list no users, but with the containers unread that does not mean they are
    // unused, so no tick survives.
    EXPECT_TRUE(VolumesPage::trimmed(ticked, blind).empty());
    EXPECT_TRUE(VolumesPage::chosen(blind, ticked).empty());
    // The state in braces holds the order, whether volumes in use by running containers are
    // hidden, and the ticked ids.
    const auto vm = VolumesViewModel::build(inputs(&blind, {VolumeSort::size, false, ticked}), now);
    EXPECT_FALSE(vm.canSelectAll);
    EXPECT_FALSE(vm.canDelete);
    EXPECT_EQ(vm.deleteButton, "Delete…");
    for (const auto& row : vm.rows) {
        EXPECT_FALSE(row.canChoose);
        EXPECT_FALSE(row.selected);
        EXPECT_EQ(row.deleteHelp, "Docker didn’t say which containers use it");
    }
}

TEST(VolumesPage, ConfirmationTextsAndPlurals) {
    ContainerVolume one = volume("data", 3'000'000, {user("db", false)});
    EXPECT_EQ(VolumesPage::confirmTitle({one}), "Delete the volume “data”?");
    EXPECT_EQ(VolumesPage::confirmMessage({one}),
              "This frees 3\u00a0MB. The data in it is deleted for good: it can’t be undone.\n\n"
              "The stopped container still holding it will be removed too: db.");

    // The unknown size adds nothing, so the total stays at 3 MB. "db" holds both volumes but is
    // named once, and "web" is left out because it is running.
    ContainerVolume two = volume("logs", std::nullopt, {user("db", false), user("web", true)});
    EXPECT_EQ(VolumesPage::confirmTitle({one, two}), "Delete 2 volumes?");
    EXPECT_EQ(VolumesPage::confirmMessage({one, two}),
              "This frees 3\u00a0MB. The data in them is deleted for good: it can’t be undone.\n\n"
              "The stopped container still holding them will be removed too: db.");

    std::vector<User> ten;
    // The names go in from j to a, so the message shows that they are sorted. Eight of the ten are
    // listed and the other two are only counted.
    for (char c : std::string("jihgfedcba")) ten.push_back(user(std::string(1, c) + "-box", false));
    EXPECT_EQ(VolumesPage::confirmMessage({volume("many", 0, ten)}),
              "This frees 0\u00a0bytes. The data in it is deleted for good: it can’t be undone.\n\n"
              "The stopped containers still holding it will be removed too: a-box, b-box, c-box, d-box, e-box, "
              "f-box, g-box, h-box and 2 more.");
    // Without a container holding the volume, the second paragraph is left out altogether.
    EXPECT_EQ(VolumesPage::confirmMessage({volume("free", 1000)}),
              "This frees 1\u00a0KB. The data in it is deleted for good: it can’t be undone.");
    EXPECT_EQ(VolumesPage::confirmTitle({}), "");
}

TEST(VolumesPage, RowTexts) {
    // One running user is enough to make the volume count as in use, although the other four are
    // stopped. The subtitle names three of the five and shows the rest as "+2".
    ContainerVolume inUse =
        volume("db", 1, {user("a", true), user("b", false), user("c", false), user("d", false), user("e", false)});
    inUse.provider = "Podman";
    inUse.labels = {{"com.docker.compose.project", "shop"}, {"com.docker.volume.anonymous", ""}};
    inUse.created = Instant{1'700'000'000};
    const auto s = scan({inUse});
    const VolumesViewModel::Inputs in = inputs(&s);
    // Both flags are true, yet the row comes out neither choosable nor selected: the running
    // container overrides them.
    const auto row = VolumesPage::row(inUse, true, true, in, now);
    EXPECT_EQ(row.subtitle, "Project shop · Anonymous · Used by a, b, c +2 · Podman");
    EXPECT_FALSE(row.canChoose);
    EXPECT_FALSE(row.selected);
    EXPECT_EQ(row.deleteHelp, "A running container is using it");
    EXPECT_EQ(row.lastUsed, "In use now");
    EXPECT_EQ(row.status.text, "In use");
    // 1,700,000,000 seconds is 22:13:20 UTC on that day, written in the twelve-hour clock of the
    // fixed locale.
    EXPECT_EQ(row.created, "14 Nov 2023, 10:13 PM");
    EXPECT_FALSE(row.createdHelp.isEmpty());
    // A single byte is shown as 1 KB, so a small volume does not look empty.
    EXPECT_EQ(row.size, "1\u00a0KB");

    // A name of 64 hex digits counts as anonymous even without Docker's label. The row shows its
    // first 12 digits and keeps the full name in the help text.
    const std::string hex(64, 'a');
    // Only one of the two users has a start time, and that one decides when the volume was last
    // used.
    ContainerVolume stopped = volume(hex, std::nullopt, {user("db-1", false, now - 9), user("db-2", false)});
    const auto held = VolumesPage::row(stopped, false, true, in, now);
    EXPECT_EQ(held.name, "aaaaaaaaaaaa");
    EXPECT_EQ(held.nameHelp, QString::fromStdString(hex));
    EXPECT_EQ(held.subtitle, "Anonymous · Used by db-1, db-2");
    EXPECT_EQ(held.status.text, "Stopped container");
    EXPECT_EQ(held.statusHelp, "Held by db-1, db-2, which isn’t running. Deleting the volume removes it too.");
    EXPECT_EQ(held.lastUsed, "just now");
    EXPECT_EQ(held.created, "–");
    EXPECT_EQ(held.createdHelp, "");
    EXPECT_EQ(held.size, "–");
    EXPECT_TRUE(held.canChoose);
    EXPECT_EQ(held.deleteHelp, "");

    // One second more crosses the limit: 9 seconds ago still reads "just now", while 10 is given
    // as a number.
    stopped.users[0].started = now - 10;
    EXPECT_EQ(VolumesPage::lastUsed(stopped, now), "10 s ago");
    const auto unused = VolumesPage::row(volume("plain"), false, true, in, now);
    EXPECT_EQ(unused.subtitle, "");
    EXPECT_EQ(unused.status.text, "Not used");
    // With no users and no remembered sighting there is nothing to derive a time from.
    EXPECT_EQ(unused.lastUsed, "Unknown");
    EXPECT_EQ(unused.lastUsedHelp, "");
    EXPECT_EQ(unused.who.pill.text, "Not Claude");
}

TEST(VolumesPage, DisplayStatesToolbarAndFilter) {
    // No scan at all means that the first one is still under way, which differs from a scan that
    // came back empty.
    EXPECT_EQ(VolumesViewModel::build(inputs(nullptr), now).note,
              "Measuring volumes… Docker takes a few seconds to work out their sizes.");
    // The helper marks the scan as listed, but with no volumes in it the note still takes over the
    // page.
    Volumes::Scan missing = scan({});
    missing.note = "Docker isn’t installed.";
    const auto absent = VolumesViewModel::build(inputs(&missing), now);
    EXPECT_EQ(absent.display, VolumesViewModel::Display::note);
    EXPECT_EQ(absent.note,
              "Docker isn’t installed. Volumes are listed here while the docker command reaches a running engine "
              "(Docker Engine, Docker Desktop, or Podman through its Docker-compatible socket).");

    Volumes::Scan refused = scan({});
    // This note has no full stop, so one is added before the next sentence. The one above already
    // ends with one and does not get a second.
    refused.note = "Docker is running but this account may not use it: add it to the docker group";
    EXPECT_EQ(VolumesViewModel::build(inputs(&refused), now).note,
              "Docker is running but this account may not use it: add it to the docker group. Volumes are listed "
              "here while the docker command reaches a running engine (Docker Engine, Docker Desktop, or Podman "
              "through its Docker-compatible socket).");

    // Empty but without a note: the engine was reached and has no volumes, so the list itself is
    // shown with its own text.
    const Volumes::Scan none = scan({});
    const auto empty = VolumesViewModel::build(inputs(&none), now);
    EXPECT_EQ(empty.display, VolumesViewModel::Display::list);
    EXPECT_EQ(empty.listEmpty, "No volumes.");
    EXPECT_FALSE(empty.canSelectAll);
    EXPECT_FALSE(empty.canDelete);
    EXPECT_EQ(empty.deleteButton, "Delete…");

    const Volumes::Scan busy = scan({volume("a", 1, {user("x", true)}), volume("b", 2'000'000), volume("c")});
    // Hiding the volumes in use drops a from the rows, and its tick does not count either. That
    // leaves b with 2 MB and c with an unknown size, hence "Delete 2" with a total of 2 MB.
    const auto filtered =
        VolumesViewModel::build(inputs(&busy, {VolumeSort::size, true, {"Docker:a", "Docker:b", "Docker:c"}}), now);
    EXPECT_EQ(filtered.rows.size(), 2u);
    EXPECT_EQ(filtered.deleteButton, "Delete 2 (2\u00a0MB)…");
    EXPECT_TRUE(filtered.canDelete);
    EXPECT_EQ(filtered.sortTitles, (QStringList{"Size", "Last used", "Created", "Name"}));

    // There is a volume, but the filter hides it, so the text says why the list is empty and not
    // that there are no volumes.
    const Volumes::Scan allBusy = scan({volume("a", 1, {user("x", true)})});
    const auto onlyBusy = VolumesViewModel::build(inputs(&allBusy, {VolumeSort::size, true, {}}), now);
    EXPECT_EQ(onlyBusy.listEmpty, "Every volume is in use by a running container.");
    EXPECT_FALSE(onlyBusy.canSelectAll);

    // b is ticked and could be deleted, so it is the deletion already under way that blocks the
    // button. With both flags set "Deleting…" wins; clearing that flag below lets "Measuring…"
    // through.
    auto deleting = inputs(&busy, {VolumeSort::name, false, {"Docker:b"}});
    deleting.deleting = true;
    deleting.loading = true;
    const auto whileDeleting = VolumesViewModel::build(deleting, now);
    EXPECT_EQ(whileDeleting.busy, "Deleting…");
    EXPECT_FALSE(whileDeleting.canDelete);
    EXPECT_EQ(whileDeleting.sortIndex, 3);
    deleting.deleting = false;
    EXPECT_EQ(VolumesViewModel::build(deleting, now).busy, "Measuring…");
}

} // namespace
