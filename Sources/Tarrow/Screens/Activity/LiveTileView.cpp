/*
 * Draws the row of live tiles, each a label, a figure, a note and a small chart, and sets up the
 * range picker. New readings pass from the row to each tile and on to its chart, and a tile or
 * chart whose relevant values are unchanged stops there. The row then gives all its notes one
 * common height. Wrapping depends on the width, so this is done again after a resize.
 */
#include "Screens/Activity/LiveTileView.h"

#include "Kit/Typography.h"
#include "Kit/Widgets/CoresPopover.h"
#include "Kit/Widgets/Painting.h"
#include "Kit/Widgets/Texts.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

LiveChart::LiveChart(QWidget* parent) : QWidget(parent) {
    setFixedHeight(46);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void LiveChart::setTile(const LiveTile& tile) {
    // Only these values are compared, so a tile whose figure or note alone changed causes no
    // repaint of the chart.
    if (tile.lines == tile_.lines && tile.now == tile_.now && tile.span == tile_.span &&
        tile.floorMax == tile_.floorMax)
        return;
    tile_ = tile;
    setAccessibleName(tile.label + QStringLiteral(" over the chart’s range"));
    update();
}

void LiveChart::paintEvent(QPaintEvent*) {
    const ChartScales scales = LiveTiles::scales(tile_);
    const double seconds = scales.end - scales.start;
    // A scale without height would divide by zero in place, so 1 stands in for it.
    const double top = scales.yMax > 0 ? scales.yMax : 1;
    const double w = width(), h = height();
    auto place = [&](const std::pair<Instant, double>& point) {
        // A reading that is not finite is drawn on the baseline, and the rest are held between 0
        // and top. On a chart 200 wide and 46 high with a top of 100, a value of 25 taken 15
        // seconds into 60 lands at x 50, y 34.5, since y grows downwards.
        const double v = std::isfinite(point.second) ? std::clamp(point.second, 0.0, top) : 0;
        return QPointF((point.first - scales.start) / seconds * w, h - v / top * h);
    };
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(rect());
    const Appearance appearance = Painting::appearanceOf(this);
    for (const LiveLine& line : tile_.lines) {
        if (line.points.empty()) continue;
        QPainterPath path;
        path.moveTo(place(line.points.front()));
        for (size_t i = 1; i < line.points.size(); ++i) path.lineTo(place(line.points[i]));
        const QColor color = line.color.resolve(appearance);
        if (!line.faint) {
            // The copy is closed down to the baseline for the fill, while path stays open so that
            // the stroke follows the readings alone.
            QPainterPath area = path;
            area.lineTo(place(line.points.back()).x(), h);
            area.lineTo(place(line.points.front()).x(), h);
            area.closeSubpath();
            QLinearGradient fill(0, 0, 0, h);
            fill.setColorAt(0, line.color.withOpacity(0.35).resolve(appearance));
            fill.setColorAt(1, line.color.withOpacity(0.02).resolve(appearance));
            painter.fillPath(area, fill);
        }
        // A path with a single point has no segment to stroke. The dot's centre is kept 2 from the
        // left, right and bottom edges, its own radius, so it isn't cut off. The inner max keeps
        // the clamp's limits in order on a chart narrower than 4.
        if (line.points.size() == 1) { // a first reading: a dot until there is a line
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            QPointF at = place(line.points.front());
            at.setX(std::clamp(at.x(), 2.0, std::max(2.0, w - 2)));
            at.setY(std::min(at.y(), h - 2));
            painter.drawEllipse(at, 2, 2);
            continue;
        }
        QPen pen(color, line.faint ? 1.0 : 1.6);
        if (line.faint) pen.setDashPattern({3, 2});
        // Qt's default square cap would lengthen each dash by half the pen's width at both ends
        // and so narrow the gaps from 2 to 1.
        pen.setCapStyle(Qt::FlatCap);
        painter.strokePath(path, pen);
    }
}

LiveTileView::LiveTileView(QWidget* parent, const OneShotTimers& timers) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(2);
    label_ = new FittedText({}, Typography::body(), Theme::Token::secondary, 1, this);
    value_ = new FittedText({}, Typography::system(22, QFont::Bold), std::nullopt, 0.6, this);
    // The notes say what the figure is made of ("Of 16 cores · mostly API rate limits"): at the
    // window's smallest width a tile is about 130 points across, and a note needs up to four lines.
    note_ = new ClampedText({}, Typography::caption(), Theme::Token::secondary, 4, this);
    // The note's preferred width is ignored, so a long note wraps instead of widening the tile.
    note_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setNoteLines(1);
    chart_ = new LiveChart(this);
    column->addWidget(label_);
    column->addWidget(value_);
    column->addWidget(note_);
    column->addSpacing(6);
    column->addWidget(chart_);
    // The callback reads the tile and the core loads when it is called, so later changes reach the
    // popover without setting it up again.
    hover_ = new HoverPopover(
        this, [this](QPoint) { return coresSpot(QString(), rect(), tile_.popover, coreLoads_); }, timers());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void LiveTileView::setTile(const LiveTile& tile) {
    if (tile == tile_) return;
    tile_ = tile;
    label_->setText(tile.label);
    value_->setText(tile.value);
    note_->setText(tile.note);
    chart_->setTile(tile);
}

// Measures at the width left between the margins: a tile 130 wide leaves 102 for the text. An
// empty note still takes one line.
int LiveTileView::noteLinesNeeded() const {
    const QMargins margins = layout()->contentsMargins();
    return std::max(1, static_cast<int>(note_->lines(width() - margins.left() - margins.right()).size()));
}

// Must use the same font the note was created with, or the height would not match whole lines of
// text.
void LiveTileView::setNoteLines(int lines) {
    note_->setFixedHeight(lines * QFontMetrics(Typography::caption()).lineSpacing());
}

// The width of 10 is a token value that keeps the texts from setting the column's width. The
// height is the layout's, so it follows the note's line count.
QSize LiveTileView::sizeHint() const { return {10, layout()->sizeHint().height()}; }

QSize LiveTileView::minimumSizeHint() const { return {10, layout()->minimumSize().height()}; }

void LiveTileView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(Painting::rounded(rect(), 14), Painting::figureCardBackground(this));
}

