/*
 * Turns a scan into the texts, amounts and ids the storage summary shows. `build` takes the totals
 * per level for the cards, the level bar and the clean-up title, and calls `rows` to group the
 * items into lines, whose first entry sets the gauges' scale. It then walks the items once more
 * for the ids to clean up. Nothing is kept between calls, and the time and locale come in as
 * arguments, so a result depends on what is passed in.
 */
#include "Screens/Storage/Overview/OverviewViewModel.h"

#include "ZovazozErar/Format.h"

#include <algorithm>
#include <unordered_map>

using namespace ZovazozErar;

namespace {

QString text(const std::string& value) { return QString::fromStdString(value); }

QString name(std::string_view raw) { return QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size())); }

// A level with no entry in the totals counts as 0.
int64_t total(const std::map<Level, int64_t>& totals, Level level) {
    auto found = totals.find(level);
    return found == totals.end() ? 0 : found->second;
}

} // namespace

// Groups in one pass and sorts afterwards. For example, two items of one category, both safe, with
// 100 and 50 bytes become one row of 150; a third of the same category at review gets its own row.
std::vector<OverviewRow> OverviewViewModel::rows(const std::vector<Item>& items) {
    std::vector<OverviewRow> rows;
    std::unordered_map<std::string, size_t> byKey;
    for (const Item& item : items) {
        if (item.bytes <= 0) continue;
        std::string key =
            std::string(StoredJson::nameOf(item.category)) + ":" + std::string(StoredJson::nameOf(item.level));
        // The map holds positions in `rows`, not pointers, because `push_back` may move the rows.
        // `rows.size()` is the position a new row is about to take; for a known key the stored
        // position is returned instead.
        auto [at, added] = byKey.try_emplace(std::move(key), rows.size());
        if (added) {
            OverviewRow row;
            row.id = text(at->first);
            row.level = item.level;
            // Versions at the keep level get a title of their own, so they can be told from
            // removable versions, which share the category.
            row.title = item.category == Category::versions && item.level == Level::keep
                            ? QStringLiteral("Current Claude Code")
                            : name(title(item.category));
            rows.push_back(std::move(row));
        }
        OverviewRow& row = rows[at->second];
        row.bytes += item.bytes;
        if (row.subtitle.isEmpty()) row.subtitle = text(item.why);
    }
    // Stable, so groups of equal size stay in the order the scan first named them.
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.bytes > b.bytes; });
    return rows;
}

OverviewViewModel OverviewViewModel::build(const Inputs& in, Instant now) {
    const Scan& scan = in.shown;
    const auto bytes = [&](int64_t count) { return text(Format::bytes(count, in.locale)); };
    const std::map<Level, int64_t> totals = scan.totals();
    const int64_t safe = total(totals, Level::safe), review = total(totals, Level::review);
    const int64_t keep = total(totals, Level::keep), inUse = total(totals, Level::inUse);

    OverviewViewModel vm;
    vm.subtitle = bytes(scan.totalBytes) + QStringLiteral(" of ") + text(in.agentsOwn) +
                  QStringLiteral(" files · scanned ") + text(Format::relative(scan.date, now, in.locale));
    if (in.warning.level != Warning::Level::ok)
        vm.warning = Banner{in.warning.level == Warning::Level::red ? Theme::Token::inUse : Theme::Token::review,
                            text(in.warning.title), text(in.warning.detail)};
    vm.safe = {QStringLiteral("Safe to remove"), bytes(safe),
               QStringLiteral("Old versions, temp files, edit snapshots"), Theme::Token::accent};
    vm.review = {QStringLiteral("Check first"), bytes(review),
                 QStringLiteral("Your work and history: the app checks each one"), Theme::Token::review};
    // Items in use count as kept: 300 bytes to keep and 200 in use show as 500, with the 200 named
    // in the note.
    vm.kept = {QStringLiteral("Kept"), bytes(keep + inUse),
               totals.contains(Level::inUse) ? bytes(inUse) + QStringLiteral(" in use right now")
                                             : QStringLiteral("Memories, settings, app runtime"),
               std::nullopt};
    vm.goThroughEnabled = review > 0;
    for (Level level : {Level::safe, Level::review, Level::inUse, Level::keep})
        vm.levels.emplace_back(static_cast<double>(total(totals, level)), Theme::bar(level));

    for (OverviewRow& row : rows(scan.items)) {
        // The size is formatted first because the next statement moves the row away.
        QString size = bytes(row.bytes);
        vm.lines.push_back({std::move(row), std::move(size)});
    }
    // The rows are sorted by size, so the first is the largest. With no rows the scale is 1, not
    // 0.
    vm.largest = vm.lines.empty() ? 1 : vm.lines.front().row.bytes;
    if (vm.lines.empty())
        vm.emptyNote = QStringLiteral("Nothing yet: the scan found none of ") + text(in.agentsOwn) +
                       QStringLiteral(" files taking up space.");
    if (scan.isPartial)
        vm.partialNote =
            QStringLiteral("Some very large folders were only partly counted; sizes are at least what’s shown.");
    vm.cleanUpTitle = QStringLiteral("Clean up ") + bytes(safe) + QStringLiteral(" of safe items…");
    // Same lower limit as in `rows`: items of no size are not sent for removal.
    for (const Item& item : scan.items)
        if (item.level == Level::safe && item.bytes > 0) vm.safeIds.insert(item.id);
    return vm;
}
