// The viewer sheet on the offscreen platform: paging with the arrow keys stops at both ends,
// the Select button follows and changes the storage model's selection, a picture that cannot
// be decoded shows the placeholder instead of spinning on, Escape closes the sheet, and a
// playing video is paused when the viewer pages on or closes and when quick look closes; quick
// look opens a PDF off the window's thread and shows the opening lines of one it cannot open;
// every reader of the screen reaches a file by the bytes of its name.

#include "Tarrow/Storage/StorageFixture.h"

#include "Screens/Storage/Files/FileInspector.h"
#include "Screens/Storage/Files/PictureStage.h"
#include "Screens/Storage/Files/QuickLookWindow.h"
#include "Screens/Storage/Files/ViewerSheet.h"

#include "Model/OffGuiThread.h"
#include "Storage/FilePreviews.h"
#include "Storage/VideoFrame.h"

#include "Platform/Files.h"
#include "TestSupport/FakeTools.h"
#include "TestSupport/Fixtures.h"
#include "TestSupport/NamesByBytes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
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

// Puts real files on disk, opens the viewer sheet or quick look over them and checks what the
// window shows. The fixture ties a storage model to each sheet it makes, so a selection travels
// from the button to the model and back to the button. Reading and decoding happen off the
// window's thread: a test pages with keys or step(), may look at the loading state, then calls
// OffGuiThread::settle() before it checks the result. The later tests feed one oddly named file to
// every reader, or save pictures when a screenshot folder is set.
class Viewer : public StorageFixture {
protected:
    FilePreviews previews;
    // Sheets are locals of a test body and go before the fixture's members do, so the model and
    // this fixture are still there for the toggle action and the connection that sheet() sets up.
    std::unique_ptr<StorageModel> model = make();

