#include "Kit/ColumnFit.h"

#include <algorithm>
#include <numeric>

namespace ColumnFit {

namespace {

// The name column's width with these widths beside it (a column of width 0 takes no spacing).
int nameWidth(const Grid& grid, const std::vector<int>& widths, int room) {
    int taken = 0;
    for (int width : widths)
        if (width > 0) taken += width + grid.spacing;
    return room - taken;
}

} // namespace

std::vector<int> widths(const Grid& grid, int room) {
    std::vector<int> out;
    for (const Column& column : grid.columns) out.push_back(column.preferred);
    std::vector<size_t> order(grid.columns.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return grid.columns[a].shrinkRank < grid.columns[b].shrinkRank; });
    if (grid.nameComfort > 0) {
        // In the line's order, each growing column takes what it wants of the surplus.
        for (size_t i = 0; i < grid.columns.size(); ++i) {
            const int surplus = nameWidth(grid, out, room) - grid.nameComfort;
            if (surplus <= 0) break;
            out[i] += std::clamp(grid.columns[i].most - out[i], 0, surplus);
        }
    }
    for (size_t i : order) {
        const int missing = grid.nameNeeds - nameWidth(grid, out, room);
        if (missing <= 0) return out;
        out[i] -= std::min(missing, std::max(0, out[i] - grid.columns[i].least));
    }
    for (size_t i : order) {
        if (nameWidth(grid, out, room) >= grid.nameNeeds) return out;
        if (grid.columns[i].droppable) out[i] = 0;
    }
    return out;
}

int leastRoom(const Grid& grid, int nameLeast) {
    int room = nameLeast;
    for (const Column& column : grid.columns)
        if (!column.droppable) room += column.least + grid.spacing;
    return room;
}

} // namespace ColumnFit
