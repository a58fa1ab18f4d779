// Showing a path in the file manager: a path that is gone is refused at once, so that the
// app can say why nothing opens; a path that is there is named by its own bytes; without a
// file manager service its folder opens.

#include "Shell/Desktop/FileManager.h"

#include "TestSupport/NamesByBytes.h"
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
    bool fileManagerService = true;
    std::vector<QUrl> opened, shown;
    FileManager::Desktop desktop() {
        return {.open = [this](const QUrl& url) { opened.push_back(url); },
                .showItem =
                    [this](const QUrl& url, const FileManager::Desktop::Unanswered& unanswered) {
                        if (fileManagerService) shown.push_back(url);
                        else unanswered();
                    }};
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
// Without a file manager service, showing it opens its folder, not the file.
TEST(FileManager, OpensAndShowsAFileByTheBytesOfItsName) {
    for (const NameByBytes& c : namesByBytes()) {
        for (const bool service : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (service ? "" : ", no file manager service"));
            TempDir dir;
            const std::string path = dir.write(c.file, "picture");
            for (const std::string& sibling : c.siblings) dir.write(sibling, "another picture");
            SeenDesktop seen{.fileManagerService = service};
            EXPECT_TRUE(FileManager::open(path, seen.desktop()));
            EXPECT_TRUE(FileManager::reveal(path, seen.desktop()));
            ASSERT_EQ(seen.opened.size(), service ? 1u : 2u);
            ASSERT_EQ(seen.shown.size(), service ? 1u : 0u);
            EXPECT_EQ(pathOf(seen.opened[0]), path);
            EXPECT_TRUE(seen.opened[0].isLocalFile());
            if (service) EXPECT_EQ(pathOf(seen.shown[0]), path);
            else EXPECT_EQ(pathOf(seen.opened[1]), path.substr(0, path.rfind('/')));
        }
    }
}

} // namespace
