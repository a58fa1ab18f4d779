#include "Kit/ColumnFit.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

// A name, then a status column that gives way first, a date that gives way second and goes
// last of all, and a button that never gives way.
const ColumnFit::Grid grid{10, 200, {{150, 100, 0}, {160, 120, 1, true}, {60, 60, 9}}};

int nameWidth(const std::vector<int>& widths, int room) {
    for (int width : widths)
        if (width > 0) room -= width + grid.spacing;
    return room;
}

TEST(ColumnFit, ColumnsGiveWayInTheirOrderThenTheDroppableOneGoes) {
    struct Case {
        int room;
        std::vector<int> widths;
    };
    for (const Case& c : std::vector<Case>{
             {1000, {150, 160, 60}}, // room for everything: the name takes the rest
             {600, {150, 160, 60}},  // the name has exactly what it needs
             {570, {120, 160, 60}},  // the status gives way first
             {520, {100, 130, 60}},  // both are squeezed: the status to its least, the date in part
             {500, {100, 0, 60}},    // at their least the name is still short: the date goes
             {200, {100, 0, 60}},    // nothing else gives way
         }) {
        SCOPED_TRACE(c.room);
        const std::vector<int> widths = ColumnFit::widths(grid, c.room);
        EXPECT_EQ(widths, c.widths);
        if (c.room >= 500) {
            EXPECT_GE(nameWidth(widths, c.room), 200);
        }
    }
}

// On a wide line the name keeps what it is comfortable with and the growing columns take the
// rest, each up to its most, in the line's order.
TEST(ColumnFit, OnAWideLineTheGrowingColumnsTakeTheSurplus) {
    ColumnFit::Grid wide = grid;
    wide.nameComfort = 300;
    wide.columns[0].most = 250;
    wide.columns[1].most = 200;
    struct Case {
        int room;
        std::vector<int> widths;
    };
    for (const Case& c : std::vector<Case>{
             {600, {150, 160, 60}},  // the name has less than its comfort: nothing grows
             {750, {200, 160, 60}},  // the first growing column takes the surplus
             {1000, {250, 200, 60}}, // both at their most; the name takes the rest
             {570, {120, 160, 60}},  // giving way is as before
         }) {
        SCOPED_TRACE(c.room);
        EXPECT_EQ(ColumnFit::widths(wide, c.room), c.widths);
    }
}

TEST(ColumnFit, TheLeastRoomLeavesOutWhatMayGo) { EXPECT_EQ(ColumnFit::leastRoom(grid, 80), 80 + 100 + 10 + 60 + 10); }

} // namespace
