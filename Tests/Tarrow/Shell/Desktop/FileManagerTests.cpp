// Showing a path in the file manager: a path that is gone is refused at once, so that the
// app can say why nothing opens.

#include "Shell/Desktop/FileManager.h"

#include "TestSupport/TempDir.h"

#include <gtest/gtest.h>

namespace {

TEST(FileManager, RefusesAPathThatIsGone) {
    TempDir dir;
    EXPECT_FALSE(FileManager::reveal(dir / "removed-project"));
}

} // namespace
