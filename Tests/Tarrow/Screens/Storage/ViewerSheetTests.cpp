// The viewer sheet on the offscreen platform: paging with the arrow keys stops at both ends,
// the Select button follows and changes the storage model's selection, a picture that cannot
// be decoded shows the placeholder instead of spinning on, Escape closes the sheet, and a
// playing video is paused when the viewer pages on or closes and when quick look closes; quick
// look opens a PDF off the window's thread and shows the opening lines of one it cannot open.

#include "Tarrow/Storage/StorageFixture.h"

#include "Screens/Storage/Files/PictureStage.h"
#include "Screens/Storage/Files/QuickLookWindow.h"
#include "Screens/Storage/Files/ViewerSheet.h"

#include "Model/OffGuiThread.h"
#include "Kit/ThumbnailCache.h"

#include "TestSupport/Fixtures.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QMediaPlayer>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfView>
#include <QPdfWriter>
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
        return {
            .path = path, .name = name, .kind = FileKind::image, .bytes = 2048, .level = level, .source = "Uploaded"};
    }

    static FileEntry video() {
        return {.path = fixturePath("media/ten-seconds.ogv"),
                .name = "ten-seconds.ogv",
                .kind = FileKind::video,
                .bytes = 5318,
                .level = Level::safe,
                .source = "Uploaded"};
    }

    // Waits until the stage's video plays; false when the media back end reports an error.
    static bool playing(const PictureStage& stage) {
        QMediaPlayer* player = stage.player();
        for (int waited = 0; waited < 10'000 && player->error() == QMediaPlayer::NoError; waited += 20) {
            if (player->playbackState() == QMediaPlayer::PlayingState) return true;
            QTest::qWait(20);
        }
        return player->playbackState() == QMediaPlayer::PlayingState;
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
    OffGuiThread::settle();
    EXPECT_EQ(viewer->stage()->state(), PictureStage::State::picture);
    viewer->step(1);
    EXPECT_EQ(viewer->stage()->state(), PictureStage::State::loading);
    OffGuiThread::settle();
    EXPECT_EQ(viewer->stage()->state(), PictureStage::State::failed);
    // Paging away and back reads the file again.
    viewer->step(-1);
    viewer->step(1);
    EXPECT_EQ(viewer->stage()->state(), PictureStage::State::loading);
    OffGuiThread::settle();
    EXPECT_EQ(viewer->stage()->state(), PictureStage::State::failed);
}

TEST_F(Viewer, EscapeClosesTheSheet) {
    auto viewer = sheet({picture("a.png")}, 0);
    QTest::keyClick(viewer.get(), Qt::Key_Escape);
    EXPECT_FALSE(viewer->isVisible());
}

TEST_F(Viewer, AVideoIsPausedWhenTheViewerPagesOnOrClosesAndWhenQuickLookCloses) {
    auto viewer = sheet({video(), picture("a.png")}, 0);
    QMediaPlayer* player = viewer->stage()->player();
    ASSERT_TRUE(player);
    if (!player->isAvailable()) GTEST_SKIP() << "Qt Multimedia has no media back end here";
    if (!playing(*viewer->stage())) {
        // What the user sees when the back end cannot play it; nothing left to pause.
        EXPECT_EQ(viewer->stage()->state(), PictureStage::State::failed);
        GTEST_SKIP() << "the media back end cannot play Ogg Theora: " << player->errorString().toStdString();
    }
    EXPECT_EQ(viewer->stage()->state(), PictureStage::State::video);
    QTest::keyClick(viewer.get(), Qt::Key_Right);
    EXPECT_EQ(viewer->stage()->state(), PictureStage::State::loading);
    EXPECT_NE(player->playbackState(), QMediaPlayer::PlayingState);
    QTest::keyClick(viewer.get(), Qt::Key_Left);
    ASSERT_TRUE(playing(*viewer->stage()));
    QTest::keyClick(viewer.get(), Qt::Key_Escape);
    EXPECT_FALSE(viewer->isVisible());
    EXPECT_EQ(player->playbackState(), QMediaPlayer::PausedState);

    QuickLookWindow look(cache, {});
    look.look({video()}, 0);
    look.show();
    ASSERT_TRUE(playing(*look.stage()));
    look.close();
    EXPECT_EQ(look.stage()->player()->playbackState(), QMediaPlayer::PausedState);
}

using QuickLook = Viewer;

TEST_F(QuickLook, OpensAPdfOnAWorkerAndShowsTheOpeningLinesOfOneItCannotOpen) {
    const std::string twoPages = file("docs/two-pages.pdf", "");
    {
        QPdfWriter writer(QString::fromStdString(twoPages));
        QPainter painter(&writer);
        painter.drawText(400, 400, "first page");
        writer.newPage();
        painter.drawText(400, 400, "second page");
    }
    const std::string broken = file("docs/broken.pdf", "%PDF-1.4\nnot really\n");
    const auto pdf = [](const std::string& path) {
        return FileEntry{.path = path,
                         .name = path.substr(path.rfind('/') + 1),
                         .kind = FileKind::pdf,
                         .bytes = 2048,
                         .level = Level::safe,
                         .source = "Uploaded"};
    };
    QuickLookWindow look(cache, {});
    look.look({pdf(twoPages), pdf(broken)}, 0);
    look.show();
    EXPECT_EQ(look.page(), QuickLookWindow::Page::text); // "Reading…" while the worker loads it
    OffGuiThread::settle();
    ASSERT_EQ(look.page(), QuickLookWindow::Page::pdf);
    auto* view = look.findChild<QPdfView*>();
    ASSERT_TRUE(view && view->document());
    EXPECT_EQ(view->document()->pageCount(), 2);

    look.step(1);
    OffGuiThread::settle();
    EXPECT_EQ(look.page(), QuickLookWindow::Page::text);
    EXPECT_EQ(look.text(), "%PDF-1.4\nnot really\n");

    // A document that arrives after quick look moved on is dropped.
    look.step(-1);
    look.step(1);
    OffGuiThread::settle();
    EXPECT_EQ(look.page(), QuickLookWindow::Page::text);
    EXPECT_EQ(look.text(), "%PDF-1.4\nnot really\n");
}

TEST_F(Viewer, PictureOfThePlaceholder) {
    const QString folder = qEnvironmentVariable("TARROW_SCREENSHOT_DIR");
    if (folder.isEmpty()) GTEST_SKIP() << "TARROW_SCREENSHOT_DIR is not set";
    FileEntry broken = picture("broken.png", Level::review);
    file("pictures/broken.png", "not a picture at all");
    auto viewer = sheet({picture("a.png"), broken}, 1);
    OffGuiThread::settle();
    QApplication::processEvents();
    EXPECT_TRUE(viewer->grab().save(folder + "/files-viewer-cannot-show.png"));
}

} // namespace
