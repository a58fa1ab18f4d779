/*
 * Draws the daily budget block from finished view models; shares, texts and colour choices arrive
 * ready made, and only geometry is worked out here. DailyBudgetSection::apply is the way in: it
 * either shows a note in place of the content or passes each part of the model to the child that
 * shows it. The ring and the table rows keep a copy of their part and paint from it, resolving
 * theme colours at each paint. The two figures are labels instead, so their colour has to be set
 * again when the palette changes.
 */
#include "Screens/Usage/DailyBudgetView.h"

#include "Kit/Typography.h"
#include "Kit/Widgets/Bars.h"
#include "Kit/Widgets/Cards.h"
#include "Kit/Widgets/Painting.h"
#include "Kit/Widgets/Texts.h"
#include "Screens/Usage/WeekChartsView.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The ring's path is 120 - 2 * 8 = 104 across, a radius of 52, and its 14 wide stroke covers radii
// 45 to 59, just inside the frame's 60. The overflow arc runs at 52 + 12 = 64 and covers 61 to 67,
// which leaves a gap of 2 to the ring and reaches 7 beyond the frame. The margin of 8 takes that
// up, so change these values together.
constexpr int ringFrame = 120;
constexpr int ringInset = 8;
constexpr double ringWidth = 14;
constexpr double overflowOutset = 12;
constexpr double overflowWidth = 6;
// The overflow arc reaches beyond the ring's frame; the widget leaves room for it.
constexpr int ringMargin = 8;

constexpr int columnSpacing = 14;
// In order: title with detail, bar, budget used, weekly share, tokens. The fixed widths add up to
// 530 and the four gaps to 56, so the bar gets the table's width less 586.
constexpr std::array<int, 5> columnWidths{320, 0, 80, 70, 60}; // 0: what is left
constexpr double barHeight = 6;
constexpr double markWidth = 1.5;
constexpr double markHeight = 12;
// A day's divider: the faint separator line at 60 % (gray is about twice as strong as a separator).
constexpr double dividerOpacity = 0.3;

// Degrees clockwise from twelve o'clock, in Qt's sixteenths of a degree.
int clockwiseSpan(double fraction) { return -static_cast<int>(std::lround(fraction * 360 * 16)); }

} // namespace

// ---- Donut

Donut::Donut(QWidget* parent) : QWidget(parent) {
    // 120 + 2 * 8 = 136 on each side, so a layout places the ring with its margin included.
    setFixedSize(ringFrame + 2 * ringMargin, ringFrame + 2 * ringMargin);
}

// The figure is painted rather than held by a label, so assistive tools learn it only through the
// accessible name.
void Donut::apply(const DonutViewModel& vm) {
    vm_ = vm;
    setAccessibleName(vm.accessibleName);
    update();
}

// Paints from back to front: the faint full track, the filled arc, the outer arc for the excess,
// then the label. A fraction of 1.25 gives a closed ring and a quarter turn outside it.
void Donut::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(ringMargin, ringMargin, ringFrame, ringFrame);
    const QRectF ring = frame.adjusted(ringInset, ringInset, -ringInset, -ringInset);

    QPen track(Painting::resolve(Theme::Paint(Theme::Token::secondary, 0.15), this), ringWidth);
    track.setCapStyle(Qt::FlatCap);
    painter.setPen(track);
    painter.drawEllipse(ring);

    const QColor color = Painting::resolve(vm_.color, this);
    // A fraction that is infinite or not a number draws no arc; the track and the label still
    // appear.
    if (std::isfinite(vm_.fraction)) {
        const double filled = std::clamp(vm_.fraction, 0.0, 1.0);
        // Round caps would leave a dot at the top even for an arc of no length, so zero is
        // skipped.
        if (filled > 0) {
            QPen arc(color, ringWidth);
            arc.setCapStyle(Qt::RoundCap);
            painter.setPen(arc);
            // Qt counts angles anticlockwise from three o'clock in sixteenths of a degree. 90 * 16
            // is therefore the top, and the negative span runs clockwise: a quarter is -1440.
            painter.drawArc(ring, 90 * 16, clockwiseSpan(filled));
        }
        if (vm_.fraction > 1) {
            QPen overflow(Painting::resolve(Theme::Token::leftover, this), overflowWidth);
            overflow.setCapStyle(Qt::RoundCap);
            painter.setPen(overflow);
            const QRectF outer = ring.adjusted(-overflowOutset, -overflowOutset, overflowOutset, overflowOutset);
            // The excess stops at one full turn, so fractions of 2 and above look alike here and
            // only the label can tell them apart.
            painter.drawArc(outer, 90 * 16, clockwiseSpan(std::min(vm_.fraction - 1, 1.0)));
        }
    }

    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(Typography::system(20, QFont::Bold));
    painter.drawText(frame, Qt::AlignCenter, vm_.label);
}

