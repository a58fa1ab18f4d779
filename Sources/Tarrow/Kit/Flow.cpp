/*
 * Places boxes row by row in a single pass, tracking the current row's height and the widest row.
 */
#include "Kit/Flow.h"

#include <algorithm>
#include <limits>

FlowPlacement flow(const std::vector<QSize>& sizes, std::optional<int> width, int spacing) {
    const int available = width.value_or(std::numeric_limits<int>::max());
    FlowPlacement out;
    out.origins.reserve(sizes.size());
    int x = 0;
    int y = 0;
    int rowHeight = 0;
    int widest = 0;
    for (const QSize& size : sizes) {
        // With width 100 and spacing 10, three boxes 40 wide go to x 0, 50 and, one row down, 0.
        if (x > 0 && x + size.width() > available) {
            y += rowHeight + spacing;
            x = 0;
            rowHeight = 0;
        }
        out.origins.emplace_back(x, y);
        // Measured before `x` moves on, so the spacing after a row's last box isn't counted.
        widest = std::max(widest, x + size.width());
        x += size.width() + spacing;
        rowHeight = std::max(rowHeight, size.height());
    }
    out.size = QSize(std::min(available, widest), y + rowHeight);
    return out;
}
