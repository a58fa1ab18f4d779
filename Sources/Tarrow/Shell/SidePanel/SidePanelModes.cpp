/*
 * Builds the side panel's three forms: a painted tab, a narrow column of figures, and the full
 * menu under a header. Data comes in through view models, and user actions go out through the
 * callbacks in Actions, so these widgets never touch the app model. The narrow column keeps its
 * figure widgets from one apply() to the next and rebuilds them only when their kinds differ. Drag
 * handles are made by attaching a SidePanelDrag to a widget, which then owns it.
 */
#include "Shell/SidePanel/SidePanelModes.h"

#include "Kit/Typography.h"
#include "Kit/Widgets/AppLogo.h"
#include "Kit/Widgets/Painting.h"
#include "Kit/Widgets/Texts.h"
#include "Kit/Widgets/UprightBars.h"
#include "Kit/Widgets/ScrollingPage.h"
#include "Shell/SidePanel/SidePanelControls.h"
#include "Shell/Tray/MenuBarPanelView.h"

#include <QBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>

#include <algorithm>

namespace {

constexpr int chevronSize = 12;

SymbolButton* chevronButton(SidePanelEdge edge, bool opening, int side, const QString& tooltip, QWidget* parent) {
    return new SymbolButton(SidePanelRules::chevron(edge, opening), chevronSize, QSize(side, side), tooltip, parent);
}

// Whether two readings show the same chips and bars, so one's widgets can show the other.
bool sameKinds(const SidePanelMinimalViewModel& a, const SidePanelMinimalViewModel& b) {
    // The help text serves as a chip's identity; count and colour are left out because apply()
    // sets them on the existing widget.
    const auto chip = [](const CountChipViewModel& x, const CountChipViewModel& y) { return x.help == y.help; };
    const auto bar = [](const SidePanelBarViewModel& x, const SidePanelBarViewModel& y) {
        // Both are fixed when a bar is made: the label goes only to its constructor, and `stacked`
        // decides its class.
        return x.label == y.label && x.stacked == y.stacked;
    };
    // The spacing is built into the layout, so a new value needs a rebuild too. With both ends
    // given, std::equal reports lists of different lengths as unequal, so an added or removed
    // figure also counts as a change.
    return a.barSpacing == b.barSpacing &&
           std::equal(a.chips.begin(), a.chips.end(), b.chips.begin(), b.chips.end(), chip) &&
           std::equal(a.bars.begin(), a.bars.end(), b.bars.begin(), b.bars.end(), bar);
}

} // namespace

SidePanelTab::SidePanelTab(SidePanelEdge edge, Actions actions, QWidget* parent)
    : QAbstractButton(parent), edge_(edge) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setFocusPolicy(Qt::NoFocus);
    setToolTip(QStringLiteral("Click to show Tarrow?; drag to move it"));
    setAccessibleName(QStringLiteral("Show Tarrow? panel"));
    connect(this, &QAbstractButton::clicked, this, [reopen = std::move(actions.reopen)] {
        if (reopen) reopen();
    });
    // The filter swallows the release that ends a drag, so `clicked` fires only for presses that
    // moved less than the threshold of 4.
    new SidePanelDrag(std::move(actions.move), this);
}

void SidePanelTab::apply(const SidePanelTabViewModel& vm) {
    vm_ = vm;
    update();
}

void SidePanelTab::paintEvent(QPaintEvent*) {
    constexpr double dot = 7, gap = 8;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Height of the chevron and dots together, centred as one group. Two dots give 12 + 2 * 15 =
    // 42; in a tab 100 high the chevron starts at 29 and the dots at 49 and 64.
    const double column = chevronSize + static_cast<double>(vm_.dots.size()) * (gap + dot);
    double y = (height() - column) / 2;
    const QColor secondary = Painting::resolve(Theme::Token::secondary, this);
    painter.drawPixmap(QPointF((width() - chevronSize) / 2.0, y),
                       Painting::symbol(SidePanelRules::chevron(edge_, true), secondary, chevronSize, this));
    y += chevronSize + gap;
    painter.setPen(Qt::NoPen);
    for (const Theme::Paint& color : vm_.dots) {
        painter.setBrush(Painting::resolve(color, this));
        painter.drawEllipse(QRectF((width() - dot) / 2, y, dot, dot));
        y += dot + gap;
    }
}

SidePanelMinimal::SidePanelMinimal(SidePanelEdge edge, Actions actions, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 10, 6, 10);
    column->setSpacing(10);
    pin_ = new PinButton(actions_.togglePin, this);
    column->addWidget(pin_, 0, Qt::AlignHCenter);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(2);
    buttons->setAlignment(Qt::AlignHCenter);
    auto* hide = chevronButton(edge, false, 22, QStringLiteral("Hide to a tab"), this);
    auto* more = chevronButton(edge, true, 22, QStringLiteral("Show more"), this);
    connect(hide, &QAbstractButton::clicked, this, [this] { choose(SidePanelMode::hidden); });
    connect(more, &QAbstractButton::clicked, this, [this] { choose(SidePanelMode::expanded); });
    buttons->addWidget(hide);
    buttons->addWidget(more);
    column->addLayout(buttons);

    auto* logo = new AppLogo(26, this);
    // The logo has to receive mouse events itself to work as a drag handle and to show its tooltip
    // and cursor.
    logo->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    logo->setToolTip(QStringLiteral("Drag to move it anywhere, on any screen"));
    logo->setCursor(Qt::OpenHandCursor);
    new SidePanelDrag(actions_.move, logo);
    column->addWidget(logo, 0, Qt::AlignHCenter);

    figures_ = new QWidget(this);
    // The stretch hands the figures all the height left below the controls. The widget stays empty
    // until the first apply().
    column->addWidget(figures_, 1);
}

