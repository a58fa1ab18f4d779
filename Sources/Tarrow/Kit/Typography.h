#pragma once
// The text styles of the interface, in pixels so layouts in points map one to one. The
// family is the application's; sizes follow the desktop conventions the screens were
// designed with (body 13, callout 12, caption 11, headline 13 semibold).

#include <QFont>

namespace Typography {

QFont body();
QFont callout();
QFont caption(QFont::Weight weight = QFont::Normal);
QFont headline();
// The system font at a size, with a weight. (The desktop fonts' figures are all one width,
// so numbers line up in columns without asking for tabular figures.)
QFont system(int pixelSize, QFont::Weight weight = QFont::Normal);

} // namespace Typography