// ---- StatLine

StatLine::StatLine(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    label_ = new SecondaryLabel(QString(), Typography::caption(), this);
    value_ = new QLabel(this);
    value_->setTextFormat(Qt::PlainText);
    value_->setFont(Typography::system(20, QFont::Bold));
    note_ = new SecondaryLabel(QString(), Typography::caption(), this);
    column->addWidget(label_);
    column->addWidget(value_);
    column->addWidget(note_);
}

// The model is kept because recolour needs its optional colour again at later palette changes.
void StatLine::apply(const StatLineViewModel& vm) {
    vm_ = vm;
    label_->setText(vm.label);
    value_->setText(vm.value);
    note_->setText(vm.note);
    recolour();
}

QString StatLine::value() const { return value_->text(); }

// The value label's palette holds a colour resolved for the old theme, so it is resolved afresh.
void StatLine::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) recolour();
}

// Without a colour in the model the figure takes this widget's normal text colour. The new palette
// is set on the child label, so the change event it causes goes there and doesn't lead back here.
void StatLine::recolour() {
    QPalette colours = value_->palette();
    colours.setColor(QPalette::WindowText,
                     vm_.color ? Painting::resolve(*vm_.color, this) : palette().color(QPalette::WindowText));
    value_->setPalette(colours);
}

// ---- BudgetDays

// One painted line of the table: its header, a day or the totals.
class BudgetDays::Row : public QWidget {
public:
    enum class Kind { header, day, totals };

    // The height is fixed by kind and only the width stretches, so the table's height depends on
    // the number of visible rows alone.
    Row(Kind kind, QWidget* parent) : QWidget(parent), kind_(kind) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(kind == Kind::header ? 22 : kind == Kind::day ? 44 : 48);
    }
    // Used for days and totals; the header row is never given a model and paints the fixed column
    // titles instead.
    void apply(const BudgetDayRow& row) {
        row_ = row;
        if (kind_ == Kind::totals)
            setAccessibleName(QStringList{row.title, row.detail, row.budgetUsed, row.weekly, row.tokens}.join(", "));
        update();
    }

