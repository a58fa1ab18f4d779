/*
 * Turns the filters in force and the names on offer into picker options, and an option's index
 * back into a filter value. build fills the value lists first, then makes the titles from them in
 * the same order and looks up the chosen index, so title i of a picker stands for value i of its
 * list. choose reads those same lists, so an index has meaning only for the view model whose
 * titles it was picked from.
 */
#include "Screens/Storage/Files/FilterBarViewModel.h"

#include <algorithm>

namespace {

constexpr int namedPickerWidth = 200;

// A value that is not in the list gives 0. Each list built below starts with its unfiltered
// option, so the fallback reads as "no filter".
template <class T>
int indexOf(const std::vector<T>& values, const T& value) {
    const auto at = std::find(values.begin(), values.end(), value);
    return at == values.end() ? 0 : static_cast<int>(at - values.begin());
}

// "All projects" (none), the choices, and the value in force when it is not among them.
std::vector<std::optional<std::string>> namedValues(const std::vector<std::string>& choices,
                                                    const std::optional<std::string>& current) {
    // The empty value goes first so that index 0 clears the filter. With choices a and b and c in
    // force, the list becomes none, a, b, c and the picker's chosen index is 3.
    std::vector<std::optional<std::string>> values{std::nullopt};
    values.insert(values.end(), choices.begin(), choices.end());
    if (current && std::find(choices.begin(), choices.end(), *current) == choices.end()) values.push_back(current);
    return values;
}

std::vector<QString> namedTitles(const std::vector<std::optional<std::string>>& values, const QString& none) {
    std::vector<QString> titles;
    for (const auto& value : values) titles.push_back(value ? QString::fromStdString(*value) : none);
    return titles;
}

} // namespace

QString olderThanTitle(int64_t days) {
    return QStringLiteral("Older than %1 %2").arg(days).arg(days == 1 ? QStringLiteral("day") : QStringLiteral("days"));
}

FilterBarViewModel FilterBarViewModel::build(const FileFilters& filters, const std::vector<std::string>& projects,
                                             const std::vector<std::string>& sources) {
    FilterBarViewModel vm;
    vm.kinds = {KindFilter::all, KindFilter::images, KindFilter::videos, KindFilter::documents};
    vm.statuses = {StatusFilter::any, StatusFilter::removable, StatusFilter::safe, StatusFilter::review,
                   StatusFilter::inUse};
    vm.ages = {0, 1, 7, 30, 90};
    // An age that is not a preset is added at the end, not sorted in: 14 days gives 0, 1, 7, 30,
    // 90, 14, with index 5 chosen.
    if (filters.olderThanDays > 0 && std::find(vm.ages.begin(), vm.ages.end(), filters.olderThanDays) == vm.ages.end())
        vm.ages.push_back(filters.olderThanDays);
    vm.projects = namedValues(projects, filters.project);
    vm.sources = namedValues(sources, filters.source);

    Picker kind{PickerKind::kind, QStringLiteral("Kind"), {}, indexOf(vm.kinds, filters.kind), 0};
    for (KindFilter each : vm.kinds) kind.titles.push_back(QString::fromUtf8(title(each)));
    Picker status{PickerKind::status, QStringLiteral("Status"), {}, indexOf(vm.statuses, filters.status), 0};
    for (StatusFilter each : vm.statuses) status.titles.push_back(QString::fromUtf8(title(each)));
    // A negative age counts as no limit: -3 is raised to 0 and chooses "Any age", in step with the
    // test for showsReset below.
    Picker age{
        PickerKind::age, QStringLiteral("Age"), {}, indexOf(vm.ages, std::max<int64_t>(0, filters.olderThanDays)), 0};
    for (int64_t days : vm.ages) age.titles.push_back(days == 0 ? QStringLiteral("Any age") : olderThanTitle(days));
    Picker project{PickerKind::project, QStringLiteral("Project"),
                   namedTitles(vm.projects, QStringLiteral("All projects")), indexOf(vm.projects, filters.project),
                   namedPickerWidth};
    Picker where{PickerKind::where, QStringLiteral("Where"), namedTitles(vm.sources, QStringLiteral("Anywhere")),
                 indexOf(vm.sources, filters.source), namedPickerWidth};
    vm.pickers = {kind, status, age, project, where};
    vm.showsReset = filters.olderThanDays > 0 || filters.kind != KindFilter::all ||
                    filters.status != StatusFilter::any || filters.project || filters.source;
    return vm;
}

FileFilters FilterBarViewModel::choose(PickerKind which, int index, FileFilters filters) const {
    // An index outside the list leaves the field as it was. That covers the -1 a combo box reports
    // when it has no current item.
    const auto pick = [index](const auto& values, auto& field) {
        if (index >= 0 && static_cast<size_t>(index) < values.size()) field = values[static_cast<size_t>(index)];
    };
    switch (which) {
    case PickerKind::kind: pick(kinds, filters.kind); break;
    case PickerKind::status: pick(statuses, filters.status); break;
    case PickerKind::age: pick(ages, filters.olderThanDays); break;
    case PickerKind::project: pick(projects, filters.project); break;
    case PickerKind::where: pick(sources, filters.source); break;
    }
    return filters;
}
