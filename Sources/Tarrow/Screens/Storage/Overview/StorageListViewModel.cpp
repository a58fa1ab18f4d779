/*
 * Turns a scan into what the storage list shows, without touching any widget. The list builder
 * picks the items that have no project, finds the largest, then groups and sorts them into
 * sections whose gauges share that scale. It ends by passing the collected ids to the bar builder,
 * which keeps the ticks among them and lets a removal plan count and size the selection.
 */
#include "Screens/Storage/Overview/StorageListViewModel.h"

#include "ZovazozErar/Format.h"
#include "ZovazozErar/RemovalPlan.h"

#include <algorithm>
#include <iterator>

using namespace ZovazozErar;

SelectionBarViewModel SelectionBarViewModel::build(const std::optional<Scan>& scan, const std::set<std::string>& ids,
                                                   const std::set<std::string>& selected, const std::string& locale) {
    SelectionBarViewModel vm;
    vm.hint = QStringLiteral("Tick items to clean them up.");
    vm.ids = ids;
    // Both inputs are sorted sets, which std::set_intersection needs. With ticks {a, c} and ids
    // {a, b}, chosen becomes {a}.
    std::set_intersection(selected.begin(), selected.end(), ids.begin(), ids.end(),
                          std::inserter(vm.chosen, vm.chosen.end()));
    if (!scan || vm.chosen.empty()) return vm;
    const RemovalPlan plan = RemovalPlan::make(*scan, vm.chosen, {}, false);
    // The plan can count nothing even with ticks present; count then stays empty, while chosen and
    // ids are still filled.
    if (plan.count() <= 0) return vm;
    vm.count =
        QString::fromStdString(Format::count(plan.count(), "item", std::nullopt, locale)) + QStringLiteral(" selected");
    vm.size = QStringLiteral("· ") + QString::fromStdString(Format::bytes(plan.bytes, locale));
    return vm;
}

StorageListViewModel StorageListViewModel::build(const Inputs& in) {
    StorageListViewModel vm;
    const bool plural = in.agents == "your AI agents";
    vm.subtitle = QStringLiteral("What ") + QString::fromStdString(in.agents) +
                  (plural ? QStringLiteral(" keep") : QStringLiteral(" keeps")) +
                  QStringLiteral(
                      " that isn’t tied to a project: caches, versions, scratch files and your setup. "
                      "Anything belonging to a project is under Projects.");
    std::vector<const Item*> items;
    for (const Item& item : in.shown.items)
        if (!item.project) {
            items.push_back(&item);
            vm.ids.insert(item.id);
        }
    // On an empty range max_element returns end, which must not be dereferenced; an empty list
    // keeps largest at 1.
    if (!items.empty())
        vm.largest = (*std::max_element(items.begin(), items.end(), [](const Item* a, const Item* b) {
                         return a->bytes < b->bytes;
                     }))->bytes;
    const FilesUnder files(in.shown.files);
    for (const auto& entry : StoredJson::EnumNames<Group>::names) {
        const Group group = entry.first;
        std::vector<const Item*> inGroup;
        for (const Item* item : items)
            if (item->group == group) inGroup.push_back(item);
        if (inGroup.empty()) continue;
        // Stable, so items of equal size keep the order of the scan.
        std::stable_sort(inGroup.begin(), inGroup.end(),
                         [](const Item* a, const Item* b) { return a->bytes > b->bytes; });
        Section section;
        section.group = group;
        const std::string_view name = title(group);
        section.title = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
        int64_t sum = 0;
        for (const Item* item : inGroup) {
            sum += item->bytes;
            section.rows.push_back(ItemRowViewModel::build(*item, vm.largest, in.selected.contains(item->id),
                                                           files.any(item->paths), in.locale));
        }
        section.total = QString::fromStdString(Format::bytes(sum, in.locale));
        vm.sections.push_back(std::move(section));
    }
    // The ids come from the filtered scan but the plan reads the whole one, so ticks hidden by the
    // filter are not counted.
    vm.bar = SelectionBarViewModel::build(in.scan, vm.ids, in.selected, in.locale);
    return vm;
}
