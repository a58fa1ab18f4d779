// The Files screen's filter pickers: their options in order, the chosen one, "Reset", and the
// filters an option stands for.

#include "Screens/Storage/Files/FilterBarViewModel.h"

#include <gtest/gtest.h>

namespace {

using PickerKind = FilterBarViewModel::PickerKind;

// Each text is decoded as UTF-8 and the given order is kept, so comparing the result with a
// picker's titles checks wording and order together.
std::vector<QString> titles(std::initializer_list<const char*> texts) {
    std::vector<QString> out;
    for (const char* text : texts) out.push_back(QString::fromUtf8(text));
    return out;
}

TEST(FilterBarViewModel, ListsEveryPickersOptionsInOrder) {
    const auto vm = FilterBarViewModel::build({}, {"app", "shop"}, {"Uploads"});
    ASSERT_EQ(vm.pickers.size(), 5u);
    EXPECT_EQ(vm.pickers[0].name, "Kind");
    EXPECT_EQ(vm.pickers[0].titles, titles({"All kinds", "Images", "Videos", "Documents"}));
    EXPECT_EQ(vm.pickers[1].name, "Status");
    EXPECT_EQ(vm.pickers[1].titles, titles({"Any status", "Can be removed", "Safe", "Check first", "In use"}));
    EXPECT_EQ(vm.pickers[2].name, "Age");
    EXPECT_EQ(vm.pickers[2].titles,
              titles({"Any age", "Older than 1 day", "Older than 7 days", "Older than 30 days", "Older than 90 days"}));
    EXPECT_EQ(vm.pickers[3].name, "Project");
    EXPECT_EQ(vm.pickers[3].titles, titles({"All projects", "app", "shop"}));
    EXPECT_EQ(vm.pickers[3].maximumWidth, 200);
    EXPECT_EQ(vm.pickers[4].name, "Where");
    EXPECT_EQ(vm.pickers[4].titles, titles({"Anywhere", "Uploads"}));
    EXPECT_EQ(vm.pickers[4].maximumWidth, 200);
    // Index 0 is the neutral option of its picker ("All kinds", "Any age", "Anywhere"), so default
    // filters choose 0 throughout and there is nothing to reset.
    for (const auto& picker : vm.pickers) EXPECT_EQ(picker.chosen, 0);
    EXPECT_FALSE(vm.showsReset);

    // With no projects or sources, the last two pickers keep their neutral option instead of
    // disappearing, so positions 3 and 4 still hold Project and Where.
    const auto empty = FilterBarViewModel::build({}, {}, {});
    EXPECT_EQ(empty.pickers[3].titles, titles({"All projects"}));
    EXPECT_EQ(empty.pickers[4].titles, titles({"Anywhere"}));
}

TEST(FilterBarViewModel, ResetShowsWhileAnyFilterIsSet) {
    struct Case {
        const char* name;
        FileFilters filters;
        bool reset;
    };
    // The filters are filled by position: kind, status, age in days, project, source. A row that
    // tests a later field therefore spells out neutral values for those before it, such as 0 days.
    const std::vector<Case> cases{
        {"neutral", {}, false},
        {"kind", {KindFilter::videos}, true},
        {"status", {KindFilter::all, StatusFilter::inUse}, true},
        {"age", {KindFilter::all, StatusFilter::any, 1}, true},
        {"project", {KindFilter::all, StatusFilter::any, 0, "app"}, true},
        {"source", {KindFilter::all, StatusFilter::any, 0, std::nullopt, "Uploads"}, true},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(FilterBarViewModel::build(each.filters, {"app"}, {"Uploads"}).showsReset, each.reset);
    }
}

TEST(FilterBarViewModel, ChoosingAnOptionSetsItsFilterAlone) {
    // Two filters are already set, so a choice in another picker that disturbed Images or Uploads
    // would show up below.
    const FileFilters start{KindFilter::images, StatusFilter::any, 0, std::nullopt, "Uploads"};
    const auto vm = FilterBarViewModel::build(start, {"app", "shop"}, {"Uploads"});
    EXPECT_EQ(vm.pickers[0].chosen, 1);
    EXPECT_EQ(vm.pickers[4].chosen, 1);

    // choose takes the current filters and returns the changed ones. The expected value restarts
    // from start before each choice because the results don't build on one another.
    FileFilters expected = start;
    // Option 3 of Age is "Older than 30 days": 0 is any age, 1 is 1 day, 2 is 7 days.
    expected.olderThanDays = 30;
    EXPECT_EQ(vm.choose(PickerKind::age, 3, start), expected);
    expected = start;
    // Projects start at index 1, after "All projects", so 2 picks the second one, "shop".
    expected.project = "shop";
    EXPECT_EQ(vm.choose(PickerKind::project, 2, start), expected);
    expected = start;
    // The neutral option clears the field to no value; it doesn't store the text "Anywhere".
    expected.source.reset();
    EXPECT_EQ(vm.choose(PickerKind::where, 0, start), expected);
    expected = start;
    expected.status = StatusFilter::removable;
    EXPECT_EQ(vm.choose(PickerKind::status, 1, start), expected);
    // Kind has options 0 to 3, so 9 is out of range and the filters come back unchanged.
    EXPECT_EQ(vm.choose(PickerKind::kind, 9, start), start); // no such option
}

TEST(FilterBarViewModel, AValueNotAmongTheChoicesShowsAsItsOwnOptionAndStaysInForce) {
    // Neither name is in the lists given to build. Each is added after the known choices, so with
    // one known choice it lands at index 2 and is the chosen one.
    const FileFilters filters{KindFilter::all, StatusFilter::any, 0, "gone project", "Old place"};
    const auto vm = FilterBarViewModel::build(filters, {"app"}, {"Uploads"});
    EXPECT_EQ(vm.pickers[3].titles, titles({"All projects", "app", "gone project"}));
    EXPECT_EQ(vm.pickers[3].chosen, 2);
    EXPECT_EQ(vm.pickers[4].titles, titles({"Anywhere", "Uploads", "Old place"}));
    EXPECT_EQ(vm.pickers[4].chosen, 2);
    EXPECT_TRUE(vm.showsReset);
    // Names that look like interface words are shown as they are.
    EXPECT_EQ(FilterBarViewModel::build({}, {"All projects", "Reset"}, {}).pickers[3].titles,
              titles({"All projects", "All projects", "Reset"}));
}

} // namespace
