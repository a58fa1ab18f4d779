/*
 * Lays out and paints core loads by arithmetic alone, without child widgets. setCores() and
 * reserve() set the two counts from which rows() derives the height, and paintEvent() draws only
 * the cores that are set, so reserved rows stay blank.
 */
#include "Kit/Widgets/CoreGrid.h"

#include "Kit/BarGeometry.h"
#include "Kit/CpuFigure.h"
#include "Kit/Fmt.h"
#include "Kit/Typography.h"
#include "Kit/Widgets/Bars.h"
#include "Kit/Widgets/Painting.h"

#include <QFontMetrics>
#include <QPainter>

CoreGrid::CoreGrid(Layout layout, QWidget* parent) : QWidget(parent), layout_(layout), font_(Typography::caption()) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

// Equal readings cost nothing. The sizes are compared before the move empties `cores`, and only a
// changed count asks for a new layout.
void CoreGrid::setCores(std::vector<double> cores) {
    if (cores == cores_) return;
    const bool reshaped = cores.size() != cores_.size();
    cores_ = std::move(cores);
    if (reshaped) updateGeometry();
    update();
}

void CoreGrid::reserve(int cores) {
    if (cores == reserved_) return;
    reserved_ = cores;
    updateGeometry();
}

// Rounds up over the larger of the set and reserved counts: 10 cores in 4 columns give (10 + 3) /
// 4 = 3 rows. At least one column is assumed, which avoids dividing by zero.
int CoreGrid::rows() const {
    const int columns = std::max(layout_.columns, 1);
    return (std::max(static_cast<int>(cores_.size()), reserved_) + columns - 1) / columns;
}

int CoreGrid::rowHeight() const { return QFontMetrics(font_).height(); }

// The width doesn't matter, as the column count is fixed. Three rows of 14 with spacing 8 take 3 *
// 14 + 2 * 8 = 58; no rows take 0, not a negative gap.
int CoreGrid::heightForWidth(int) const {
    const int count = rows();
    return count == 0 ? 0 : count * rowHeight() + (count - 1) * layout_.rowSpacing;
}

QSize CoreGrid::sizeHint() const { return {400, heightForWidth(400)}; }

void CoreGrid::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const Appearance appearance = Painting::appearanceOf(this);
    const QColor secondary = Theme::color(Theme::Token::secondary, appearance);
    painter.setFont(font_);
    const int columns = std::max(layout_.columns, 1);
    const double cellWidth = (width() - (columns - 1) * layout_.columnSpacing) / static_cast<double>(columns);
    // The bar gets what the fixed parts leave, and 0 in a cell too narrow for them. For a 144 wide
    // cell with label 16, value 38 and part spacing 6, that is 78.
    const double barWidth =
        std::max(0.0, cellWidth - layout_.labelWidth - layout_.valueWidth - 2.0 * layout_.partSpacing);
    const int height = rowHeight();
    for (size_t i = 0; i < cores_.size(); ++i) {
        const double value = cores_[i];
        // Cells fill row by row: with 4 columns, index 5 is in the second column of the second row
        // and is labelled 6.
        const double x = static_cast<double>(i % columns) * (cellWidth + layout_.columnSpacing);
        const double y = static_cast<double>(i / columns) * (height + layout_.rowSpacing);
        painter.setPen(secondary);
        painter.drawText(QRectF(x, y, layout_.labelWidth, height), Qt::AlignRight | Qt::AlignVCenter,
                         QString::number(i + 1));
        const double barX = x + layout_.labelWidth + layout_.partSpacing;
        paintSizeBar(painter,
                     QRectF(barX, y + (height - BarGeometry::sizeBarHeight) / 2, barWidth, BarGeometry::sizeBarHeight),
                     value / 100, CpuFigures::coreLevel(value), appearance);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(QRectF(barX + barWidth + layout_.partSpacing, y, layout_.valueWidth, height),
                         Qt::AlignRight | Qt::AlignVCenter, Fmt::cpu(value));
    }
}
