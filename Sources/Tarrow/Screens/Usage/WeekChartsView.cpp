/*
 * Draws two charts over a fixed week and a scale of 0 to 100 percent, both on a shared frame that
 * owns the axes and the styling. Each chart adds its series once in its constructor and keeps the
 * pointers; apply then sets the week and replaces the points. The frame remembers each series with
 * its theme colour, so a palette change can repaint them all without new data. A view model with
 * no week start hides the plot and leaves the old points in place.
 */
#include "Screens/Usage/WeekChartsView.h"

#include "Kit/Typography.h"
#include "Kit/Widgets/Cards.h"
#include "Kit/Widgets/Painting.h"
#include "Kit/Widgets/Texts.h"

#include <QAreaSeries>
#include <QBoxLayout>
#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QEvent>
#include <QGraphicsLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineSeries>
#include <QPainter>
#include <QStackedLayout>
#include <QValueAxis>

#include <cmath>

namespace {

constexpr int daysInWeek = 7;

// The instant's milliseconds are rounded because Qt's date takes a whole number of them.
QDateTime dateTime(Instant instant) { return QDateTime::fromMSecsSinceEpoch(std::llround(instant.milliseconds())); }

// QDateTimeAxis places points by milliseconds since the epoch, so x must be in that unit and not
// in the seconds that weekSeconds uses.
QList<QPointF> chartPoints(const WeekCharts::Points& points) {
    QList<QPointF> list;
    list.reserve(static_cast<qsizetype>(points.size()));
    for (const auto& [t, percent] : points) list.append(QPointF(t.milliseconds(), percent));
    return list;
}

// The dash lengths are in points and the width must not be zero, as they are divided by it. A dash
// of 4 and 3 at width 2 becomes 2 and 1.5 line widths, which Qt draws as 4 and 3 again.
QPen pen(const QColor& color, double width, const QList<qreal>& dash) {
    QPen line(color, width);
    if (!dash.isEmpty()) {
        // Qt measures dashes in line widths.
        QList<qreal> pattern;
        for (qreal length : dash) pattern.append(length / width);
        line.setDashPattern(pattern);
        // Qt's default square cap adds half a line width to each end of a dash; at width 2 a 4 and
        // 3 pattern would look like 6 and 1.
        line.setCapStyle(Qt::FlatCap);
    }
    return line;
}

// The allowance's step line beside the accent-filled use: the working blue is all but the
// dark appearance's accent, so the line is the neutral grey of a guide.
const Theme::Paint allowanceColor = Theme::Token::gray;

// The legend's box: the surrounding background, opaque, with rounded corners; the grid lines
// under it would otherwise cut through the legend's dots and words.
class LegendBox : public QWidget {
public:
    explicit LegendBox(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The palette is read at each paint, so the box takes on a new appearance without a
        // handler of its own.
        painter.fillPath(Painting::rounded(rect(), 6), palette().color(QPalette::Base));
    }
};

} // namespace

// Sets up the axes and the view without any series; charts add theirs afterwards through addLine
// and addArea.
WeekChartFrame::WeekChartFrame(const QString& accessibleName, int percentMarks, QWidget* parent) : QWidget(parent) {
    chart_ = new QChart;
    chart_->legend()->hide();
    chart_->setBackgroundVisible(false);
    chart_->setMargins(QMargins(0, 0, 0, 0));
    chart_->layout()->setContentsMargins(0, 0, 0, 0);
    time_ = new QDateTimeAxis(chart_);
    // Both ends of the range carry a mark, so seven days need eight.
    time_->setTickCount(daysInWeek + 1);
    time_->setFormat(QStringLiteral("ddd"));
    time_->setLabelsFont(Typography::caption());
    percent_ = new QValueAxis(chart_);
    percent_->setRange(0, 100);
    // The count includes both ends: 3 gives marks at 0, 50 and 100, and 5 gives one every 25
    // percent.
    percent_->setTickCount(percentMarks);
    percent_->setLabelFormat(QStringLiteral("%.0f%%"));
    percent_->setLabelsFont(Typography::caption());
    // The axes must belong to the chart before addLine and addArea attach series to them.
    chart_->addAxis(time_, Qt::AlignBottom);
    chart_->addAxis(percent_, Qt::AlignLeft);

    view_ = new QChartView(chart_, this);
    view_->setFocusPolicy(Qt::NoFocus); // a picture, with nothing to do with the keyboard
    view_->setRenderHint(QPainter::Antialiasing);
    view_->setFrameShape(QFrame::NoFrame);
    view_->setBackgroundBrush(Qt::NoBrush);
    view_->setStyleSheet(QStringLiteral("background: transparent"));
    view_->setAccessibleName(accessibleName);
    view_->setMinimumHeight(120);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    restyle();
}

