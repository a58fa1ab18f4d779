#pragma once
// The widths of a table's columns when its rows are lines of widgets side by side: the name
// column takes what is left, and when that falls short of what a name needs the
// other columns give way, in an order of their own, first down to the least each can do
// with, then, for those that may, by going altogether. On a wide line, what the name has
// beyond what it is comfortable with goes to the columns that may grow, so that their texts
// are not cut beside a half-empty name column.

#include <vector>

namespace ColumnFit {

struct Column {
    int preferred = 0;      // the width it has when there is room
    int least = 0;          // the narrowest it still shows its content at
    int shrinkRank = 0;     // lower gives way first
    bool droppable = false; // may go altogether once every column is at its least
    int most = 0;           // the widest it grows to on a wide line; 0: it keeps `preferred`
};

struct Grid {
    int spacing = 0;             // between two columns
    int nameNeeds = 0;           // the name column's width below which the others give way
    std::vector<Column> columns; // every column but the name, in the order of the line
    int nameComfort = 0;         // the name column's width beyond which the others grow; 0: never
};

// Each column's width for a line `room` wide, in the order of `grid.columns`; 0 for a column
// that went. What is left of `room` is the name column's.
std::vector<int> widths(const Grid& grid, int room);
// The room a line of the grid asks for at least: every column at its least, the droppable ones
// gone, and `nameLeast` for the name.
int leastRoom(const Grid& grid, int nameLeast);

} // namespace ColumnFit