    // Writes a PNG that really decodes and returns the entry for it. The size in the entry is a
    // fixed figure and is not measured from the file.
    FileEntry picture(const std::string& name, Level level = Level::safe) {
        QImage image(400, 300, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        // file() makes the empty file and yields its path; the image is then saved over it.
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
        // The stage must already hold a player, since it is used here without a null check.
        QMediaPlayer* player = stage.player();
        // At most 500 waits of 20 ms, so ten seconds by count. An error ends the loop early, which
        // keeps a machine without the codec from sitting out the whole time.
        for (int waited = 0; waited < 10'000 && player->error() == QMediaPlayer::NoError; waited += 20) {
            if (player->playbackState() == QMediaPlayer::PlayingState) return true;
            // qWait runs the event loop, which the player needs to report its change of state; a
            // plain sleep would hold it up.
            QTest::qWait(20);
        }
        // One more look after the loop, because playback may have begun during the last wait.
        return player->playbackState() == QMediaPlayer::PlayingState;
    }

    // Returns a sheet that is already shown and active, opened at the given zero-based index. The
    // caller owns it.
    std::unique_ptr<ViewerSheet> sheet(std::vector<FileEntry> files, int index) {
        // Wired to the model as the Files screen wires it: the toggle changes the model's
        // selection, and the model's selection is the one the sheet shows.
        ViewerSheet::Actions actions;
        actions.toggle = [this](const std::string& path) {
            std::set<std::string> selected = model->selectedFiles();
            // erase() returns how many entries it removed. A selected path gives 1 and is now
            // gone; an unselected one gives 0 and is inserted, so two clicks lead from {} to {a}
            // and back to {}.
            if (!selected.erase(path)) selected.insert(path);
            // The new set goes to the model alone. The sheet learns of it through the connection
            // below, the same way it learns of a change made elsewhere.
            model->setSelectedFiles(std::move(selected));
        };
        auto viewer = std::make_unique<ViewerSheet>(previews, ViewerItem{std::move(files), index}, std::move(actions));
        // The connection below reports later changes only, so the selection at opening is handed
        // over by hand.
        viewer->setSelection(model->selectedFiles());
        // With the sheet as the context object the connection ends when the sheet is destroyed, so
        // the raw pointer in the lambda is never used after that.
        QObject::connect(model.get(), &StorageModel::selectedFilesChanged, viewer.get(),
                         [this, sheet = viewer.get()] { sheet->setSelection(model->selectedFiles()); });
        viewer->show();
        // The key presses in the tests rely on an active window. EXPECT is used because ASSERT
        // cannot stand in a function that returns a value.
        EXPECT_TRUE(QTest::qWaitForWindowActive(viewer.get()));
        return viewer;
    }
};

TEST_F(Viewer, TheArrowKeysPageWithoutWrappingAround) {
    auto viewer = sheet({picture("a.png"), picture("b.png"), picture("c.png")}, 0);
    EXPECT_FALSE(viewer->previousButton()->isEnabled());
    QTest::keyClick(viewer.get(), Qt::Key_Left);
    EXPECT_EQ(viewer->index(), 0);
    // The caption counts from one while index() counts from zero.
    EXPECT_TRUE(viewer->caption().startsWith("1 of 3 \u00b7 "));
    QTest::keyClick(viewer.get(), Qt::Key_Right);
    EXPECT_EQ(viewer->index(), 1);
    EXPECT_TRUE(viewer->previousButton()->isEnabled());
    EXPECT_TRUE(viewer->nextButton()->isEnabled());
    QTest::keyClick(viewer.get(), Qt::Key_Right);
    // One press more than there are files: the index goes 1, 2, 2. Wrapping around would give 0.
    QTest::keyClick(viewer.get(), Qt::Key_Right);
    EXPECT_EQ(viewer->index(), 2);
    EXPECT_FALSE(viewer->nextButton()->isEnabled());
    EXPECT_TRUE(viewer->caption().startsWith("3 of 3 \u00b7 "));
    QTest::keyClick(viewer.get(), Qt::Key_Left);
    // Shows that the extra press was not counted: had the index run on to 3, one step back would
    // give 2.
    EXPECT_EQ(viewer->index(), 1);

    // A single file is the first and the last at once, so both buttons are off.
    auto one = sheet({picture("only.png")}, 0);
    EXPECT_FALSE(one->previousButton()->isEnabled());
    EXPECT_FALSE(one->nextButton()->isEnabled());
}

TEST_F(Viewer, SelectTogglesTheSharedSelectionAndKeptFilesHaveNone) {
    const FileEntry safe = picture("safe.png");
    // The order matters below: each step(1) moves on to the next level, from safe to keep to
    // inUse.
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
    // isVisibleTo() asks whether the button itself is hidden within the sheet, whatever the state
    // of the window on screen.
    EXPECT_FALSE(select->isVisibleTo(viewer.get()));
    viewer->step(1);
    EXPECT_TRUE(select->isVisibleTo(viewer.get()));
    // safe.png is still selected in the model; the button speaks for the file now on show, which
    // is not.
    EXPECT_EQ(select->text(), "Select");
}

TEST_F(Viewer, APictureThatCannotBeDecodedShowsThePlaceholderNotTheSpinner) {
    FileEntry broken = picture("broken.png");
    // Overwrites the good PNG at the same path, so this must come after picture(). The entry still
    // calls the file an image.
    file("pictures/broken.png", "not a picture at all");
    auto viewer = sheet({picture("fine.png"), broken}, 0);
    OffGuiThread::settle();
    EXPECT_EQ(viewer->stage()->state(), PictureStage::State::picture);
    viewer->step(1);
    // Checked before anything settles: the step itself must not wait for the decoding.
    EXPECT_EQ(viewer->stage()->state(), PictureStage::State::loading);
    OffGuiThread::settle();
    EXPECT_EQ(viewer->stage()->state(), PictureStage::State::failed);
    // Paging away and back reads the file again.
    viewer->step(-1);
    viewer->step(1);
    // Loading again, not failed at once, shows that the earlier failure was not kept as the
    // answer.
    EXPECT_EQ(viewer->stage()->state(), PictureStage::State::loading);
    OffGuiThread::settle();
    EXPECT_EQ(viewer->stage()->state(), PictureStage::State::failed);
}

TEST_F(Viewer, EscapeClosesTheSheet) {
    auto viewer = sheet({picture("a.png")}, 0);
    QTest::keyClick(viewer.get(), Qt::Key_Escape);
    // Closing hides the sheet but does not delete it; the unique_ptr still owns it, so it can be
    // asked here.
    EXPECT_FALSE(viewer->isVisible());
}

TEST_F(Viewer, AVideoIsPausedWhenTheViewerPagesOnOrClosesAndWhenQuickLookCloses) {
    auto viewer = sheet({video(), picture("a.png")}, 0);
    // The same pointer is read after paging and after closing, so the test also relies on the
    // stage keeping one player throughout.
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
    // Paging on may pause or stop the player, so the check is just that it no longer plays.
    // Closing is held to the paused state below.
    EXPECT_NE(player->playbackState(), QMediaPlayer::PlayingState);
    QTest::keyClick(viewer.get(), Qt::Key_Left);
    ASSERT_TRUE(playing(*viewer->stage()));
    QTest::keyClick(viewer.get(), Qt::Key_Escape);
    EXPECT_FALSE(viewer->isVisible());
    EXPECT_EQ(player->playbackState(), QMediaPlayer::PausedState);

    QuickLookWindow look(previews, {});
    look.look({video()}, 0);
    look.show();
    ASSERT_TRUE(playing(*look.stage()));
    // close() leaves the window object alive on the stack, so its stage and player can still be
    // read.
    look.close();
    EXPECT_EQ(look.stage()->player()->playbackState(), QMediaPlayer::PausedState);
}

using QuickLook = Viewer;

// The alias gives this test a suite name of its own on the same fixture.
TEST_F(QuickLook, OpensAPdfOnAWorkerAndShowsTheOpeningLinesOfOneItCannotOpen) {
    const std::string twoPages = file("docs/two-pages.pdf", "");
    {
        // The block ends the painter first and then the writer, which completes the PDF on disk.
        // Without it the file could be read before its closing part is written.
        QPdfWriter writer(QString::fromStdString(twoPages));
        QPainter painter(&writer);
        painter.drawText(400, 400, "first page");
        writer.newPage();
        painter.drawText(400, 400, "second page");
    }
    // The header says PDF but no document follows, so loading fails and the text page must take
    // over.
    const std::string broken = file("docs/broken.pdf", "%PDF-1.4\nnot really\n");
    const auto pdf = [](const std::string& path) {
        return FileEntry{.path = path,
                         .name = path.substr(path.rfind('/') + 1),
                         .kind = FileKind::pdf,
                         .bytes = 2048,
                         .level = Level::safe,
                         .source = "Uploaded"};
    };
    QuickLookWindow look(previews, {});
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
    // Nothing settles between the two steps, so the two-page document may still be loading when
    // broken.pdf is asked for again. Its late arrival must not turn the page to the PDF view.
    look.step(1);
    OffGuiThread::settle();
    EXPECT_EQ(look.page(), QuickLookWindow::Page::text);
    EXPECT_EQ(look.text(), "%PDF-1.4\nnot really\n");
}

// Each reader reaches the file by the bytes of its name, never the sibling that a lossy reading
// of them names: the viewer's picture, the video player, a thumbnail, a video frame (through
// the tool, which copies the "video" as its frame here), quick look's text and PDF and the
// inspector's opening lines.
TEST_F(Viewer, EveryReaderReachesAFileByTheBytesOfItsName) {
    FakeTools tools(dir);
    // For a call of the form "-i in -o out", $2 is the input and $4 the output. The quotes keep
    // names with spaces or odd bytes in one piece.
    tools.add("ffmpegthumbnailer", "cp \"$2\" \"$4\"");
    const auto written = [](const auto& write) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // The callback's painter and writer are gone once it returns, so the bytes are complete
        // when they are read.
        write(buffer);
        return bytes.toStdString();
    };
    const std::string png = written([](QBuffer& buffer) {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        image.save(&buffer, "PNG");
    });
    const std::string pdf = written([](QBuffer& buffer) {
        QPdfWriter writer(&buffer);
        QPainter painter(&writer);
        painter.drawText(400, 400, "the file itself");
    });
    for (const NameByBytes& c : namesByBytes()) {
        SCOPED_TRACE(c.name);
        // A fresh folder for each case, so the siblings of one name cannot meet the next one.
        TempDir folder;
        // The siblings hold plain text. A reader that strays to one gets no picture, or the wrong
        // words, and its check fails.
        for (const std::string& sibling : c.siblings) folder.write(sibling, "not this one\n");
        const std::string path = folder / c.file;
        const auto entry = [&](FileKind kind) {
            return FileEntry{
                .path = path, .name = c.file, .kind = kind, .bytes = 64, .level = Level::safe, .source = "Uploaded"};
        };

        folder.write(c.file, png);
        EXPECT_FALSE(ThumbnailMaker::picture(path, {160, 108}).isNull()) << "thumbnail";
        EXPECT_FALSE(ThumbnailMaker::videoFrame(path, {160, 108}, &VideoFrame::write).isNull()) << "video frame";
        std::string toolCalls;
        for (const std::string& line : tools.calls("ffmpegthumbnailer")) toolCalls += line + "\n";
        // tools outlives the loop, so the log can hold calls for earlier names too; the search is
        // for this path among them.
        EXPECT_NE(toolCalls.find("-i " + path + " -o "), std::string::npos) << toolCalls;
        {
            // The block closes the sheet before the file is rewritten with other contents.
            auto viewer = sheet({entry(FileKind::image)}, 0);
            OffGuiThread::settle();
            EXPECT_EQ(viewer->stage()->state(), PictureStage::State::picture) << "viewer";
            viewer->stage()->showFile(path, true);
            const QUrl played = viewer->stage()->player()->source();
            // The file holds a PNG, so playing is not the point. The address given to the player
            // is resolved first: it may take another route, as long as it ends at this file.
            EXPECT_EQ(Files::realPath(played.toLocalFile().toStdString()), path) << "video";
        }

        // The same name now holds text and later a PDF, so each reader is tried on contents it can
        // show.
        folder.write(c.file, "the file itself\n");
        QuickLookWindow look(previews, {});
        look.look({entry(FileKind::other)}, 0);
        FileInspector inspector(previews, {});
        inspector.show(entry(FileKind::other));
        OffGuiThread::settle();
        EXPECT_EQ(look.text(), "the file itself\n") << "quick look";
        EXPECT_EQ(inspector.previewText(), "the file itself\n") << "inspector";

        folder.write(c.file, pdf);
        look.look({entry(FileKind::pdf)}, 0);
        OffGuiThread::settle();
        EXPECT_EQ(look.page(), QuickLookWindow::Page::pdf) << "PDF";
    }
}

