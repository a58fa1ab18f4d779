#include "Kit/Widgets/MenuFigures.h"

#include "Kit/Typography.h"
#include "Kit/Widgets/Bars.h"
#include "Kit/Widgets/Painting.h"
#include "Kit/Widgets/Texts.h"

#include <QBoxLayout>
#include <QPainter>

MenuStat::MenuStat(const QString& label, const QString& value, std::optional<Theme::Paint> color, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(9, 7, 9, 7);
    column->setSpacing(1);
    column->addWidget(new FittedText(label, Typography::caption(), Theme::Token::secondary, 0.8, this));
    column->addStretch();
    column->addWidget(new FittedText(value, Typography::system(15, QFont::Bold), color, 0.7, this));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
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
    auto* titleText = new FittedText(title, Typography::caption(), std::nullopt, 1, this);
    titleText->setFixedWidth(84);
    row->addWidget(titleText);
    row->addWidget(new SizeBar(fraction, color, this), 1, Qt::AlignVCenter);
    auto* pctText = new QLabel(pct, this);
    pctText->setTextFormat(Qt::PlainText);
    pctText->setFont(Typography::caption());
    row->addWidget(pctText);
}
