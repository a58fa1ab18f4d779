/*
 * Paints the stacked bars with their axis, and the grid of seven days by 24 hours. Each apply
 * stores the model and asks for a repaint; painting then works from that copy and the widget's
 * current size, so a resize needs no new model. StackedBarChart passes one model on to the bars,
 * the legend and the caption. The heat map uses cellRect for painting and for tooltips, so that
 * the text belongs to the cell under the pointer.
 */
#include "Screens/Usage/TokenChartsView.h"

#include "Kit/Typography.h"
#include "Kit/Widgets/Cards.h"
#include "Kit/Widgets/Painting.h"
#include "Kit/Widgets/Texts.h"
#include "Usage/UsageText.h"

#include <QBoxLayout>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {

constexpr int axisWidth = 44;   // the value labels at the leading edge
constexpr int labelHeight = 16; // the bar labels under the bars
constexpr double barGap = 0.25; // of a bar's slot
constexpr int dayLabelWidth = 30;
constexpr int cellGap = 3;

} // namespace

StackedBars::StackedBars(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void StackedBars::apply(const StackedBarsViewModel& vm) {
    vm_ = vm;
    // One total per label: the labels decide how many bars there are, and values beyond them are
    // left out of the sums.
    totals_.assign(vm.labels.size(), 0);
    for (const auto& series : vm.series)
        for (size_t i = 0; i < series.values.size() && i < totals_.size(); ++i)
            totals_[i] += static_cast<double>(series.values[i]);
    setAccessibleName(vm.accessibleName);
    update();
}

std::vector<double> StackedBars::ticks(double top) {
    // Written as a negation so that NaN is caught along with zero and negative values, before the
    // logarithm.
    if (!(top > 0)) return {0};
    // A round step of 1, 2 or 5 × a power of ten giving at most four steps.
    const double rough = top / 4;
    // For a top of 700 the rough step is 175 and the power 100; 100 is too small, so 200 is
    // chosen. The marks are 0, 200, 400, 600 and, added at the end to reach past the top, 800.
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    double step = power;
    for (double factor : {1.0, 2.0, 5.0, 10.0})
        if (factor * power >= rough) {
            step = factor * power;
            break;
        }
    std::vector<double> marks;
    // The small tolerance admits a last mark that repeated addition has put a hair above top.
    for (double value = 0; value <= top + step * 1e-9; value += step) marks.push_back(value);
    if (marks.back() < top) marks.push_back(marks.back() + step);
    return marks;
}

void StackedBars::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = Painting::appearanceOf(this);
    const QColor secondary = Theme::color(Theme::Token::secondary, appearance);
    QColor grid = secondary;
    grid.setAlphaF(0.25f);
    // What is left beside the value labels and above the bar labels. Since y grows downwards,
    // marks and bars are measured up from plot.bottom().
    const QRectF plot(axisWidth, 6, width() - axisWidth, height() - labelHeight - 6);

    const double largest = totals_.empty() ? 0 : *std::max_element(totals_.begin(), totals_.end());
    const std::vector<double> marks = vm_.normalised ? std::vector<double>{0, 25, 50, 75, 100} : ticks(largest);
    // An empty chart has the single mark 0; the floor of 1 keeps the divisions by top valid.
    const double top = std::max(marks.back(), 1.0);
    painter.setFont(Typography::caption());
    for (double mark : marks) {
        const double y = plot.bottom() - mark / top * plot.height();
        painter.setPen(QPen(grid, 1));
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        painter.setPen(secondary);
        const QString text = vm_.normalised ? QString::number(static_cast<int>(mark)) + QLatin1Char('%')
                                            : QString::fromStdString(PlanMath::count(static_cast<int64_t>(mark)));
        painter.drawText(QRectF(0, y - 8, axisWidth - 6, 16), Qt::AlignRight | Qt::AlignVCenter, text);
    }

    const size_t count = vm_.labels.size();
    if (count == 0) return;
    // With 24 labels on a plot 480 wide, a slot is 20 and its bar 15, leaving 2.5 free on either
    // side.
    const double slot = plot.width() / static_cast<double>(count);
    const double barWidth = slot * (1 - barGap);
    for (size_t i = 0; i < count; ++i) {
        const double left = plot.left() + slot * static_cast<double>(i) + (slot - barWidth) / 2;
        // Normalised bars are stretched to a stack of 100: in a total of 400, a series with 100
        // takes 25. A bar without tokens gets scale 0, which avoids dividing by zero.
        const double scale = vm_.normalised ? (totals_[i] > 0 ? 100 / totals_[i] : 0) : 1;
        double base = plot.bottom();
        for (const auto& series : vm_.series) {
            // Read without a bounds check, so each series needs a value for every label.
            const double value = static_cast<double>(series.values[i]) * scale;
            if (value <= 0) continue;
            const double h = value / top * plot.height();
            painter.fillRect(QRectF(left, base - h, barWidth, h), series.color.resolve(appearance));
            // The next series starts on top of this one, so the model's order of series runs from
            // the bottom up.
            base -= h;
        }
        if (!vm_.labels[i].isEmpty()) {
            painter.setPen(secondary);
            // Reaches 30 past the bar on both sides, so a text wider than its bar still fits;
            // blank labels between the filled ones keep neighbours apart.
            painter.drawText(QRectF(left - 30, plot.bottom() + 2, barWidth + 60, labelHeight),
                             Qt::AlignHCenter | Qt::AlignTop, vm_.labels[i]);
        }
    }
}

