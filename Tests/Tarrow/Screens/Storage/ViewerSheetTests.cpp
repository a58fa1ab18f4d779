// The viewer sheet on the offscreen platform: paging with the arrow keys stops at both ends,
// the Select button follows and changes the storage model's selection, a picture that cannot
// be decoded shows the placeholder instead of spinning on, and Escape closes the sheet.

#include "Tarrow/Storage/StorageFixture.h"

#include "Screens/Storage/PictureStage.h"
#include "Screens/Storage/ViewerSheet.h"

#include "Kit/ThumbnailCache.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using ZovazozErar::FileEntry;
using ZovazozErar::FileKind;
using ZovazozErar::Level;

class Viewer : public StorageFixture {
protected:
    ThumbnailCache cache;
    std::unique_ptr<StorageModel> model = make();

    FileEntry picture(const std::string& name, Level level = Level::safe) {
        QImage image(400, 300, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const std::string path = file("pictures/" + name, "");
        image.save(QString::fromStdString(path), "PNG");
        return {.path = path, .name = name, .kind = FileKind::image, .bytes = 2048, .level = level, .source = "Uploaded"};
    }

    std::unique_ptr<ViewerSheet> sheet(std::vector<FileEntry> files, int index) {
        auto viewer = std::make_unique<ViewerSheet>(*model, cache, ViewerItem{std::move(files), index}, nullptr);
        viewer->show();
        EXPECT_TRUE(QTest::qWaitForWindowActive(viewer.get()));
        return viewer;
    }
};

TEST_F(Viewer, TheArrowKeysPageWithoutWrappingAround) {
    auto viewer = sheet({picture("a.png"), picture("b.png"), picture("c.png")}, 0);
    EXPECT_FALSE(viewer->previousButton()->isEnabled());
    QTest::keyClick(viewer.get(), Qt::Key_Left);
    EXPECT_EQ(viewer->index(), 0);
    EXPECT_TRUE(viewer->caption().startsWith("1 of 3 \u00b7 "));
    QTest::keyClick(viewer.get(), Qt::Key_Right);
    EXPECT_EQ(viewer->index(), 1);
    EXPECT_TRUE(viewer->previousButton()->isEnabled());
    EXPECT_TRUE(viewer->nextButton()->isEnabled());
    QTest::keyClick(viewer.get(), Qt::Key_Right);
    QTest::keyClick(viewer.get(), Qt::Key_Right);
    EXPECT_EQ(viewer->index(), 2);
    EXPECT_FALSE(viewer->nextButton()->isEnabled());
    EXPECT_TRUE(viewer->caption().startsWith("3 of 3 \u00b7 "));
    QTest::keyClick(viewer.get(), Qt::Key_Left);
    EXPECT_EQ(viewer->index(), 1);

    auto one = sheet({picture("only.png")}, 0);
    EXPECT_FALSE(one->previousButton()->isEnabled());
    EXPECT_FALSE(one->nextButton()->isEnabled());
}

TEST_F(Viewer, SelectTogglesTheSharedSelectionAndKeptFilesHaveNone) {
    const FileEntry safe = picture("safe.png");
    auto viewer = sheet({safe, picture("kept.png", Level::keep), picture("open.png", Level::inUse)}, 0);
    QPushButton* select = viewer->selectButton();
    EXPECT_EQ(select->text(), "Select");
    select->click();
    EXPECT_EQ(model->selectedFiles(), std::set<std::string>{safe.path});
    EXPECT_EQ(select->text(), "\u2713 Selected");
    select->click();
    EXPECT_TRUE(model->selectedFiles().empty());
    EXPECT_EQ(select->text(), "Select");

    model->setSelectedFiles({safe.path}); // a change made elsewhere shows at once
    EXPECT_EQ(select->text(), "\u2713 Selected");
    viewer->step(1);
    EXPECT_FALSE(select->isVisibleTo(viewer.get()));
    viewer->step(1);
    EXPECT_TRUE(select->isVisibleTo(viewer.get()));
    EXPECT_EQ(select->text(), "Select");
}

TEST_F(Viewer, APictureThatCannotBeDecodedShowsThePlaceholderNotTheSpinner) {
    FileEntry broken = picture("broken.png");
    file("pictures/broken.png", "not a picture at all");
    auto viewer = sheet({picture("fine.png"), broken}, 0);
    cache.settle();
    EXPECT_EQ(viewer->stage()->state(), PictureStage::State::picture);
    viewer->step(1);
    EXPECT_EQ(viewer->stage()->state(), PictureStage::State::loading);
    cache.settle();
    EXPECT_EQ(viewer->stage()->state(), PictureStage::State::failed);
    // Paging away and back reads the file again.
    viewer->step(-1);
    viewer->step(1);
    EXPECT_EQ(viewer->stage()->state(), PictureStage::State::loading);
    cache.settle();
    EXPECT_EQ(viewer->stage()->state(), PictureStage::State::failed);
}

TEST_F(Viewer, EscapeClosesTheSheet) {
    auto viewer = sheet({picture("a.png")}, 0);
    QTest::keyClick(viewer.get(), Qt::Key_Escape);
    EXPECT_FALSE(viewer->isVisible());
}

TEST_F(Viewer, PictureOfThePlaceholder) {
    const QString folder = qEnvironmentVariable("TARROW_SCREENSHOT_DIR");
    if (folder.isEmpty()) GTEST_SKIP() << "TARROW_SCREENSHOT_DIR is not set";
    FileEntry broken = picture("broken.png", Level::review);
    file("pictures/broken.png", "not a picture at all");
    auto viewer = sheet({picture("a.png"), broken}, 1);
    cache.settle();
    QApplication::processEvents();
    EXPECT_TRUE(viewer->grab().save(folder + "/files-viewer-cannot-show.png"));
}

} // namespace