protected:
    // The header paints its titles and rule and returns early. Days and totals share the rest and
    // differ in font weight, token colour and the divider.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Appearance appearance = Painting::appearanceOf(this);
        const QColor primary = palette().color(QPalette::WindowText);
        const QColor secondary = Theme::color(Theme::Token::secondary, appearance);
        const std::array<QRectF, 5> cells = columns();

        if (kind_ == Kind::header) {
            painter.setFont(Typography::caption());
            painter.setPen(secondary);
            const std::array<Qt::Alignment, 5> aligns{Qt::AlignLeft, Qt::AlignLeft, Qt::AlignRight, Qt::AlignRight,
                                                      Qt::AlignRight};
            for (size_t i = 0; i < cells.size(); ++i) {
                // The cell loses 4 at the bottom, which lifts the titles clear of the rule painted
                // on the row's last pixel line.
                const QRectF cell = cells[i].adjusted(0, 0, 0, -4);
                painter.drawText(
                    cell, aligns[i] | Qt::AlignVCenter,
                    elided(painter, BudgetDaysViewModel::headers[static_cast<qsizetype>(i)], cell.width()));
            }
            painter.fillRect(QRectF(0, height() - 1, width(), 1), Theme::color(Theme::Token::gray, appearance));
            return;
        }

        // Emphasis makes only the title bolder; the figures are bold in the totals row alone.
        const bool bold = row_.emphasised;
        const QFont title = Typography::system(13, bold ? QFont::DemiBold : QFont::Normal);
        const QFont caption = Typography::caption();
        const QFont figure = Typography::system(13, kind_ == Kind::totals ? QFont::DemiBold : QFont::Normal);
        const QRectF first = cells[0];
        painter.setFont(title);
        painter.setPen(primary);
        // Title and detail meet at the row's middle. In a day row 44 high the title sits at the
        // bottom of 5 to 22 and the detail at the top of 23 to 38.
        const double middle = height() / 2.0;
        painter.drawText(QRectF(first.left(), middle - 17, first.width(), 17), Qt::AlignLeft | Qt::AlignBottom,
                         elided(painter, row_.title, first.width()));
        painter.setFont(caption);
        painter.setPen(secondary);
        painter.drawText(QRectF(first.left(), middle + 1, first.width(), 15), Qt::AlignLeft | Qt::AlignTop,
                         elided(painter, row_.detail, first.width()));

        const QRectF bar(cells[1].left(), middle - barHeight / 2, cells[1].width(), barHeight);
        paintSizeBar(painter, bar, row_.fraction, row_.barColor, appearance);
        QColor mark = primary;
        mark.setAlphaF(0.5f);
        // The mark is a share of the bar's width, held within 0 to 1. At 1 on a bar from 0 to 100
        // the line would start at 100, so it is pulled back to 98.5 and ends flush with the bar.
        // Being 12 high on a bar of 6, it stands out by 3 above and below.
        const double at = bar.left() + std::clamp(row_.mark, 0.0, 1.0) * bar.width();
        painter.fillRect(QRectF(std::min(at, bar.right() - markWidth), middle - markHeight / 2, markWidth, markHeight),
                         mark);

        painter.setFont(figure);
        painter.setPen(row_.budgetUsedColor ? row_.budgetUsedColor->resolve(appearance) : secondary);
        painter.drawText(cells[2], Qt::AlignRight | Qt::AlignVCenter, row_.budgetUsed);
        painter.setPen(primary);
        painter.drawText(cells[3], Qt::AlignRight | Qt::AlignVCenter, row_.weekly);
        painter.setPen(kind_ == Kind::totals ? primary : secondary);
        painter.drawText(cells[4], Qt::AlignRight | Qt::AlignVCenter, row_.tokens);

        // The totals row comes last and has no divider under it.
        if (kind_ == Kind::day)
            painter.fillRect(QRectF(0, height() - 1, width(), 1),
                             Theme::Paint(Theme::Token::gray, dividerOpacity).resolve(appearance));
    }

private:
    // Lays the five cells out from left to right, with the bar taking the spare width but never
    // less than 40. At a width of 700 the bar gets 114 and the cells fit exactly.
    std::array<QRectF, 5> columns() const {
        std::array<QRectF, 5> cells;
        int fixed = columnSpacing * 4;
        for (int width : columnWidths) fixed += width;
        const double flexible = std::max(40, width() - fixed);
        double x = 0;
        for (size_t i = 0; i < cells.size(); ++i) {
            const double w = columnWidths[i] ? columnWidths[i] : flexible;
            cells[i] = QRectF(x, 0, w, height());
            x += w + columnSpacing;
        }
        // A narrow table gives its first column up before the figures.
        if (x - columnSpacing > width()) {
            // Reached below a width of 626, where the bar is already at 40. At 600 the cells need
            // 626, so the first column shrinks by 26 to 294 and the others move left, keeping
            // their widths. The first column stops at 120, so below a width of 426 the last cells
            // run past the right edge.
            const double over = x - columnSpacing - width();
            cells[0].setWidth(std::max(120.0, cells[0].width() - over));
            double left = cells[0].right() + columnSpacing;
            for (size_t i = 1; i < cells.size(); ++i) {
                cells[i].moveLeft(left);
                left = cells[i].right() + columnSpacing;
            }
        }
        return cells;
    }
    // Measures with the painter's current font, so the font has to be set before the call. The
    // width is cut to whole pixels, which errs on the short side.
    static QString elided(const QPainter& painter, const QString& text, double width) {
        return painter.fontMetrics().elidedText(text, Qt::ElideRight, static_cast<int>(width));
    }

    Kind kind_;
    BudgetDayRow row_;
};

