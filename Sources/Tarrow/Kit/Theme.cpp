/*
 * Turns colour roles into concrete colours for the appearance being drawn. A Paint carries a token
 * or a fixed colour with an opacity and is resolved through color() at paint time, so it can be
 * stored across a change of appearance. Level and series functions pick from these colours, while
 * the contrast functions compare luminances to adjust a background until text reads on it.
 * palette() builds the application palettes, and appearanceOf() tells from a palette which
 * appearance is in force.
 */
#include "Kit/Theme.h"

#include "ZovazozErar/ScanModel.h"

#include <algorithm>
#include <cmath>

namespace Theme {

namespace {

QColor withAlpha(QColor color, double opacity) {
    // Multiplies the alpha instead of replacing it, so a colour that is already translucent gets
    // fainter: 140 of 255 at opacity 0.15 ends near 0.08.
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

} // namespace

// Takes red from the top byte of the three: 0x569CBE gives 0x56, 0x9C and 0xBE. Bits above the
// lowest 24 are ignored, and the result is opaque.
QColor fixed(uint32_t rgb) { return QColor::fromRgb((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

QColor adaptive(uint32_t light, uint32_t dark, Appearance appearance) {
    return fixed(appearance == Appearance::dark ? light : dark);
}

QColor color(Token token, Appearance appearance) {
    const bool darkAppearance = appearance == Appearance::dark;
    switch (token) {
    case Token::working:
    case Token::container:
    case Token::blue: return fixed(0x569CBE);
    case Token::waiting:
    case Token::vm: return fixed(0xE19A3A);
    case Token::leftover: return fixed(0xD56644);
    case Token::process: return fixed(0x0A4E75);
    // The platform gray and the secondary label colour, as the desktop draws them.
    case Token::gray: return darkAppearance ? QColor(152, 152, 157) : QColor(142, 142, 147);
    case Token::secondary: return darkAppearance ? QColor(255, 255, 255, 140) : QColor(0, 0, 0, 128);
    // Built on gray, so it follows the appearance through that token.
    case Token::idle: return withAlpha(color(Token::gray, appearance), 0.55);
    case Token::keep: return color(Token::secondary, appearance);
    case Token::accent: return adaptive(0x5BA6D3, 0x0A4E75, appearance);
    case Token::selectedTab: return adaptive(0xFFFFFF, 0x0A4E75, appearance);
    case Token::amber:
    case Token::review: return adaptive(0xF0B062, 0xB86C16, appearance);
    case Token::red:
    case Token::inUse: return adaptive(0xF08F72, 0xB4492D, appearance);
    case Token::claude: return adaptive(0xF0A487, 0xB2502E, appearance);
    case Token::codex: return adaptive(0x5FE0A8, 0x0E7F55, appearance);
    case Token::beta: return adaptive(0xC9B3FF, 0x6A4FB8, appearance);
    }
    // A value outside the enum gives an invalid QColor.
    return {};
}

QColor Paint::resolve(Appearance appearance) const {
    // An invalid fixed_ marks a paint made from a token. A paint built from an invalid QColor
    // therefore resolves as gray, the default token.
    return withAlpha(fixed_.isValid() ? fixed_ : color(token_, appearance), opacity_);
}

Paint Paint::withOpacity(double opacity) const {
    Paint copy = *this;
    // Opacities multiply, so 0.5 applied to a paint at 0.5 gives 0.25.
    copy.opacity_ *= opacity;
    return copy;
}

Paint usage(UsageLevel level) {
    switch (level) {
    case UsageLevel::ok: return Token::accent;
    // This and the red below repeat the values of Token::waiting and Token::leftover; a change to
    // those tokens does not reach them.
    case UsageLevel::amber: return fixed(0xE19A3A);
    case UsageLevel::red: return fixed(0xD56644);
    }
    return Token::accent;
}

Paint bar(ZovazozErar::Level level) {
    switch (level) {
    case ZovazozErar::Level::safe: return Token::accent;
    case ZovazozErar::Level::review: return fixed(0xE19A3A);
    case ZovazozErar::Level::keep: return Paint(Token::gray, 0.45);
    case ZovazozErar::Level::inUse: return fixed(0xD56644);
    }
    return Token::accent;
}

const std::array<QColor, 7>& series() {
    // Built on the first call and kept, so the returned reference stays valid. model() wraps at 7
    // and must change along with the array's size.
    static const std::array<QColor, 7> colors = {fixed(0x0A4E75), fixed(0x569CBE), fixed(0xE19A3A), fixed(0xD56644),
                                                 fixed(0x2E8C83), fixed(0x7A6BB5), fixed(0x8C99A3)};
    return colors;
}

QColor model(const QString& name, const QStringList& among) {
    qsizetype position = among.indexOf(name);
    // An unknown name counts as the entry after the last. With seven names it lands on 7 % 7 = 0
    // and shares the first model's colour; a name at position 8 gets the second colour.
    if (position < 0) position = among.size();
    return series()[static_cast<size_t>(position % 7)];
}

namespace {

// WCAG 2's relative luminance of an sRGB colour.
double luminance(const QColor& color) {
    // Undoes the sRGB curve, since the weights below apply to linear light. They add up to 1, so
    // white has luminance 1 and black 0. Alpha is not read.
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

} // namespace

double contrast(const QColor& a, const QColor& b) {
    const double x = luminance(a), y = luminance(b);
    // The larger luminance goes on top, so the order of the arguments does not matter. Adding 0.05
    // keeps black from dividing by zero: white on black is 1.05 / 0.05 = 21.
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

QColor fillUnder(const QColor& text, QColor fill) {
    // The direction is chosen once, from the fill as given, so each step moves the fill away from
    // the text. A step of 104 divides or multiplies the fill's HSV value by 1.04; twenty darker
    // steps leave roughly 46% of it.
    const bool lightText = luminance(text) > luminance(fill);
    // A few percent a step: the tint stays recognisably itself. Black and white are reached well
    // within the steps, and either reads under one of the two.
    for (int step = 0; step < 100 && contrast(text, fill) < textContrast; ++step)
        fill = lightText ? fill.darker(104) : fill.lighter(104);
    return fill;
}

Appearance appearanceOf(const QPalette& palette) {
    // Lightness runs from 0 to 255, so the cut is at the middle. The windows of palette() fall
    // clearly on either side, at about 32 for dark and 245 for light.
    return palette.color(QPalette::Window).lightness() < 128 ? Appearance::dark : Appearance::light;
}

QPalette palette(Appearance appearance) {
    QPalette p;
    // The light appearance's accent, used only in the light branch; the dark branch resolves its
    // own.
    const QColor accent = color(Token::accent, Appearance::light);
    if (appearance == Appearance::dark) {
        const QColor window(0x1E, 0x20, 0x23), base(0x16, 0x18, 0x1B), text(0xE8, 0xEA, 0xED);
        p.setColor(QPalette::Window, window);
        p.setColor(QPalette::WindowText, text);
        p.setColor(QPalette::Base, base);
        p.setColor(QPalette::AlternateBase, QColor(0x23, 0x26, 0x2A));
        p.setColor(QPalette::Text, text);
        p.setColor(QPalette::Button, QColor(0x2B, 0x2E, 0x33));
        p.setColor(QPalette::ButtonText, text);
        p.setColor(QPalette::ToolTipBase, QColor(0x2B, 0x2E, 0x33));
        p.setColor(QPalette::ToolTipText, text);
        p.setColor(QPalette::PlaceholderText, QColor(255, 255, 255, 110));
        p.setColor(QPalette::Mid, QColor(0x3A, 0x3D, 0x42));
        p.setColor(QPalette::Dark, QColor(0x10, 0x11, 0x13));
        p.setColor(QPalette::Light, QColor(0x3F, 0x43, 0x48));
        p.setColor(QPalette::Highlight, color(Token::accent, Appearance::dark));
        p.setColor(QPalette::HighlightedText, QColor(0x10, 0x11, 0x13));
        p.setColor(QPalette::Link, color(Token::accent, Appearance::dark));
        // The calls without a group set a role for every group, so the disabled colours must come
        // after them or they would be overwritten.
        p.setColor(QPalette::Disabled, QPalette::Text, QColor(255, 255, 255, 90));
        p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(255, 255, 255, 90));
        p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(255, 255, 255, 90));
    } else {
        const QColor text(0x1D, 0x1F, 0x22);
        p.setColor(QPalette::Window, QColor(0xF4, 0xF5, 0xF7));
        p.setColor(QPalette::WindowText, text);
        p.setColor(QPalette::Base, Qt::white);
        p.setColor(QPalette::AlternateBase, QColor(0xF7, 0xF8, 0xFA));
        p.setColor(QPalette::Text, text);
        p.setColor(QPalette::Button, QColor(0xEC, 0xEE, 0xF1));
        p.setColor(QPalette::ButtonText, text);
        p.setColor(QPalette::ToolTipBase, Qt::white);
        p.setColor(QPalette::ToolTipText, text);
        p.setColor(QPalette::PlaceholderText, QColor(0, 0, 0, 100));
        p.setColor(QPalette::Mid, QColor(0xC9, 0xCD, 0xD2));
        p.setColor(QPalette::Dark, QColor(0x9A, 0x9F, 0xA6));
        p.setColor(QPalette::Light, Qt::white);
        p.setColor(QPalette::Highlight, accent);
        p.setColor(QPalette::HighlightedText, Qt::white);
        p.setColor(QPalette::Link, accent);
        p.setColor(QPalette::Disabled, QPalette::Text, QColor(0, 0, 0, 90));
        p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0, 0, 0, 90));
        p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0, 0, 0, 90));
    }
    return p;
}

} // namespace Theme
