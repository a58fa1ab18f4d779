/*
 * Turns a volume scan, the presentation state and a given time into the texts, colours and flags
 * of the volume page. VolumesViewModel::build chooses between a measuring text, a note and the
 * list. For the list it counts the tiles over all volumes, works out the Delete button from the
 * ticked ones, then filters, sorts and turns each remaining volume into a row. mayDelete is the
 * one rule behind checkboxes, "Select All", trimming and deletion, so these agree. The inputs are
 * not changed.
 */
#include "Screens/Environments/VolumesViewModel.h"

#include "Kit/Fmt.h"
#include "Kit/NameOrder.h"

#include "ZovazozErar/Format.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace VolumeSorts {

// The order is also the index contract: the combo box is filled from this list, and a chosen index
// is looked up in it again. "Name" is index 3, for example.
std::vector<VolumeSort> all() {
    return {VolumeSort::size, VolumeSort::lastUsed, VolumeSort::created, VolumeSort::name};
}

QString title(VolumeSort sort) {
    switch (sort) {
    case VolumeSort::size: return QStringLiteral("Size");
    case VolumeSort::lastUsed: return QStringLiteral("Last used");
    case VolumeSort::created: return QStringLiteral("Created");
    case VolumeSort::name: return QStringLiteral("Name");
    }
    // Reached only by a value outside the enum. Leaving out a default case lets the compiler warn
    // when a new order has no title.
    return {};
}

// The match is exact, including case: "lastUsed" is found, "lastused" is not. Unknown text gives
// no value, so the caller picks the fallback.
std::optional<VolumeSort> fromRaw(std::string_view raw) {
    if (raw == "size") return VolumeSort::size;
    if (raw == "lastUsed") return VolumeSort::lastUsed;
    if (raw == "created") return VolumeSort::created;
    if (raw == "name") return VolumeSort::name;
    return std::nullopt;
}

} // namespace VolumeSorts

