#pragma once
// Where a flow of boxes goes: left to right in rows, a new row when the next box would pass the
// width, like words in a line of text. One rule serves measuring and placing, so a container
// given the width it was measured with places its children exactly as measured.

#include <QPoint>
#include <QSize>

#include <optional>
#include <vector>

struct FlowPlacement {
    std::vector<QPoint> origins; // each box's top-left corner, in order
    QSize size;                  // what the flow wants: min(width, widest row) by the rows' height
};

// The first box of a row never wraps, so a box wider than `width` gets a row of its own and
// reaches past it. Without a width everything stays in one row. Boxes keep their size; each sits
// at the top of its row; `spacing` lies between neighbours and between rows.
FlowPlacement flow(const std::vector<QSize>& sizes, std::optional<int> width, int spacing);