QLineSeries* WeekChartFrame::addLine(Theme::Paint color, double width, QList<qreal> dash) {
    auto* series = new QLineSeries(chart_);
    // A series has to be in the chart before an axis can be attached to it, so this step comes
    // first.
    chart_->addSeries(series);
    series->attachAxis(time_);
    series->attachAxis(percent_);
    // Records the theme colour rather than a resolved one, so that restyle can resolve it again
    // for another palette.
    styled_.push_back({series, color, width, std::move(dash), 0});
    restyle();
    return series;
}

// Without a lower series the fill runs down to the x axis, which is 0 here. Callers supply the
// points through the area's upperSeries.
QAreaSeries* WeekChartFrame::addArea(Theme::Paint color, double opacity) {
    // QAreaSeries does not take ownership of its upper line, so the chart is made its parent.
    auto* upper = new QLineSeries(chart_);
    auto* area = new QAreaSeries(upper);
    chart_->addSeries(area);
    area->attachAxis(time_);
    area->attachAxis(percent_);
    styled_.push_back({area, color, 2, {}, opacity});
    restyle();
    return area;
}

void WeekChartFrame::setWeek(Instant start) {
    time_->setRange(dateTime(start), dateTime(start + WeekCharts::weekSeconds));
}

void WeekChartFrame::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The pens and brushes hold colours already resolved, so they would keep the old appearance
    // without this.
    if (event->type() == QEvent::PaletteChange) restyle();
}

// Resolves each colour against this widget and applies it to the axes and the recorded series. It
// runs after each added series and on a palette change, so it must be harmless to repeat.
void WeekChartFrame::restyle() {
    const QColor labels = Painting::resolve(Theme::Token::secondary, this);
    QColor grid = labels;
    grid.setAlphaF(0.25f);
    for (QAbstractAxis* axis : {static_cast<QAbstractAxis*>(time_), static_cast<QAbstractAxis*>(percent_)}) {
        axis->setLabelsColor(labels);
        axis->setGridLineColor(grid);
        axis->setLinePenColor(grid);
    }
    for (const Styled& item : styled_) {
        const QColor color = Painting::resolve(item.color, this);
        // The area is outlined in the full colour and filled with the same colour at its own
        // opacity; a line has a pen only.
        if (auto* area = qobject_cast<QAreaSeries*>(item.series)) {
            area->setPen(pen(color, item.width, item.dash));
            QColor fill = color;
            fill.setAlphaF(static_cast<float>(item.fillOpacity));
            area->setBrush(fill);
        } else if (auto* line = qobject_cast<QLineSeries*>(item.series)) {
            line->setPen(pen(color, item.width, item.dash));
        }
    }
}

// ---- The week's allowance.