StackedBarChart::StackedBarChart(int chartHeight, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    bars_ = new StackedBars(this);
    bars_->setFixedHeight(chartHeight);
    column->addWidget(bars_);
    legend_ = new LegendRow(this);
    column->addWidget(legend_);
    caption_ = new SecondaryLabel(QString(), Typography::caption(), this);
    column->addWidget(caption_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void StackedBarChart::apply(const StackedBarsViewModel& vm) {
    // An equal model ends here, which spares the repaint and a new legend.
    if (vm == vm_) return;
    vm_ = vm;
    bars_->apply(vm);
    std::vector<std::pair<Theme::Paint, QString>> entries;
    for (const auto& series : vm.series) entries.emplace_back(series.color, series.model);
    legend_->setEntries(entries);
    caption_->setText(vm.caption);
    caption_->setVisible(!vm.caption.isEmpty());
}

// ---- Heatmap

Heatmap::Heatmap(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(190);
}

void Heatmap::apply(const HeatmapViewModel& vm) {
    vm_ = vm;
    setAccessibleName(vm.accessibleName);
    update();
}

QRectF Heatmap::cellRect(int day, int hour) const {
    // Seven rows use seven gaps, the last one above the hour labels; 24 columns use 23 gaps, plus
    // one after the day names. At 600 wide a cell is (600 - 30 - 3 - 69) / 24 = 20.75, so hour 1
    // starts at 33 + 23.75 = 56.75.
    const double rowHeight = (height() - labelHeight - 7.0 * cellGap) / 7.0;
    const double cellWidth = (width() - dayLabelWidth - cellGap - 23.0 * cellGap) / 24.0;
    return QRectF(dayLabelWidth + cellGap + hour * (cellWidth + cellGap), day * (rowHeight + cellGap), cellWidth,
                  rowHeight);
}

void Heatmap::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = Painting::appearanceOf(this);
    painter.setFont(Typography::system(10));
    painter.setPen(Theme::color(Theme::Token::secondary, appearance));
    for (int d = 0; d < 7; ++d) {
        const QRectF first = cellRect(d, 0);
        painter.drawText(QRectF(0, first.top(), dayLabelWidth, first.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         HeatmapViewModel::days[d]);
        for (int h = 0; h < 24; ++h)
            painter.fillPath(Painting::rounded(cellRect(d, h), 3),
                             vm_.cells[static_cast<size_t>(d)][static_cast<size_t>(h)].color.resolve(appearance));
    }
    for (int h : {0, 6, 12, 18}) {
        // Row 6 is the last one, so the hours stand under the grid, each at the left edge of its
        // column.
        const QRectF cell = cellRect(6, h);
        painter.drawText(QRectF(cell.left(), cell.bottom() + cellGap, 40, labelHeight), Qt::AlignLeft | Qt::AlignTop,
                         QString::number(h));
    }
}

// One widget holds all the cells, so the tooltip is looked up by position. In a gap or on a label
// the old text is hidden and the event still counts as handled. Other events must go on to
// QWidget::event, or painting and input would stop.
bool Heatmap::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        for (int d = 0; d < 7; ++d)
            for (int h = 0; h < 24; ++h)
                if (cellRect(d, h).contains(help->pos())) {
                    QToolTip::showText(help->globalPos(),
                                       vm_.cells[static_cast<size_t>(d)][static_cast<size_t>(h)].help, this);
                    return true;
                }
        QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}
