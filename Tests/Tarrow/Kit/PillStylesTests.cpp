/*
 * Checks the badge that a resource kind gets, as a label, a colour and an accessible name, over a
 * table that crosses the kind with the leftover and dev flags.
 */
#include "Kit/PillStyles.h"

#include <gtest/gtest.h>

namespace {

using Kind = Resource::Kind;
using Theme::Token;

TEST(PillStyles, KindBadgeLabelsColoursAndNames) {
    struct Case {
        Kind kind;
        bool leftover, dev;
        const char* label;
        Token color;
        const char* name;
    };
    // The leftover flag replaces the label and the colour but not the name: a leftover dev
    // container shows "!" and is still named "Dev container". The dev flag relabels a container or
    // a process and leaves a VM as it is.
    const Case cases[] = {
        {Kind::vm, false, false, "VM", Token::vm, "Virtual machine"},
        {Kind::vm, true, false, "!", Token::leftover, "Virtual machine"},
        {Kind::vm, false, true, "VM", Token::vm, "Virtual machine"},
        {Kind::container, false, false, "CT", Token::container, "Container"},
        {Kind::container, false, true, "DC", Token::container, "Dev container"},
        {Kind::container, true, true, "!", Token::leftover, "Dev container"},
        {Kind::process, false, false, "PR", Token::process, "Process"},
        {Kind::process, false, true, "DC", Token::process, "Dev container"},
    };
    for (const Case& c : cases) {
        const BadgeStyle style = PillStyles::kind(c.kind, c.leftover, c.dev);
        EXPECT_EQ(style.label, c.label);
        EXPECT_EQ(style.color, Theme::Paint(c.color)) << c.label;
        EXPECT_EQ(style.accessibleName, c.name);
    }
}

} // namespace
