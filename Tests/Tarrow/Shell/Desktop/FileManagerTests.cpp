// Showing a path in the file manager: a path that is gone is refused at once, so that the
// app can say why nothing opens; a path that is there is named by its own bytes.

#include "Shell/Desktop/FileManager.h"

#include "TestSupport/TempDir.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The bytes a URL names, as a file manager or an opener reads them back.
std::string pathOf(const QUrl& url) {
    const QByteArray encoded = url.toString(QUrl::FullyEncoded).toLatin1();
    EXPECT_TRUE(encoded.startsWith("file://")) << encoded.toStdString();
    return QByteArray::fromPercentEncoding(encoded.mid(7)).toStdString();
}

struct SeenDesktop {
    std::vector<QUrl> opened, shown;
    FileManager::Desktop desktop() {
        return {.open = [this](const QUrl& url) { opened.push_back(url); },
                .showItem = [this](const QUrl& url) { shown.push_back(url); }};
    }
};

TEST(FileManager, RefusesAPathThatIsGone) {
    TempDir dir;
    SeenDesktop seen;
    EXPECT_FALSE(FileManager::reveal(dir / "removed-project", seen.desktop()));
    EXPECT_FALSE(FileManager::open(dir / "removed-image.png", seen.desktop()));
    EXPECT_TRUE(seen.opened.empty());
    EXPECT_TRUE(seen.shown.empty());
}

// A name that is not UTF-8 is found, opened and shown as itself, even beside a sibling whose
// name holds U+FFFD where its bytes are; names with characters a URL gives a meaning to too.
TEST(FileManager, OpensAndShowsAFileByTheBytesOfItsName) {
    const std::string replaced = "\xef\xbf\xbd\xef\xbf\xbd.png"; // what a decoder makes of "\xff\xfe.png"
    struct Case {
        const char* name;
        std::string file;
        std::vector<std::string> siblings;
    };
    const std::vector<Case> cases = {
        {"not UTF-8, alone", "\xff\xfe.png", {}},
        {"not UTF-8, beside its replaced twin", "\xff\xfe.png", {replaced}},
        {"replaced twin itself", replaced, {"\xff\xfe.png"}},
        {"URL characters", "50% off #2 ?a=b&c.png", {"50% off "}},
        {"new line in a folder name", "scans\nold/caf\xe9.pdf", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.write(c.file, "picture");
        for (const std::string& sibling : c.siblings) dir.write(sibling, "another picture");
        SeenDesktop seen;
        EXPECT_TRUE(FileManager::open(path, seen.desktop()));
        EXPECT_TRUE(FileManager::reveal(path, seen.desktop()));
        ASSERT_EQ(seen.opened.size(), 1u);
        ASSERT_EQ(seen.shown.size(), 1u);
        EXPECT_EQ(pathOf(seen.opened[0]), path);
        EXPECT_EQ(pathOf(seen.shown[0]), path);
        EXPECT_TRUE(seen.opened[0].isLocalFile());
    }
}

} // namespace
