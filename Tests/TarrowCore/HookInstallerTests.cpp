/*
 * Pins the exact wording, kind and path of the errors built by HookInstaller::Failure; the text is
 * compared byte for byte, so even the curly apostrophe counts.
 */
#include "TarrowCore/HookInstaller.h"

#include <gtest/gtest.h>

TEST(HookInstallerFailure, DescriptionsAreTheUsersSentences) {
    using HookInstaller::Failure;
    Failure unreadable = Failure::unreadable("/h/.claude/settings.json");
    EXPECT_STREQ(unreadable.what(), "Couldn’t read /h/.claude/settings.json. It may not be valid JSON; nothing was changed.");
    EXPECT_EQ(unreadable.kind(), Failure::Kind::unreadable);
    EXPECT_EQ(unreadable.path(), "/h/.claude/settings.json");
    Failure unwritable = Failure::unwritable("/h/.claude/settings.json");
    EXPECT_STREQ(unwritable.what(), "Couldn’t save /h/.claude/settings.json.");
    EXPECT_EQ(unwritable.kind(), Failure::Kind::unwritable);
    EXPECT_STREQ(Failure::noBinary().what(), "The hook program is missing from the app.");
    EXPECT_EQ(Failure::noBinary().kind(), Failure::Kind::noBinary);
    // This error concerns no particular settings file, so its path is empty.
    EXPECT_TRUE(Failure::noBinary().path().empty());
}
