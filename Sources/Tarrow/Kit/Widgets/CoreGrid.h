#pragma once
// The load of each CPU core as a grid of small bars: the core's number, a bar coloured by
// how busy it is, and the percentage. One widget paints every cell, so a refresh of many
// cores costs one repaint.

#include <QFont>
#include <QWidget>

#include <vector>

class CoreGrid : public QWidget {
public:
    struct Layout {
        int columns = 4;
        int columnSpacing = 18;
        int rowSpacing = 8;
        int labelWidth = 18;
        int valueWidth = 44;
        int partSpacing = 8;
    };

    explicit CoreGrid(Layout layout, QWidget* parent = nullptr);
    // Busy percentages (0–100), one per core in core order.
    void setCores(std::vector<double> cores);
    // Keeps the rows of `cores` cores while fewer are set (none before the first reading), so
    // that the grid is as tall from the start as once they come.
    void reserve(int cores);
    const std::vector<double>& cores() const { return cores_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int rows() const;
    int rowHeight() const;

    Layout layout_;
    QFont font_;
    std::vector<double> cores_;
    int reserved_ = 0;
};
