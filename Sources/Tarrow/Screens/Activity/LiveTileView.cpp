#include "Screens/Activity/LiveTileView.h"

#include "Kit/Typography.h"
#include "Kit/Widgets/CPUCell.h"
#include "Kit/Widgets/Painting.h"
#include "Kit/Widgets/Texts.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMouseEvent>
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
    const double top = scales.yMax > 0 ? scales.yMax : 1;
    const double w = width(), h = height();
    auto place = [&](const std::pair<Instant, double>& point) {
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
            QPainterPath area = path;
            area.lineTo(place(line.points.back()).x(), h);
            area.lineTo(place(line.points.front()).x(), h);
            area.closeSubpath();
            QLinearGradient fill(0, 0, 0, h);
            fill.setColorAt(0, line.color.withOpacity(0.35).resolve(appearance));
            fill.setColorAt(1, line.color.withOpacity(0.02).resolve(appearance));
            painter.fillPath(area, fill);
        }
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
        pen.setCapStyle(Qt::FlatCap);
        painter.strokePath(path, pen);
    }
}

LiveTileView::LiveTileView(QWidget* parent, const HoverTimers& timers) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(2);
    label_ = new FittedText({}, Typography::body(), Theme::Token::secondary, 1, this);
    value_ = new FittedText({}, Typography::system(22, QFont::Bold), std::nullopt, 0.6, this);
    note_ = new FittedText({}, Typography::caption(), Theme::Token::secondary, 0.8, this);
    chart_ = new LiveChart(this);
    column->addWidget(label_);
    column->addWidget(value_);
    column->addWidget(note_);
    column->addSpacing(6);
    column->addWidget(chart_);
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
    note_->setToolTip(tile.note);
    chart_->setTile(tile);
}

QSize LiveTileView::sizeHint() const { return {10, layout()->sizeHint().height()}; }

QSize LiveTileView::minimumSizeHint() const { return {10, layout()->minimumSize().height()}; }

void LiveTileView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(Painting::rounded(rect(), 14), Painting::cardBackground(this));
}

LiveTileRow::LiveTileRow(int count, QWidget* parent, const HoverTimers& timers) : QWidget(parent) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(10);
    for (int i = 0; i < count; ++i) {
        tiles_.push_back(new LiveTileView(this, timers));
        grid->addWidget(tiles_.back(), 0, i);
        grid->setColumnStretch(i, 1);
    }
}

void LiveTileRow::setTiles(const std::vector<LiveTile>& tiles) {
    for (size_t i = 0; i < tiles_.size() && i < tiles.size(); ++i) tiles_[i]->setTile(tiles[i]);
}

void LiveTileRow::setCoreLoads(const CoreLoadSource& loads) {
    for (LiveTileView* tile : tiles_) tile->setCoreLoads(loads);
}

ChartRangePicker::ChartRangePicker(QWidget* parent) : QWidget(parent) {
    setFixedSize(220, 24);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("Range"));
    setToolTip(QStringLiteral(
        "Live is the last five minutes; the others are readings kept every ten seconds, for up to seven days"));
}

const std::array<QString, 4>& ChartRangePicker::titles() {
    static const std::array<QString, 4> titles{QStringLiteral("Live"), QStringLiteral("1 h"), QStringLiteral("24 h"),
                                               QStringLiteral("7 d")};
    return titles;
}

void ChartRangePicker::setRange(int index) {
    if (index == range_ || index < 0 || index >= static_cast<int>(titles().size())) return;
    range_ = index;
    update();
}

void ChartRangePicker::choose(int index) {
    if (index < 0 || index >= static_cast<int>(titles().size()) || index == range_) return;
    setRange(index);
    emit rangeChosen(index);
}

void ChartRangePicker::mousePressEvent(QMouseEvent* event) {
    choose(static_cast<int>(event->position().x() / (width() / static_cast<double>(titles().size()))));
}

void ChartRangePicker::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Left) choose(range_ - 1);
    else if (event->key() == Qt::Key_Right) choose(range_ + 1);
    else QWidget::keyPressEvent(event);
}

void ChartRangePicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = Painting::appearanceOf(this);
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.fillPath(Painting::rounded(bounds, 6), Painting::cardBackground(this));
    const double segment = bounds.width() / static_cast<double>(titles().size());
    const QRectF chosen(bounds.left() + segment * range_ + 2, bounds.top() + 2, segment - 4, bounds.height() - 4);
    painter.fillPath(Painting::rounded(chosen, 4), Theme::Paint(Theme::Token::accent, 0.2).resolve(appearance));
    painter.setPen(QPen(palette().color(QPalette::Mid), 1));
    painter.drawPath(Painting::rounded(bounds, 6));
    for (int i = 0; i < static_cast<int>(titles().size()); ++i) {
        const bool on = i == range_;
        painter.setFont(Typography::system(12, on ? QFont::DemiBold : QFont::Normal));
        painter.setPen(on ? Theme::color(Theme::Token::accent, appearance) : palette().color(QPalette::WindowText));
        painter.drawText(QRectF(bounds.left() + segment * i, bounds.top(), segment, bounds.height()), Qt::AlignCenter,
                         titles()[static_cast<size_t>(i)]);
    }
    if (hasFocus()) {
        painter.setPen(QPen(Theme::color(Theme::Token::accent, appearance), 1));
        painter.drawPath(Painting::rounded(chosen, 4));
    }
}