LiveTileRow::LiveTileRow(int count, QWidget* parent, const OneShotTimers& timers) : QWidget(parent) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(10);
    for (int i = 0; i < count; ++i) {
        tiles_.push_back(new LiveTileView(this, timers));
        grid->addWidget(tiles_.back(), 0, i);
        // Equal stretch shares the width evenly between the columns.
        grid->setColumnStretch(i, 1);
    }
}

// Tiles are matched by position. Surplus entries are ignored, and widgets without an entry keep
// what they showed.
void LiveTileRow::setTiles(const std::vector<LiveTile>& tiles) {
    for (size_t i = 0; i < tiles_.size() && i < tiles.size(); ++i) tiles_[i]->setTile(tiles[i]);
    fitNotes();
}

void LiveTileRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitNotes();
}

// The largest need has to be known before any height is set, hence two passes. Needs of 1, 3 and 2
// lines give all three notes 3 lines, so that the charts below them line up.
void LiveTileRow::fitNotes() {
    int lines = 1;
    for (const LiveTileView* tile : tiles_) lines = std::max(lines, tile->noteLinesNeeded());
    for (LiveTileView* tile : tiles_) tile->setNoteLines(lines);
}

void LiveTileRow::setCoreLoads(const CoreLoadSource& loads) {
    for (LiveTileView* tile : tiles_) tile->setCoreLoads(loads);
}

// SegmentedPicker does the choosing; the constructor supplies the labels and connects its chosen
// signal to rangeChosen.
ChartRangePicker::ChartRangePicker(QWidget* parent)
    : SegmentedPicker({QStringLiteral("Live"), QStringLiteral("1 h"), QStringLiteral("24 h"), QStringLiteral("7 d")},
                      220, parent) {
    setAccessibleName(QStringLiteral("Range"));
    setToolTip(QStringLiteral(
        "Live is the last five minutes; the others are readings kept every ten seconds, for up to seven days"));
    connect(this, &SegmentedPicker::chosen, this, &ChartRangePicker::rangeChosen);
}
