#pragma once
// A line of a table drawn as widgets side by side (a heading line or a row): the cells of
// its columns after the name get the widths of the grid at the line's width, so that every
// line of the table agrees and a narrow window squeezes the columns that give way first
// instead of cutting the last ones off.

#include "Kit/ColumnFit.h"

#include <QWidget>

#include <vector>

class GridLine : public QWidget {
public:
    // `nameLeast`: the narrowest the name column gets before the line stops shrinking.
    GridLine(const ColumnFit::Grid& grid, int nameLeast, QWidget* parent = nullptr);
    // The cells of the grid's columns, in its order; a cell of a column that goes is hidden.
    void setCells(std::vector<QWidget*> cells);
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fit();

    const ColumnFit::Grid& grid_;
    int nameLeast_;
    std::vector<QWidget*> cells_;
};
