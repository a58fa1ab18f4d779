#pragma once
// The two columns that end a storage line: its size, right-aligned, and its level pill at the
// trailing edge of a fixed-width slot, so sizes and pills line up down a list.

class LevelPill;
class QHBoxLayout;
class QWidget;
class SecondaryLabel;

struct SizeAndLevel {
    SecondaryLabel* size;
    LevelPill* pill;
};

// Adds both columns to `row`, their widgets owned by `parent`.
SizeAndLevel addSizeAndLevel(QHBoxLayout* row, QWidget* parent, int sizeWidth, int pillWidth);
