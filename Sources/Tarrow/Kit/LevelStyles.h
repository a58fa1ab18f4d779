#pragma once
// How the storage levels are drawn: label, symbol, text colour and bar colour of each, the
// order legends list them in, and what each one means.

#include "Kit/Theme.h"

#include "ZovazozErar/ScanModel.h"

#include <QString>

#include <array>

namespace LevelStyles {

using ZovazozErar::Level;

struct LevelStyle {
    QString label;                          // "Safe", "Check first", "Keep", "In use"
    QString symbol;                         // icon name in the pill
    Theme::Paint text = Theme::Token::keep; // the pill’s text colour
    Theme::Paint bar = Theme::Token::gray;  // the colour of its bars and key dot
    QString explanation;
};

LevelStyle of(Level level);
// Legends and the help list the levels with in use before keep.
const std::array<Level, 4>& legendOrder();
extern const char* const helpNote;

} // namespace LevelStyles
