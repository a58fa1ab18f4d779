#include "Screens/Usage/OtherUseView.h"

#include "Kit/Typography.h"
#include "Kit/Widgets/Cards.h"
#include "Kit/Widgets/Painting.h"
#include "Kit/Widgets/Pills.h"
#include "Kit/Widgets/Texts.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>

namespace {

QLabel* figureLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(Typography::system(12, QFont::DemiBold));
    return label;
}

// A dot, a name in the secondary colour and a figure, 6 points apart, laid out in `entry`,
// their parent from the start: a label moved to another parent is hidden until that parent
// shows, and a text set meanwhile would not widen the entry.
void layOutLegendEntry(QWidget* entry, Theme::Paint color, QLabel* name, QLabel* figure) {
    auto* row = new QHBoxLayout(entry);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new Dot(color, 8, entry), 0, Qt::AlignVCenter);
    row->addWidget(name, 0, Qt::AlignVCenter);
    row->addWidget(figure, 0, Qt::AlignVCenter);
}

} // namespace

SplitBar::SplitBar(QWidget* parent) : QWidget(parent) {
    setFixedHeight(8);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SplitBar::setParts(double own, double other) {
    own_ = own;
    other_ = other;
    update();
}

void SplitBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath track = Painting::capsule(rect());
    painter.fillPath(track, Painting::resolve(Theme::Paint(Theme::Token::secondary, 0.15), this));
    // Each part is at most the whole track; together they may run past its end, where the
    // track's shape cuts them off.
    painter.setClipPath(track);
    const double ownWidth = width() * own_;
    painter.fillRect(QRectF(0, 0, ownWidth, height()), Painting::resolve(Theme::Token::accent, this));
    painter.fillRect(QRectF(ownWidth, 0, width() * other_, height()), Painting::resolve(Theme::Token::amber, this));
}

OtherUseSection::OtherUseSection(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("otherUse"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    header_ = new SubHeader(QStringLiteral("Where this week’s use came from"),
                            QStringLiteral("An estimate, from when the weekly limit rose"), this);
    column->addWidget(header_);
    bar_ = new SplitBar(this);
    column->addWidget(bar_);

    auto* legend = new QHBoxLayout;
    legend->setSpacing(18);
    auto* ownEntry = new QWidget(this);
    ownName_ = new SecondaryLabel(QString(), Typography::callout(), ownEntry);
    ownFigure_ = figureLabel(ownEntry);
    layOutLegendEntry(ownEntry, Theme::Token::accent, ownName_, ownFigure_);
    legend->addWidget(ownEntry);
    auto* otherEntry = new QWidget(this);
    otherFigure_ = figureLabel(otherEntry);
    layOutLegendEntry(otherEntry, Theme::Token::amber,
                      new SecondaryLabel(QStringLiteral("Other use"), Typography::callout(), otherEntry), otherFigure_);
    legend->addWidget(otherEntry);
    legend->addStretch();
    legend->addWidget(new SecondaryLabel(QStringLiteral("of the weekly limit"), Typography::callout(), this));
    column->addLayout(legend);

    explanation_ = new SecondaryLabel(QString(), Typography::caption(), this);
    explanation_->setWordWrap(true);
    column->addWidget(explanation_);
}

void OtherUseSection::apply(const OtherUseViewModel& vm) {
    vm_ = vm;
    bar_->setParts(vm.ownFraction, vm.otherFraction);
    ownName_->setText(vm.ownName);
    ownFigure_->setText(vm.ownFigure);
    otherFigure_->setText(vm.otherFigure);
    explanation_->setText(vm.explanation);
}
