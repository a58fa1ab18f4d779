/*
 * Pins the colours that roles take under the light and the dark appearance, and the ways to reach
 * them: by token, through a Paint that carries an opacity, by a model's place in the series, and
 * by usage level. A Paint is built without an appearance and picks its shade only when resolved.
 * Colours are mostly compared by exact rgb, opacities within 0.01, because a QColor keeps its
 * alpha in integer steps.
 */
#include "Kit/Theme.h"

#include <gtest/gtest.h>

namespace {

using Theme::Token;

struct ColourCase {
    Token token;
    QRgb light; // drawn under the light appearance
    QRgb dark;  // drawn under the dark appearance
};

class ThemeColours : public testing::TestWithParam<ColourCase> {};

TEST_P(ThemeColours, EachRoleUnderBothAppearances) {
    const ColourCase& c = GetParam();
    EXPECT_EQ(Theme::color(c.token, Appearance::light).rgb(), c.light);
    EXPECT_EQ(Theme::color(c.token, Appearance::dark).rgb(), c.dark);
    // rgb() reports full alpha whatever the colour holds, so the opacity needs a check of its own.
    EXPECT_EQ(Theme::color(c.token, Appearance::dark).alpha(), 255);
}

// Fixed colours keep one value; adaptive ones draw their light shade under the dark
// appearance and their dark shade under the light one.
INSTANTIATE_TEST_SUITE_P(
    Palette, ThemeColours,
    testing::Values(
        ColourCase{Token::working, 0xFF569CBE, 0xFF569CBE}, ColourCase{Token::container, 0xFF569CBE, 0xFF569CBE},
        ColourCase{Token::blue, 0xFF569CBE, 0xFF569CBE}, ColourCase{Token::waiting, 0xFFE19A3A, 0xFFE19A3A},
        ColourCase{Token::vm, 0xFFE19A3A, 0xFFE19A3A}, ColourCase{Token::leftover, 0xFFD56644, 0xFFD56644},
        ColourCase{Token::process, 0xFF0A4E75, 0xFF0A4E75}, ColourCase{Token::accent, 0xFF0A4E75, 0xFF5BA6D3},
        ColourCase{Token::selectedTab, 0xFF0A4E75, 0xFFFFFFFF}, ColourCase{Token::amber, 0xFFB86C16, 0xFFF0B062},
        ColourCase{Token::red, 0xFFB4492D, 0xFFF08F72}, ColourCase{Token::claude, 0xFFB2502E, 0xFFF0A487},
        ColourCase{Token::codex, 0xFF0E7F55, 0xFF5FE0A8}, ColourCase{Token::beta, 0xFF6A4FB8, 0xFFC9B3FF},
        ColourCase{Token::review, 0xFFB86C16, 0xFFF0B062}, ColourCase{Token::inUse, 0xFFB4492D, 0xFFF08F72}));

TEST(Theme, SystemColoursFollowTheAppearanceAtTheirOpacity) {
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        const QColor gray = Theme::color(Token::gray, appearance);
        const QColor idle = Theme::color(Token::idle, appearance);
        // Idle is gray made translucent: the same rgb, told apart by its alpha.
        EXPECT_EQ(idle.rgb(), gray.rgb());
        EXPECT_NEAR(idle.alphaF(), 0.55, 0.01);
        EXPECT_EQ(Theme::color(Token::keep, appearance), Theme::color(Token::secondary, appearance));
    }
    // Guards against one fixed value for both appearances, which the comparisons in the loop would
    // let pass.
    EXPECT_NE(Theme::color(Token::secondary, Appearance::light).rgb(),
              Theme::color(Token::secondary, Appearance::dark).rgb());
}

TEST(Theme, PaintsResolveTokensAndFixedColoursAtAnOpacity) {
    // The token's dark shade is the one listed in the palette table, and the 0.16 ends up in the
    // alpha.
    const Theme::Paint accent(Token::accent, 0.16);
    EXPECT_EQ(accent.resolve(Appearance::dark).rgb(), 0xFF5BA6D3);
    EXPECT_NEAR(accent.resolve(Appearance::dark).alphaF(), 0.16, 0.01);
    // Built from a colour rather than a token, so the appearance has nothing to choose.
    const Theme::Paint seriesColour(Theme::series()[4]);
    EXPECT_EQ(seriesColour.resolve(Appearance::light), seriesColour.resolve(Appearance::dark));
    // Opacities multiply: idle brings 0.55 of its own, and 0.55 times 0.5 is 0.275.
    EXPECT_NEAR(Theme::Paint(Token::idle).withOpacity(0.5).resolve(Appearance::light).alphaF(), 0.275, 0.01);
}

TEST(Theme, ModelColoursComeFromTheirPositionInTheList) {
    const auto& series = Theme::series();
    EXPECT_EQ(Theme::model("opus", {}), series[0]);
    // A name missing from the list is placed after its last entry: three names take 0 to 2, so
    // "haiku" gets 3. With an empty list, "opus" gets 0 in the same way.
    EXPECT_EQ(Theme::model("haiku", {"opus", "sonnet", "fable"}), series[3]);
    const QStringList eight{"a", "b", "c", "d", "e", "f", "g", "h"};
    // Positions wrap round: "h" is at 7 and starts again at 0, while "g" at 6 still has a colour
    // of its own.
    EXPECT_EQ(Theme::model("h", eight), series[0]);
    EXPECT_EQ(Theme::model("g", eight), series[6]);
    // A repeated name counts at its first position, 1 and not 2.
    EXPECT_EQ(Theme::model("b", {"a", "b", "b"}), series[1]);
    EXPECT_EQ(series[0].rgb(), 0xFF0A4E75);
    EXPECT_EQ(series[6].rgb(), 0xFF8C99A3);
}

TEST(Theme, PalettesStandForTheirAppearance) {
    // Reads the appearance back out of a palette, so each one has to survive the round trip.
    EXPECT_EQ(Theme::appearanceOf(Theme::palette(Appearance::dark)), Appearance::dark);
    EXPECT_EQ(Theme::appearanceOf(Theme::palette(Appearance::light)), Appearance::light);
}

} // namespace

namespace {

TEST(Theme, UsageLevelsTakeFixedColoursBeyondOk) {
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        // Amber and red match the fixed values of Token::waiting and Token::leftover in the table,
        // while ok follows the accent and so changes with the appearance.
        EXPECT_EQ(Theme::usage(Theme::UsageLevel::amber).resolve(appearance).rgb(), 0xFFE19A3A);
        EXPECT_EQ(Theme::usage(Theme::UsageLevel::red).resolve(appearance).rgb(), 0xFFD56644);
        EXPECT_EQ(Theme::usage(Theme::UsageLevel::ok).resolve(appearance),
                  Theme::color(Theme::Token::accent, appearance));
    }
}

} // namespace
