/*
 * Gives a table line's cells fixed widths, worked out from the shared grid at the line's width
 * whenever the cells are set or the line is resized.
 */
#include "Kit/Widgets/GridLine.h"

// `grid` is kept by reference, so it must outlive the line.
GridLine::GridLine(const ColumnFit::Grid& grid, int nameLeast, QWidget* parent)
    : QWidget(parent), grid_(grid), nameLeast_(nameLeast) {}

void GridLine::setCells(std::vector<QWidget*> cells) {
    cells_ = std::move(cells);
    fit();
}

QSize GridLine::minimumSizeHint() const {
    return {ColumnFit::leastRoom(grid_, nameLeast_), QWidget::minimumSizeHint().height()};
}

void GridLine::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fit();
}

void GridLine::fit() {
    const std::vector<int> widths = ColumnFit::widths(grid_, width());
    // Stops at the shorter list: a cell beyond the widths stays as it was.
    for (size_t i = 0; i < cells_.size() && i < widths.size(); ++i) {
        cells_[i]->setFixedWidth(widths[i]);
        cells_[i]->setVisible(widths[i] > 0);
    }
}
