/*
 * Pins down how each cleanup level is presented: its words, symbol, text colour, bar colour and
 * place in a legend. A table goes through the four levels, and separate checks compare the bar
 * colours, which have a source of their own, with fixed values and with the theme's tokens.
 */
#include "Kit/LevelStyles.h"

#include <gtest/gtest.h>

namespace {

using Theme::Token;
using ZovazozErar::Level;

TEST(LevelStyles, EachLevelsLabelSymbolAndColours) {
    struct Case {
        Level level;
        const char* label;
        const char* symbol;
        Token text;
    };
    const Case cases[] = {
        {Level::safe, "Safe", "circle-fill", Token::accent},
        {Level::review, "Check first", "circle-fill", Token::review},
        {Level::keep, "Keep", "circle", Token::keep},
        {Level::inUse, "In use", "lock-fill", Token::inUse},
    };
    for (const Case& c : cases) {
        const auto style = LevelStyles::of(c.level);
        EXPECT_EQ(style.label, c.label);
        EXPECT_EQ(style.symbol, c.symbol);
        // The token is wrapped in a Paint so that the comparison is between rules for a colour,
        // not between colours of one appearance.
        EXPECT_EQ(style.text, Theme::Paint(c.text));
        EXPECT_EQ(style.bar, Theme::bar(c.level));
        EXPECT_FALSE(style.explanation.isEmpty());
    }
    EXPECT_TRUE(LevelStyles::of(Level::review).explanation.contains(QString::fromUtf8("Check…")));
}

TEST(LevelStyles, BarColoursAreNotTheTextColours) {
    EXPECT_EQ(Theme::bar(Level::safe).resolve(Appearance::dark), Theme::color(Token::accent, Appearance::dark));
    // rgb() reports full opacity whatever the alpha, hence the leading FF; transparency has to be
    // checked through alphaF(), as for keep below.
    EXPECT_EQ(Theme::bar(Level::review).resolve(Appearance::dark).rgb(), 0xFFE19A3A);
    EXPECT_EQ(Theme::bar(Level::inUse).resolve(Appearance::light).rgb(), 0xFFD56644);
    const QColor keep = Theme::bar(Level::keep).resolve(Appearance::light);
    EXPECT_EQ(keep.rgb(), Theme::color(Token::gray, Appearance::light).rgb());
    EXPECT_NEAR(keep.alphaF(), 0.45, 0.01);
    EXPECT_EQ(Theme::color(Token::keep, Appearance::light), Theme::color(Token::secondary, Appearance::light));
}

TEST(LevelStyles, LegendsListInUseBeforeKeep) {
    EXPECT_EQ(LevelStyles::legendOrder(),
              (std::array<Level, 4>{Level::safe, Level::review, Level::inUse, Level::keep}));
}

} // namespace