namespace VolumesPage {

namespace {

using Use = ContainerVolume::Use;

QString text(const std::string& value) { return QString::fromStdString(value); }

QString bytes(int64_t count) { return text(ZovazozErar::Format::bytes(count)); }

// Rounds to the nearest millisecond instead of cutting off, so 1500.6 becomes 1501.
QDateTime dateTime(Instant instant, const QTimeZone& zone) {
    return QDateTime::fromMSecsSinceEpoch(std::llround(instant.milliseconds()), zone);
}

// An unknown size counts as 0, so the sum can be too low but never fails: 500, unknown and 200
// give 700.
int64_t knownSizes(const std::vector<ContainerVolume>& volumes) {
    int64_t total = 0;
    for (const auto& volume : volumes) total += volume.size.value_or(0);
    return total;
}

// When the scan doesn't know the users, no volume may be deleted, since a running container could
// be holding it. A stopped holder doesn't forbid deletion; the confirmation names it instead.
bool mayDelete(const ContainerVolume& volume, bool usersKnown) { return usersKnown && volume.use() != Use::running; }

// Only 1 takes the singular, so zero gives "0 volumes".
QString plural(size_t n, const QString& word) {
    return QString::number(n) + QStringLiteral(" ") + word + (n == 1 ? QString() : QStringLiteral("s"));
}

} // namespace

// Works on its own copy and returns it. The sorts are stable, so volumes that compare equal keep
// the scan's order and don't swap places between rebuilds.
std::vector<ContainerVolume> sorted(std::vector<ContainerVolume> volumes, VolumeSort sort, Instant now,
                                    const QLocale& locale) {
    // Minus infinity stands for an unknown time, which puts it after every known one when the
    // newest comes first.
    constexpr double distantPast = -std::numeric_limits<double>::infinity();
    auto seconds = [&](const std::optional<Instant>& at) { return at ? at->seconds : distantPast; };
    switch (sort) {
    case VolumeSort::size:
        // Largest first, with -1 for an unknown size so that it ranks below a real 0: the sizes 0,
        // unknown and 5 come out as 5, 0, unknown. Equal sizes are ordered by name.
        std::stable_sort(volumes.begin(), volumes.end(), [](const ContainerVolume& a, const ContainerVolume& b) {
            const int64_t left = a.size.value_or(-1);
            const int64_t right = b.size.value_or(-1);
            if (left != right) return left > right;
            return a.name < b.name;
        });
        break;
    case VolumeSort::lastUsed: {
        std::vector<std::pair<double, ContainerVolume>> keyed;
        keyed.reserve(volumes.size());
        // Each last use is worked out once here instead of in every comparison. The key is ready
        // before the pair is built, and only then is the volume moved from.
        for (auto& volume : volumes) keyed.emplace_back(seconds(volume.lastUsed(now)), std::move(volume));
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        // `volumes` still has its old length, so the sorted items can be moved back into its
        // emptied places.
        for (size_t i = 0; i < keyed.size(); ++i) volumes[i] = std::move(keyed[i].second);
        break;
    }
    case VolumeSort::created:
        std::stable_sort(volumes.begin(), volumes.end(), [&](const ContainerVolume& a, const ContainerVolume& b) {
            return seconds(a.created) > seconds(b.created);
        });
        break;
    case VolumeSort::name:
        std::stable_sort(volumes.begin(), volumes.end(), [&](const ContainerVolume& a, const ContainerVolume& b) {
            // Compares the displayed names by the rules of the locale, while the tie-break for
            // sizes compares the raw names byte by byte.
            return NameOrder::compare(a.displayName(), b.displayName(), locale) < 0;
        });
        break;
    }
    return volumes;
}

// Returns the volumes in the scan's order, not in the order of ticking. Ids that the scan no
// longer has, or that may not be deleted now, drop out silently.
std::vector<ContainerVolume> chosen(const Volumes::Scan& scan, const std::set<std::string>& selected) {
    std::vector<ContainerVolume> volumes;
    for (const auto& volume : scan.volumes)
        if (selected.contains(volume.id()) && mayDelete(volume, scan.usersKnown)) volumes.push_back(volume);
    return volumes;
}

// Empty when the users are unknown, which also disables "Select All" through canSelectAll.
std::set<std::string> deletable(const Volumes::Scan& scan) {
    std::set<std::string> ids;
    for (const auto& volume : scan.volumes)
        if (mayDelete(volume, scan.usersKnown)) ids.insert(volume.id());
    return ids;
}

// Keeps the ticks that are still deletable. With a, b and c ticked, b now running and c gone, only
// a is left.
std::set<std::string> trimmed(const std::set<std::string>& selected, const Volumes::Scan& scan) {
    std::set<std::string> kept;
    for (const std::string& id : deletable(scan))
        if (selected.contains(id)) kept.insert(id);
    return kept;
}

// A single volume is named, several are only counted. An empty list gives an empty title, though
// confirmDeletion returns before asking for one.
QString confirmTitle(const std::vector<ContainerVolume>& volumes) {
    if (volumes.empty()) return {};
    if (volumes.size() == 1)
        return QStringLiteral("Delete the volume “") + text(volumes.front().displayName()) + QStringLiteral("”?");
    return QStringLiteral("Delete ") + QString::number(volumes.size()) + QStringLiteral(" volumes?");
}

// Adds a second paragraph only when stopped containers hold the volumes, because deleting removes
// those as well.
QString confirmMessage(const std::vector<ContainerVolume>& volumes) {
    const bool one = volumes.size() == 1;
    QString message = QStringLiteral("This frees ") + bytes(knownSizes(volumes)) + QStringLiteral(". The data in ") +
                      (one ? QStringLiteral("it is") : QStringLiteral("them is")) +
                      QStringLiteral(" deleted for good: it can’t be undone.");
    // The set merges repeats: a container that holds two of the volumes is named and counted once.
    std::set<std::string> holders; // ordinal order
    for (const auto& volume : volumes)
        for (const auto& user : volume.users)
            if (!user.isRunning) holders.insert(user.name);
    if (holders.empty()) return message;
    QStringList named;
    for (const std::string& holder : holders) {
        // At most eight holders are named and the rest are counted, so ten give eight names
        // followed by "and 2 more".
        if (named.size() == 8) break;
        named << text(holder);
    }
    message += QStringLiteral("\n\nThe stopped container") + (holders.size() == 1 ? QString() : QStringLiteral("s")) +
               QStringLiteral(" still holding ") + (one ? QStringLiteral("it") : QStringLiteral("them")) +
               QStringLiteral(" will be removed too: ") + named.join(QStringLiteral(", "));
    if (holders.size() > 8) message += QStringLiteral(" and ") + QString::number(holders.size() - 8) + " more";
    return message + QStringLiteral(".");
}

// Collects only the parts that apply, so a volume with none of them gets an empty subtitle.
QString subtitle(const ContainerVolume& volume) {
    QStringList parts;
    if (auto project = volume.project()) parts << QStringLiteral("Project ") + text(*project);
    if (volume.isAnonymous()) parts << QStringLiteral("Anonymous");
    if (!volume.users.empty()) {
        QStringList names;
        // Names the first three users and counts the others: a, b, c, d and e give "Used by a, b,
        // c +2".
        for (size_t i = 0; i < volume.users.size() && i < 3; ++i) names << text(volume.users[i].name);
        QString used = QStringLiteral("Used by ") + names.join(QStringLiteral(", "));
        if (volume.users.size() > 3) used += QStringLiteral(" +") + QString::number(volume.users.size() - 3);
        parts << used;
    }
    if (volume.provider != "Docker") parts << text(volume.provider);
    return parts.join(QStringLiteral(" · "));
}

// A running user wins over any recorded time.
QString lastUsed(const ContainerVolume& volume, Instant now) {
    if (volume.use() == Use::running) return QStringLiteral("In use now");
    const std::optional<Instant> at = volume.lastUsed(now);
    if (!at) return QStringLiteral("Unknown");
    const double age = now - *at;
    // Also catches a negative age, when the last use lies ahead of `now`, so no negative duration
    // is shown.
    if (age < 10) return QStringLiteral("just now");
    return Fmt::duration(age) + QStringLiteral(" ago");
}

// The order of day, month and year is fixed; the locale supplies the month's short name and is
// passed on for the time.
QString date(const QDateTime& date, const QLocale& locale) {
    return locale.toString(date.date(), QStringLiteral("d MMM yyyy")) + QStringLiteral(", ") +
           Fmt::shortTime(date.time(), locale);
}

// `selected` is the raw tick from the state; the row decides itself whether it may show it.
VolumeRowViewModel row(const ContainerVolume& volume, bool selected, bool usersKnown,
                       const VolumesViewModel::Inputs& in, Instant now) {
    VolumeRowViewModel row;
    row.volume = volume;
    row.id = text(volume.id());
    row.name = text(volume.displayName());
    row.nameHelp = text(volume.name);
    row.subtitle = subtitle(volume);
    if (volume.created) {
        const QDateTime created = dateTime(*volume.created, in.zone);
        row.created = date(created, in.locale);
        row.createdHelp = in.locale.toString(created, QLocale::LongFormat);
    } else {
        // An unknown date gets a dash and no tooltip.
        row.created = QStringLiteral("–");
    }
    // Only an unknown size becomes a dash; a known size of 0 is formatted as a number.
    row.size = volume.size ? bytes(*volume.size) : QStringLiteral("–");
    row.lastUsed = lastUsed(volume, now);
    if (auto at = volume.lastUsed(now))
        row.lastUsedHelp = in.locale.toString(dateTime(*at, in.zone), QLocale::LongFormat);
    // The stopped case alone sets a status tooltip, as it is the one where deleting the volume
    // takes containers with it.
    switch (volume.use()) {
    case Use::running: row.status = {QStringLiteral("In use"), Theme::Token::working, std::nullopt, true}; break;
    case Use::stopped: {
        row.status = {QStringLiteral("Stopped container"), Theme::Token::amber, std::nullopt, true};
        QStringList names;
        for (const auto& user : volume.users) names << text(user.name);
        row.statusHelp = QStringLiteral("Held by ") + names.join(QStringLiteral(", ")) +
                         QStringLiteral(", which isn’t running. Deleting the volume removes it too.");
        break;
    }
    case Use::unused:
        row.status = {QStringLiteral("Not used"), Theme::Token::gray, Theme::Paint(Theme::Token::secondary), true};
        break;
    }
    row.who = ResourceRows::who(volume.link, in.lookup);
    // The order matters: canChoose must be set before the next line, which hides the tick of a
    // volume that can't be deleted. The row then agrees with chosen(), which leaves such a volume
    // out.
    row.canChoose = mayDelete(volume, usersKnown);
    row.selected = selected && row.canChoose;
    // Running is tested first, so its reason wins when the users are unknown as well. A deletable
    // volume gets no help text.
    if (volume.use() == Use::running) row.deleteHelp = QStringLiteral("A running container is using it");
    else if (!usersKnown) row.deleteHelp = QStringLiteral("Docker didn’t say which containers use it");
    return row;
}

// Each volume has one use and so counts in one tile. Two unused volumes, one of 300 bytes and one
// of unknown size, give the size text for 300 and a line starting "2 volumes".
std::vector<VolumeTileViewModel> tiles(const std::vector<ContainerVolume>& volumes) {
    struct Tile {
        const char* title;
        Use use;
        const char* help;
        Theme::Paint color;
    };
    const Tile kinds[] = {
        {"In use", Use::running, "Used by a running container", Theme::Token::working},
        {"Held by stopped containers", Use::stopped, "Deleting one removes the stopped container too",
         Theme::Token::amber},
        {"Not used", Use::unused, "No container uses them", Theme::Token::secondary},
    };
    std::vector<VolumeTileViewModel> models;
    for (const Tile& kind : kinds) {
        std::vector<ContainerVolume> counted;
        for (const auto& volume : volumes)
            if (volume.use() == kind.use) counted.push_back(volume);
        models.push_back(
            {QString::fromUtf8(kind.title), kind.color, bytes(knownSizes(counted)),
             plural(counted.size(), QStringLiteral("volume")) + QStringLiteral(" · ") + QString::fromUtf8(kind.help)});
    }
    return models;
}

} // namespace VolumesPage

