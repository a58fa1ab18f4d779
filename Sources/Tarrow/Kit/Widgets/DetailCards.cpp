/*
 * Builds the figure tile and the outlined card from child labels in a column, and paints their
 * rounded shapes behind them. MiniStat keeps no pointers to its texts: wholeWidth() finds them
 * again among its children. Both take colours from the widget at each paint.
 */
#include "Kit/Widgets/DetailCards.h"

#include "Kit/Typography.h"
#include "Kit/Widgets/Painting.h"
#include "Kit/Widgets/Texts.h"

#include <QBoxLayout>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

// Equal stretches above and below keep the label and value centred together when the tile is made
// taller.
MiniStat::MiniStat(const QString& label, const QString& value, std::optional<Theme::Paint> color, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 10, 14, 10);
    column->setSpacing(1);
    column->addStretch();
    column->addWidget(new FittedText(label, Typography::caption(), Theme::Token::secondary, 0.8, this));
    column->addWidget(new FittedText(value, Typography::system(20, QFont::Bold), color, 0.7, this));
    column->addStretch();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// Measures each text in the font it gets for a width of 0, its smallest. The widest is rounded up
// with a pixel to spare, then the side margins are added: 61.2 becomes 63, and 63 + 14 + 14 = 91.
// Any further FittedText put in the tile would count too.
int MiniStat::wholeWidth() const {
    int widest = 0;
    for (const FittedText* text : findChildren<FittedText*>()) {
        const double smallest = QFontMetricsF(text->fittedFont(0)).horizontalAdvance(text->text());
        widest = std::max(widest, static_cast<int>(std::ceil(smallest)) + 1);
    }
    const QMargins margins = layout()->contentsMargins();
    return widest + margins.left() + margins.right();
}

void MiniStat::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A tint over whatever lies below, so the tile shows on a white page as on a grey one.
    painter.fillPath(Painting::rounded(rect(), 12), Painting::secondaryFill(this));
}

Panel::Panel(const QString& title, const std::optional<QString>& note, QWidget* content, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    auto* header = new QHBoxLayout;
    // Not the column's wider spacing: a long title and its note still fit the 270-point card.
    header->setSpacing(6);
    auto* titleLabel = new QLabel(title, this);
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setFont(Typography::system(13, QFont::DemiBold));
    header->addWidget(titleLabel);
    // Pushes the note to the trailing edge and keeps the title at the leading one.
    header->addStretch();
    if (note) header->addWidget(new SecondaryLabel(*note, Typography::caption(), this));
    column->addLayout(header);
    if (content) column->addWidget(content);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void Panel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Painting::resolve(Theme::Paint(Theme::Token::secondary, 0.2), this), 1));
    painter.setBrush(Qt::NoBrush);
    // The pen is centred on the path, so insetting by half a pixel keeps the 1 wide line inside
    // the widget and on whole pixels: in a 270 wide panel the right edge runs at 269.5 and covers
    // 269 to 270.
    painter.drawPath(Painting::rounded(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12));
}