TEST_F(Viewer, PictureOfAFileWhoseNameIsNotUtf8) {
    // The folder must exist already: nothing here creates it, and a save that fails fails the
    // test.
    const QString folder = qEnvironmentVariable("TARROW_SCREENSHOT_DIR");
    if (folder.isEmpty()) GTEST_SKIP() << "TARROW_SCREENSHOT_DIR is not set";
    FileEntry shown = picture("a.png");
    // The bytes ff and fe never occur in UTF-8, so no decoding of this name can be exact. The
    // contents are those of a.png.
    shown.path = file("pictures/\xff\xfe.png", *Files::read(shown.path));
    shown.name = "\xff\xfe.png";
    // Two U+FFFD characters in UTF-8, which is what a lossy reading makes of the two bytes above.
    // A reader that goes through such text would open this file.
    file("pictures/\xef\xbf\xbd\xef\xbf\xbd.png", "not this one");
    auto viewer = sheet({shown}, 0);
    OffGuiThread::settle();
    QApplication::processEvents();
    EXPECT_TRUE(viewer->grab().save(folder + "/files-viewer-name-not-utf8.png"));

    // The space after \xfe also ends the escape; a hex digit there would be read as part of it.
    const std::string notes = file("docs/\xff\xfe notes.txt", "the file itself\n");
    file("docs/\xef\xbf\xbd\xef\xbf\xbd notes.txt", "not this one\n");
    FileInspector inspector(previews, {});
    // The inspector stands alone here, with no layout around it, so it is given its size before
    // the picture is taken.
    inspector.resize(FileInspector::width, 640);
    inspector.show(FileEntry{.path = notes,
                             .name = "\xff\xfe notes.txt",
                             .kind = FileKind::document,
                             .bytes = 16,
                             .level = Level::safe,
                             .source = "Uploaded"});
    OffGuiThread::settle();
    QApplication::processEvents();
    EXPECT_TRUE(inspector.grab().save(folder + "/files-inspector-name-not-utf8.png"));
}

TEST_F(Viewer, PictureOfThePlaceholder) {
    const QString folder = qEnvironmentVariable("TARROW_SCREENSHOT_DIR");
    if (folder.isEmpty()) GTEST_SKIP() << "TARROW_SCREENSHOT_DIR is not set";
    FileEntry broken = picture("broken.png", Level::review);
    file("pictures/broken.png", "not a picture at all");
    // Opens straight at index 1, the broken file, with no paging before it.
    auto viewer = sheet({picture("a.png"), broken}, 1);
    OffGuiThread::settle();
    QApplication::processEvents();
    EXPECT_TRUE(viewer->grab().save(folder + "/files-viewer-cannot-show.png"));
}

} // namespace