// The rows are created once, one for each day of a week, and belong to this widget as their
// parent; rows_ and totals_ only point to them.
BudgetDays::BudgetDays(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("budgetDays"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new Row(Row::Kind::header, this));
    for (int i = 0; i < 7; ++i) {
        rows_.push_back(new Row(Row::Kind::day, this));
        column->addWidget(rows_.back());
    }
    totals_ = new Row(Row::Kind::totals, this);
    column->addWidget(totals_);
}

// Rows without a day are hidden, so a model with five days shows five and the totals move up. Days
// beyond the seventh would not be shown.
void BudgetDays::apply(const BudgetDaysViewModel& vm) {
    for (size_t i = 0; i < rows_.size(); ++i) {
        rows_[i]->setVisible(i < vm.rows.size());
        if (i < vm.rows.size()) rows_[i]->apply(vm.rows[i]);
    }
    totals_->apply(vm.totals);
}

// ---- DailyBudgetSection

namespace {

// The card's box: the secondary level of the background, rounded.
class Card : public QWidget {
public:
    explicit Card(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(Painting::rounded(rect(), 14), Painting::secondaryFill(this));
    }
};

} // namespace

DailyBudgetSection::DailyBudgetSection(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("dailyBudget"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    header_ = new SubHeader(QStringLiteral("Daily budget"), QString(), this);
    column->addWidget(header_);

    card_ = new Card(this);
    auto* row = new QHBoxLayout(card_);
    // The ring's widget brings its own margin of 8, so the layout gives 8 where 16 should be seen.
    // The right side ends in the chart, which gets the full 16. The spacing is reduced in the same
    // way, to 10, and that also applies between the figures and the chart.
    row->setContentsMargins(16 - ringMargin, 16 - ringMargin, 16, 16 - ringMargin);
    row->setSpacing(18 - ringMargin);
    donut_ = new Donut(card_);
    row->addWidget(donut_, 0, Qt::AlignVCenter);
    auto* stats = new QWidget(card_);
    stats->setFixedWidth(220);
    auto* statColumn = new QVBoxLayout(stats);
    statColumn->setContentsMargins(0, 0, 0, 0);
    statColumn->setSpacing(10);
    usedToday_ = new StatLine(stats);
    remaining_ = new StatLine(stats);
    statColumn->addWidget(usedToday_);
    statColumn->addWidget(remaining_);
    row->addWidget(stats, 0, Qt::AlignVCenter);
    chart_ = new WeekAllowanceChart(card_);
    chart_->setFixedHeight(150);
    // Ring and figures have fixed widths, so the chart takes all the remaining width.
    row->addWidget(chart_, 1);
    column->addWidget(card_);

    days_ = new BudgetDays(this);
    column->addWidget(days_);
}

// Switches between the note and the content, and passes the figures on only when there is content
// to show.
void DailyBudgetSection::apply(const DailyBudgetViewModel& vm, const WeekAllowanceChartViewModel& chart) {
    // Compared before vm_ is overwritten; afterwards the two would always be equal and the note
    // would never be rebuilt.
    const bool textChanged = vm_.emptyNote != vm.emptyNote;
    vm_ = vm;
    header_->setNote(vm.note);
    if (textChanged) {
        // Deleting the widget also takes it out of the layout, and the pointer is cleared because
        // showsEmptyNote reads it. The same note applied twice keeps its widget.
        delete empty_;
        empty_ = nullptr;
        if (vm.emptyNote) {
            empty_ = new EmptyNote(*vm.emptyNote, this);
            // Index 1 is the place right below the header. The cast holds because the constructor
            // installed a QVBoxLayout.
            static_cast<QVBoxLayout*>(layout())->insertWidget(1, empty_);
        }
    }
    card_->setVisible(!vm.emptyNote);
    days_->setVisible(!vm.emptyNote);
    // The hidden children keep their previous figures; the next model without a note replaces them
    // all.
    if (vm.emptyNote) return;
    donut_->apply(vm.donut);
    usedToday_->apply(vm.usedToday);
    remaining_->apply(vm.remaining);
    chart_->apply(chart);
    days_->apply(vm.table);
}
