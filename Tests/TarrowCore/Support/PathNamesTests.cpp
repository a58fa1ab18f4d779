/*
 * Checks that a path's last component is found whether or not slashes follow it, and that the root
 * and an empty path give an empty name.
 */
#include "Support/PathNames.h"

#include <gtest/gtest.h>

#include <utility>

TEST(PathNames, BaseNameIsTheLastComponentWithTrailingSlashesIgnored) {
    const std::pair<const char*, const char*> baseNames[] = {
        {"/home/me/work/app/", "app"},
        {"/home/me/work/app", "app"},
        {"app", "app"},
        {"/", ""},
        {"", ""},
        {"/a/b//", "b"},
    };
    for (const auto& [path, name] : baseNames) EXPECT_EQ(PathNames::baseName(path), name) << path;
}