WeekAllowanceChart::WeekAllowanceChart(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("weekAllowanceChart"));
    frame_ = new WeekChartFrame(WeekAllowanceChartViewModel::accessibleName, 3, this);
    allowance_ = frame_->addLine(allowanceColor, 2, {4, 3});
    // Only the area's edge is kept, because replacing its points is enough to move the fill with
    // it.
    used_ = frame_->addArea(Theme::Token::accent, 0.25)->upperSeries();
    now_ = frame_->addLine(Theme::Paint(Theme::Token::secondary, 0.5), 1, {2, 2});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame_);

    // The box is left out of the layout so that it can lie over the plot; placeLegend sets its
    // size and position.
    legend_ = new LegendBox(this);
    auto* row = new QHBoxLayout(legend_);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(12);
    row->addWidget(new LegendItem(allowanceColor, QStringLiteral("Allowance so far"), legend_));
    row->addWidget(new LegendItem(Theme::Token::accent, QStringLiteral("Used"), legend_));
    // The plot area is known once the chart has laid itself out, after the widget's own layout.
    connect(frame_->chart(), &QChart::plotAreaChanged, this, [this] {
        // Queued so that the move runs from the event loop, after the layout pass in progress.
        // With this widget as the context, the call is dropped if the widget is destroyed first.
        QMetaObject::invokeMethod(
            this, [this] { placeLegend(); }, Qt::QueuedConnection);
    });
    frame_->setVisible(false);
    legend_->setVisible(false);
}

// Frame and legend are shown or hidden together, and without a week start nothing else is touched.
void WeekAllowanceChart::apply(const WeekAllowanceChartViewModel& vm) {
    vm_ = vm;
    frame_->setVisible(vm.weekStart.has_value());
    legend_->setVisible(vm.weekStart.has_value());
    if (!vm.weekStart) return;
    frame_->setWeek(*vm.weekStart);
    allowance_->replace(chartPoints(vm.allowance));
    used_->replace(chartPoints(vm.used));
    // Two points at the same time, at 0 and 100 percent, make a vertical line across the plot at
    // the present moment.
    now_->replace(chartPoints({{vm.now, 0.0}, {vm.now, 100.0}}));
    // New data need not change the plot area or the widget's size, so neither of the other
    // triggers can be relied on here.
    placeLegend();
}

void WeekAllowanceChart::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeLegend();
}

// Maps the plot's top left corner from the scene to the view, then to this widget. The view fills
// the frame without margins, so its coordinates serve as the frame's. With the frame at the
// origin, a corner at 38, 6 puts the box at 42, 10.
void WeekAllowanceChart::placeLegend() {
    legend_->adjustSize();
    const QPointF corner = frame_->view()->mapFromScene(frame_->chart()->plotArea().topLeft());
    legend_->move(frame_->mapTo(this, corner.toPoint()) + QPoint(4, 4));
    // The frame is a sibling that covers the same area, so the legend has to be on top of it.
    legend_->raise();
}

// ---- The weekly limit against the pace.

WeeklyLimitChart::WeeklyLimitChart(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("weeklyLimitChart"));
    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    empty_ = new EmptyNote(QStringLiteral("Needs a weekly limit reading."), this);
    // The note must be added first: apply selects pages by index, 0 for the note and 1 for the
    // chart.
    stack_->addWidget(empty_);

    auto* page = new QWidget(this);
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(0, 0, 0, 0);
    frame_ = new WeekChartFrame(WeeklyLimitChartViewModel::accessibleName, 5, page);
    pace_ = frame_->addLine(Theme::Token::working, 2, {4, 3});
    used_ = frame_->addLine(Theme::Token::accent, 2, {});
    grid->addWidget(frame_, 0, 0);
    overlay_ = new SecondaryLabel(QString(), Typography::caption(), page);
    overlay_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Shares the grid cell of the frame, which centres the label over the plot.
    grid->addWidget(overlay_, 0, 0, Qt::AlignCenter);
    stack_->addWidget(page);
}

void WeeklyLimitChart::apply(const WeeklyLimitChartViewModel& vm) {
    vm_ = vm;
    // A missing week start selects the note, and the return below leaves the hidden chart's points
    // as they were.
    stack_->setCurrentIndex(vm.weekStart ? 1 : 0);
    if (!vm.weekStart) return;
    frame_->setWeek(*vm.weekStart);
    pace_->replace(chartPoints(vm.pace));
    used_->replace(chartPoints(vm.used));
    // The text is cleared as well as hidden, so no old message stays in the label.
    overlay_->setText(vm.overlay.value_or(QString()));
    overlay_->setVisible(vm.overlay.has_value());
}