// The early returns leave the list fields at their defaults, which is enough because the view
// hides the list for those displays.
VolumesViewModel VolumesViewModel::build(const Inputs& in, Instant now) {
    using namespace VolumesPage;
    VolumesViewModel vm;
    if (!in.scan) {
        vm.display = VolumesViewModel::Display::measuring;
        vm.note = QStringLiteral("Measuring volumes… Docker takes a few seconds to work out their sizes.");
        return vm;
    }
    const Volumes::Scan& scan = *in.scan;
    // The note takes over the page only when there is nothing to list. If volumes were found, the
    // same note goes into scanNote and is shown above them.
    if (scan.volumes.empty() && scan.note) {
        vm.display = VolumesViewModel::Display::note;
        // Some notes are also a chip's help and carry no full stop; here another sentence follows.
        QString note = text(*scan.note);
        if (!note.endsWith(u'.')) note += u'.';
        // The docker command is what lists them, whichever engine answers it.
        vm.note = note + QStringLiteral(
                             " Volumes are listed here while the docker command reaches a running engine (Docker "
                             "Engine, Docker Desktop, or Podman through its Docker-compatible socket).");
        return vm;
    }
    vm.display = VolumesViewModel::Display::list;
    vm.tiles = VolumesPage::tiles(scan.volumes);
    for (VolumeSort sort : VolumeSorts::all()) {
        // The number of titles so far is the index the next one will get, so this test must come
        // before the title is added.
        if (sort == in.state.sort) vm.sortIndex = static_cast<int>(vm.sortTitles.size());
        vm.sortTitles << VolumeSorts::title(sort);
    }
    vm.notInUseOnly = in.state.notInUseOnly;
    // Deleting outranks loading when both are going on.
    if (in.deleting) vm.busy = QStringLiteral("Deleting…");
    else if (in.loading) vm.busy = QStringLiteral("Measuring…");
    vm.canSelectAll = !deletable(scan).empty();
    // Taken from the whole scan, not the filtered list. The two can't disagree, because the filter
    // hides only running volumes and chosen() drops those anyway.
    const std::vector<ContainerVolume> picked = chosen(scan, in.state.selected);
    // The size in brackets covers only known sizes, so it can be lower than what the ticked
    // volumes really take.
    vm.deleteButton = picked.empty() ? QStringLiteral("Delete…")
                                     : QStringLiteral("Delete ") + QString::number(picked.size()) +
                                           QStringLiteral(" (") + bytes(knownSizes(picked)) + QStringLiteral(")…");
    // During a deletion the button may still show a count, but it can't be pressed.
    vm.canDelete = !picked.empty() && !in.deleting;
    if (scan.note) vm.scanNote = text(*scan.note);

    // "Not in use only" hides just the volumes of running containers; those held by stopped ones
    // stay listed.
    std::vector<ContainerVolume> listed;
    for (const auto& volume : scan.volumes)
        if (!in.state.notInUseOnly || volume.use() != Use::running) listed.push_back(volume);
    for (const auto& volume : sorted(std::move(listed), in.state.sort, now, in.locale))
        vm.rows.push_back(row(volume, in.state.selected.contains(volume.id()), scan.usersKnown, in, now));
    if (vm.rows.empty())
        vm.listEmpty = in.state.notInUseOnly ? QStringLiteral("Every volume is in use by a running container.")
                                             : QStringLiteral("No volumes.");
    return vm;
}
