#pragma once
// The thin line between parts of a card, a panel or a page. Drawn in the palette's muted line
// colour so it reads as a separator in both appearances: a plain frame line would take the text
// colour, white on a dark page.

#include <QFrame>

QFrame* divider(QWidget* parent, Qt::Orientation orientation = Qt::Horizontal);
