#pragma once
// The application's palette. Every session state, kind of resource, assistant, usage level
// and storage level has one colour wherever it is shown. A colour is a pure function of its
// role and the appearance it is drawn in, so widgets resolve it when they paint and follow a
// change of appearance on the next repaint.

#include <QColor>
#include <QPalette>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

enum class Appearance { light, dark };

namespace ZovazozErar {
enum class Level; // the storage levels (ZovazozErar/ScanModel.h)
}

namespace Theme {

// The named colours.
enum class Token {
    // Fixed: one value under every appearance.
    working,
    waiting,
    leftover,
    vm,
    container,
    process,
    blue,
    // System colours, which follow the appearance.
    gray,
    secondary,
    idle,
    keep,
    // Adaptive pairs.
    accent,
    selectedTab,
    amber,
    red,
    claude,
    codex,
    beta,
    review,
    inUse,
};

// A colour as widgets are given it: a named colour or a fixed one, at an opacity.
class Paint {
public:
    Paint(Token token, double opacity = 1) : token_(token), opacity_(opacity) {}
    Paint(QColor fixed) : fixed_(fixed) {} // NOLINT: a plain colour is a paint
    QColor resolve(Appearance appearance) const;
    Paint withOpacity(double opacity) const;
    bool operator==(const Paint&) const = default;

private:
    Token token_ = Token::gray;
    QColor fixed_; // valid when this is a fixed colour
    double opacity_ = 1;
};

QColor color(Token token, Appearance appearance);
// A 0xRRGGBB pair: `light` is the light shade, drawn on dark backgrounds (the dark
// appearance); `dark` the dark shade, drawn under every other appearance.
QColor adaptive(uint32_t light, uint32_t dark, Appearance appearance);
QColor fixed(uint32_t rgb);

// The seven colours of chart series, in order.
const std::array<QColor, 7>& series();
// The series colour of a model: its first position in `among` (the list's length when it
// is not there), modulo 7. The order of the list fixes each model's colour across charts.
QColor model(const QString& name, const QStringList& among);

// The colour of a usage level (budget lines, limit rows, gauges): ok the accent, amber and
// red fixed colours (not the adaptive text colours of those names).
enum class UsageLevel { ok, amber, red };
Paint usage(UsageLevel level);
// The colour of a storage level's part of a bar (not the level's text colour).
Paint bar(ZovazozErar::Level level);

// How far apart two opaque colours are to the eye, as WCAG 2 measures it: from 1 (the same) to
// 21 (black on white).
double contrast(const QColor& a, const QColor& b);
// What text needs against what it is drawn on to read (WCAG 2, AA, for text of body size).
constexpr double textContrast = 4.5;
// `fill` as it is where `text` reads on it, else deepened under a light text (lightened under a
// dark one) as little as it takes.
QColor fillUnder(const QColor& text, QColor fill);

// The appearance a palette stands for: dark when its window colour is dark.
Appearance appearanceOf(const QPalette& palette);
// The project's own palettes for the Fusion style.
QPalette palette(Appearance appearance);

} // namespace Theme