void SidePanelMinimal::choose(SidePanelMode mode) {
    if (actions_.chooseMode) actions_.chooseMode(mode);
}

void SidePanelMinimal::apply(const SidePanelMinimalViewModel& vm) {
    // The same kinds of figures are shown on the same widgets, so a tooltip or the pointer over
    // one stays across refreshes; they are made again only when a chip or a bar comes or goes.
    if (!memory_ || !sameKinds(vm_, vm)) build(vm);
    // Assigned only after the comparison, which needs the previous reading in vm_.
    vm_ = vm;
    // Chips and widgets pair up by index: either build() has just made one for each, or
    // sameKinds() found equal lengths.
    for (size_t i = 0; i < chips_.size(); ++i)
        chips_[i]->set(vm_.chips[i].count, vm_.chips[i].color, vm_.chips[i].help);
    for (size_t i = 0; i < bars_.size(); ++i) {
        const SidePanelBarViewModel& bar = vm_.bars[i];
        // The casts rely on `stacked` having the value it had when build() chose the class, which
        // sameKinds() checks.
        if (bar.stacked) static_cast<VerticalStack*>(bars_[i])->set(bar.parts, bar.total);
        else static_cast<VerticalGauge*>(bars_[i])->set(bar.pct, bar.color);
    }
    memory_->setText(vm_.memory);
    week_->setText(vm_.week);
}

void SidePanelMinimal::build(const SidePanelMinimalViewModel& vm) {
    // Only direct children: each deletes its own descendants, and a recursive list would delete
    // those twice.
    qDeleteAll(figures_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    // A widget that still has a layout does not accept a new one. On the first build this is null.
    delete figures_->layout();
    // These pointers refer to the widgets just deleted; memory_ and week_ are replaced further
    // down.
    chips_.clear();
    bars_.clear();
    auto* column = new QVBoxLayout(figures_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* chips = new QVBoxLayout;
    chips->setSpacing(4);
    for (const CountChipViewModel& chip : vm.chips) {
        chips_.push_back(new CountChip(chip.count, chip.color, chip.help, figures_));
        chips->addWidget(chips_.back(), 0, Qt::AlignHCenter);
    }
    column->addLayout(chips);

    auto* bars = new QHBoxLayout;
    bars->setSpacing(vm.barSpacing);
    // Equal stretches on both sides keep the bars centred, however many there are.
    bars->addStretch(1);
    for (const SidePanelBarViewModel& bar : vm.bars) {
        if (bar.stacked) bars_.push_back(new VerticalStack(bar.parts, bar.total, bar.label, figures_));
        else bars_.push_back(new VerticalGauge(bar.pct, bar.color, bar.label, figures_));
        bars->addWidget(bars_.back());
    }
    bars->addStretch(1);
    column->addLayout(bars, 1);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    memory_ = new FittedText(vm.memory, Typography::system(10, QFont::DemiBold), std::nullopt, 0.7, figures_);
    week_ = new FittedText(vm.week, Typography::system(10), Theme::Token::secondary, 0.7, figures_);
    for (FittedText* text : {memory_, week_}) texts->addWidget(text, 0, Qt::AlignHCenter);
    column->addLayout(texts);
}

void SidePanelMinimal::mouseDoubleClickEvent(QMouseEvent* event) {
    // The buttons accept their own presses, so quick clicks on the pin or a chevron do not open
    // the full panel.
    if (event->button() == Qt::LeftButton) choose(SidePanelMode::expanded);
}

SidePanelExpanded::SidePanelExpanded(SidePanelEdge edge, Actions actions, QWidget* parent)
    : QWidget(parent), header_(new QWidget(this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* row = new QHBoxLayout(header_);
    row->setContentsMargins(8, 6, 8, 0);
    // Makes one click handler for each mode. It holds its own copy of the callback, since
    // `actions` is gone once the constructor returns.
    const auto choose = [chooseMode = actions.chooseMode](SidePanelMode mode) {
        return [chooseMode, mode] {
            if (chooseMode) chooseMode(mode);
        };
    };
    auto* less = chevronButton(edge, false, 24, QStringLiteral("Show less"), header_);
    connect(less, &QAbstractButton::clicked, this, choose(SidePanelMode::minimal));
    row->addWidget(less);
    row->addStretch(1);
    pin_ = new PinButton(std::move(actions.togglePin), header_);
    row->addWidget(pin_);
    auto* hide = new SymbolButton(QStringLiteral("xmark"), 10, QSize(24, 24), QStringLiteral("Hide to a tab"), header_);
    connect(hide, &QAbstractButton::clicked, this, choose(SidePanelMode::hidden));
    row->addWidget(hide);
    // The filter watches the header alone, so a drag starts on its bare part while presses on its
    // buttons remain clicks.
    new SidePanelDrag(std::move(actions.move), header_);
    column->addWidget(header_);

    auto* scroll = new QScrollArea(this);
    scrollsByKeyboard(scroll);
    scroll->setFrameShape(QFrame::NoFrame);
    // The menu takes the width of the viewport and scrolls only vertically.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without a factory an empty menu stands in, so menu_ is set either way unless the factory
    // itself returns null.
    menu_ = actions.makeMenu ? actions.makeMenu() : new MenuBarPanelView({}, true);
    scroll->setWidget(menu_);
    // The panel's own background shows through, rounded corners and all (the scroll area
    // fills what it is given).
    scroll->viewport()->setAutoFillBackground(false);
    // Has to follow setWidget(), which switches the background fill on for the widget it takes.
    menu_->setAutoFillBackground(false);
    column->addWidget(scroll, 1);
}
