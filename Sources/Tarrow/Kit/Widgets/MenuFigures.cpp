/*
 * Builds two small displays of figures from child widgets: a label over a value on a rounded fill,
 * and a title, a bar and a percentage in one row. Both create their children once in the
 * constructor and afterwards change them in place through set(), so new readings need no new
 * widgets.
 */
#include "Kit/Widgets/MenuFigures.h"

#include "Kit/Typography.h"
#include "Kit/Widgets/Bars.h"
#include "Kit/Widgets/Painting.h"
#include "Kit/Widgets/Texts.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>

MenuStat::MenuStat(const QString& label, const QString& value, std::optional<Theme::Paint> color, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(9, 7, 9, 7);
    column->setSpacing(1);
    label_ = new FittedText(label, Typography::caption(), Theme::Token::secondary, 0.8, this);
    column->addWidget(label_);
    // Takes up the spare height, so the value stays at the bottom when the tile is stretched.
    column->addStretch();
    value_ = new FittedText(value, Typography::system(15, QFont::Bold), color, 0.7, this);
    column->addWidget(value_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void MenuStat::set(const QString& label, const QString& value, std::optional<Theme::Paint> color) {
    label_->setText(label);
    value_->setText(value);
    value_->setColor(color);
}

void MenuStat::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(Painting::rounded(rect(), 9), Painting::secondaryFill(this));
}

BudgetLine::BudgetLine(const QString& title, double fraction, Theme::Paint color, const QString& pct, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    title_ = new FittedText(title, Typography::caption(), std::nullopt, 1, this);
    // A fixed width lets the bars of lines stacked at the same left edge start at the same x,
    // whatever their titles.
    title_->setFixedWidth(84);
    row->addWidget(title_);
    bar_ = new SizeBar(fraction, color, this);
    row->addWidget(bar_, 1, Qt::AlignVCenter);
    pct_ = new QLabel(pct, this);
    pct_->setTextFormat(Qt::PlainText);
    pct_->setFont(Typography::caption());
    row->addWidget(pct_);
}

// `fraction` and `pct` are shown as given, neither derived from the other, so the caller has to
// keep them in agreement.
void BudgetLine::set(const QString& title, double fraction, Theme::Paint color, const QString& pct) {
    title_->setText(title);
    bar_->setFraction(fraction);
    bar_->setColor(color);
    pct_->setText(pct);
}
