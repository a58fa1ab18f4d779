// The Files screen on the offscreen platform over a real scan of a made-up home (uploads and
// plans, which the scanner lists as files): a click against a double click, select all per
// group, the space bar, the preview pane's opening lines, the pinned header, and pictures of
// the browser as a grid and a list with the pane.

#include "Tarrow/KeyboardFocus.h"
#include "Tarrow/Storage/StorageFixture.h"

#include "Screens/Storage/Files/FileGridView.h"
#include "Screens/Storage/Files/FileInspector.h"
#include "Screens/Storage/Files/FileSelectionBar.h"
#include "Screens/Storage/Files/FilesView.h"
#include "Screens/Storage/Files/FilterBar.h"
#include "Screens/Storage/Files/QuickLookWindow.h"
#include "Screens/Storage/StorageScreens.h"
#include "Screens/Storage/Files/ViewerSheet.h"

#include "Kit/Theme.h"
#include "Kit/Widgets/EmptyState.h"
#include "Model/OffGuiThread.h"
#include "TestSupport/Patience.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

namespace {

class FilesScreen : public StorageFixture {
protected:
    std::vector<std::string> opened;
    std::unique_ptr<StorageModel> model;

    void SetUp() override {
        for (int i = 0; i < 3; ++i) {
            QImage picture(400, 300, QImage::Format_RGB32);
            picture.fill(QColor::fromHsv(i * 90, 150, 220));
            picture.save(QString::fromStdString(file(".claude/uploads/screenshot-" + std::to_string(i) + ".png")));
        }
        file(".claude/uploads/notes.md", "line one\nline two\n");
        file(".claude/plans/plan.md", std::string(40'000, 'p'));
        model = make();
        scanned(*model);
        ASSERT_EQ(model->scan()->files.size(), 5u);
    }

    // The screen as the app makes it, on the model.
    std::unique_ptr<FilesView> view(StorageModel* on = nullptr) {
        StorageDesktop desktop;
        desktop.openFile = [this](const std::string& path) { opened.push_back(path); };
        std::unique_ptr<FilesView> screen(filesScreen(on ? *on : *model, desktop));
        screen->resize(1100, 700);
        screen->show();
        QApplication::processEvents();
        return screen;
    }

    // Whether a row of the picture has a dark pixel between two white ones: a rendered page's
    // text (a page still on its way is white through and through; around the pages is grey).
    static bool hasTextOnAPage(const QImage& picture) {
        for (int y = 0; y < picture.height(); ++y) {
            int firstWhite = -1;
            int dark = -1;
            for (int x = 0; x < picture.width(); ++x) {
                const QColor pixel = picture.pixelColor(x, y);
                if (pixel == Qt::white) {
                    if (firstWhite < 0) firstWhite = x;
                    else if (dark > firstWhite) return true;
                } else if (firstWhite >= 0 && pixel.lightness() < 96) {
                    dark = x;
                }
            }
        }
        return false;
    }

    static QPoint centreOf(FileGridView* grid, int row) {
        return grid->visualRect(grid->model()->index(row, 0)).center();
    }
    // The first row whose file is named so.
    static int rowNamed(FileGridView* grid, const std::string& name) {
        for (int row = 0; row < grid->model()->rowCount(); ++row)
            if (grid->model()
                    ->index(row, 0)
                    .data(Qt::AccessibleTextRole)
                    .toString()
                    .startsWith(QString::fromStdString(name)))
                return row;
        return -1;
    }
};

TEST_F(FilesScreen, AClickSelectsAfterTheDoubleClickIntervalAndADoubleClickOnlyOpens) {
    auto screen = view();
    FileGridView* grid = screen->grid();
    const int row = rowNamed(grid, "notes.md");
    ASSERT_GE(row, 0);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, centreOf(grid, row));
    EXPECT_TRUE(model->selectedFiles().empty()); // not yet: a second click may follow
    grid->flushClick();
    ASSERT_EQ(model->selectedFiles().size(), 1u);
    ASSERT_TRUE(screen->focus());
    EXPECT_EQ(screen->focus()->name, "notes.md");

    // A double click opens and leaves the selection alone.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, centreOf(grid, row));
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, centreOf(grid, row));
    grid->flushClick();
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_EQ(model->selectedFiles().size(), 1u);

    // A second plain click deselects and keeps the focus.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ShiftModifier, centreOf(grid, row));
    grid->flushClick();
    EXPECT_TRUE(model->selectedFiles().empty());
    EXPECT_EQ(screen->focus()->name, "notes.md");
}

TEST_F(FilesScreen, SelectAllActsOnItsOwnGroupAndTurnsIntoDeselectAll) {
    auto screen = view();
    FileGridView* grid = screen->grid();
    std::set<std::string> plans;
    for (const auto& each : model->scan()->files)
        if (each.source == "Plans") plans.insert(each.path);
    model->setSelectedFiles(plans);
    QApplication::processEvents();
    // The uploads' header, their select button at its trailing end.
    const QRect header = grid->visualRect(grid->model()->index(rowNamed(grid, "Claude Code \u00b7 Uploaded"), 0));
    const QPoint button(header.right() - 30, header.center().y());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, button);
    EXPECT_EQ(model->selectedFiles().size(), 5u);
    QApplication::processEvents(); // the model's change reaches the screen
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, button);
    EXPECT_EQ(model->selectedFiles(), plans); // the other group keeps its selection
    QApplication::processEvents();
    EXPECT_EQ(screen->selectionBar()->countText(), "1 file selected");

    // Clicking the header elsewhere collapses the group; the bar still counts its files.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(header.left() + 40, header.center().y()));
    EXPECT_EQ(grid->model()->rowCount(), 3); // two headers and the plan
    EXPECT_EQ(screen->selectionBar()->countText(), "1 file selected");
}

TEST_F(FilesScreen, OpeningAPictureShowsItInTheViewerAmongTheShownPictures) {
    auto screen = view();
    FileGridView* grid = screen->grid();
    const QPoint second = centreOf(grid, rowNamed(grid, "screenshot-1.png"));
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, second);
    grid->flushClick();
    EXPECT_TRUE(opened.empty()); // not handed to the desktop
    ASSERT_TRUE(screen->viewer());
    // The viewer pages through the pictures in the order the browser shows them.
    int position = 0;
    for (int row = 0; row < rowNamed(grid, "screenshot-1.png"); ++row)
        if (grid->model()->index(row, 0).data(Qt::AccessibleTextRole).toString().startsWith("screenshot-")) ++position;
    EXPECT_EQ(screen->viewer()->index(), position);
    EXPECT_TRUE(screen->viewer()->caption().startsWith(QString::number(position + 1) + " of 3 \u00b7 "));
    EXPECT_TRUE(model->selectedFiles().empty());
}

TEST_F(FilesScreen, SpaceLooksQuicklyAtTheFocusedFileOnly) {
    auto screen = view();
    FileGridView* grid = screen->grid();
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Space);
    EXPECT_FALSE(screen->quickLook());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, centreOf(grid, rowNamed(grid, "plan.md")));
    grid->flushClick();
    QTest::keyClick(grid, Qt::Key_Space);
    ASSERT_TRUE(screen->quickLook());
    EXPECT_TRUE(screen->quickLook()->ends_with("plan.md"));
}

TEST_F(FilesScreen, QuickLookOpensOnSpaceAndClosesOnSpaceOrEscape) {
    auto screen = view();
    FileGridView* grid = screen->grid();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, centreOf(grid, rowNamed(grid, "notes.md")));
    grid->flushClick();
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Space);
    QuickLookWindow* look = screen->quickLookWindow();
    ASSERT_TRUE(look);
    ASSERT_TRUE(waitForKeyboard(look));
    EXPECT_EQ(look->shown().name, "notes.md");
    OffGuiThread::settle();
    EXPECT_EQ(look->page(), QuickLookWindow::Page::text);
    EXPECT_EQ(look->text(), "line one\nline two\n");
    // Stepping moves the screen's quick-look file along.
    bool stepped = false;
    for (Qt::Key key : {Qt::Key_Left, Qt::Key_Right}) {
        QTest::keyClick(look, key);
        if (look->shown().name == "notes.md") continue; // nothing that way
        stepped = true;
        ASSERT_TRUE(screen->quickLook());
        EXPECT_EQ(*screen->quickLook(), look->shown().path);
        QTest::keyClick(look, key == Qt::Key_Left ? Qt::Key_Right : Qt::Key_Left);
        ASSERT_TRUE(screen->quickLook());
        EXPECT_TRUE(screen->quickLook()->ends_with("notes.md"));
    }
    EXPECT_TRUE(stepped);
    QTest::keyClick(look, Qt::Key_Space);
    EXPECT_FALSE(look->isVisible());
    EXPECT_FALSE(screen->quickLook());

    // Space on the browser opens it again; Escape closes it; Space on the browser closes it too.
    QApplication::processEvents();
    QTest::keyClick(grid, Qt::Key_Space);
    look = screen->quickLookWindow();
    ASSERT_TRUE(look && waitForKeyboard(look));
    QTest::keyClick(look, Qt::Key_Escape);
    EXPECT_FALSE(look->isVisible());
    QApplication::processEvents();
    QTest::keyClick(grid, Qt::Key_Space);
    ASSERT_TRUE(screen->quickLookWindow());
    QTest::keyClick(grid, Qt::Key_Space);
    EXPECT_FALSE(screen->quickLookWindow()->isVisible());
}

TEST_F(FilesScreen, ThePreviewShowsTheOpeningLinesOfTheFocusedFile) {
    auto screen = view();
    FileGridView* grid = screen->grid();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, centreOf(grid, rowNamed(grid, "notes.md")));
    grid->flushClick();
    OffGuiThread::settle();
    EXPECT_EQ(screen->inspector()->previewText(), "line one\nline two\n");
    EXPECT_EQ(screen->inspector()->openTitle(), "Open");
    // "Preview" names one control only, the one that shows or hides this pane; the pane's own
    // button opens the file in Quick Look.
    QStringList previews;
    for (const QAbstractButton* button : screen->findChildren<QAbstractButton*>())
        if (button->text() == "Preview") previews << button->toolTip();
    EXPECT_EQ(previews, QStringList{"Show or hide the preview"});
    const auto buttons = screen->inspector()->findChildren<QPushButton*>();
    EXPECT_TRUE(std::any_of(buttons.begin(), buttons.end(),
                            [](const QPushButton* button) { return button->text() == "Quick Look"; }));
}

TEST_F(FilesScreen, TheContextMenuOffersTrashOnlyForFilesThatCanGo) {
    auto screen = view();
    const auto& files = model->scan()->files;
    QMenu* menu = screen->menu(files.front());
    QStringList titles;
    for (QAction* action : menu->actions())
        if (!action->isSeparator()) titles << action->text();
    EXPECT_EQ(titles, (QStringList{"Open", "Quick Look", "Show in File Manager", "Move to Trash\u2026"}));
    menu->actions().back()->trigger();
    ASSERT_TRUE(model->cleanup());
    EXPECT_EQ(model->cleanup()->filePaths, std::set<std::string>{files.front().path});
    EXPECT_TRUE(model->selectedFiles().empty());
}

TEST_F(FilesScreen, TheEmptyStateSaysWhetherNothingMatchesOrThereIsNothingYet) {
    auto screen = view();
    EXPECT_FALSE(screen->emptyState()->isVisibleTo(screen.get()));
    screen->searchField()->setText("no-such-file");
    ASSERT_TRUE(screen->emptyState()->isVisibleTo(screen.get()));
    EXPECT_EQ(screen->emptyState()->title(), "No files match");
    EXPECT_EQ(screen->emptyState()->description(), "Change the filters to see more.");
    EXPECT_EQ(screen->emptyState()->symbol(), "filter-circle");

    // With no files at all, there is nothing to match: it says what the screen lists.
    screen->searchField()->clear();
    std::filesystem::remove_all(home + "/.claude/uploads");
    std::filesystem::remove_all(home + "/.claude/plans");
    scanned(*model);
    ASSERT_TRUE(model->scan()->files.empty());
    QApplication::processEvents(); // the new scan reaches the screen
    ASSERT_TRUE(screen->emptyState()->isVisibleTo(screen.get()));
    EXPECT_EQ(screen->emptyState()->title(), "No files yet");
    EXPECT_TRUE(screen->emptyState()->description().contains("made or saved"));
    EXPECT_EQ(screen->emptyState()->symbol(), "photo");
}

// Each storage model makes its screens' thumbnails with its own video frames: a second model's
// screen asks the second model's service, not the first one's.
TEST_F(FilesScreen, EachStorageModelsScreenMakesVideoThumbnailsWithItsOwnVideoFrames) {
    file(".claude/uploads/clip.mp4", "not really a video");
    std::atomic<int> asked[2] = {0, 0};
    std::vector<std::unique_ptr<StorageModel>> models;
    for (int i = 0; i < 2; ++i) {
        StorageModel::Services each = services();
        each.videoFrame = [&asked, i](const std::string&, const std::string& frame, int pixels) {
            ++asked[i];
            QImage picture(pixels, pixels, QImage::Format_RGB32);
            picture.fill(i == 0 ? Qt::red : Qt::blue);
            return picture.save(QString::fromStdString(frame), "PNG");
        };
        models.push_back(std::make_unique<StorageModel>(*settings, std::move(each)));
        scanned(*models.back());
    }
    auto first = view(models[0].get());
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked[0] > 0; }, Patience::milliseconds));
    auto second = view(models[1].get());
    EXPECT_TRUE(QTest::qWaitFor([&] { return asked[1] > 0; }, Patience::milliseconds));
    OffGuiThread::settle();
}

TEST_F(FilesScreen, Pictures) {
    const QString folder = qEnvironmentVariable("TARROW_SCREENSHOT_DIR");
    if (folder.isEmpty()) GTEST_SKIP() << "TARROW_SCREENSHOT_DIR is not set";
    QDir().mkpath(folder);
    // A binary file and a PDF besides, for the preview's and quick look's other faces.
    std::string bytes;
    for (int i = 0; i < 600; ++i) bytes += static_cast<char>(i * 37 % 256);
    file(".claude/uploads/capture.log", bytes); // a document by its name, binary inside
    {
        QPdfWriter writer(QString::fromStdString(file(".claude/uploads/paper.pdf", "")));
        QPainter painter(&writer);
        QFont heading = painter.font();
        heading.setPointSize(24);
        painter.setFont(heading);
        painter.drawText(QRect(0, 0, writer.width(), writer.height() / 4), Qt::AlignCenter, "Quarterly report");
        painter.end();
    }
    scanned(*model);
    const QPalette original = QApplication::palette();
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        QApplication::setPalette(Theme::palette(appearance));
        const QString suffix = appearance == Appearance::dark ? "dark" : "light";
        for (FileViewMode mode : {FileViewMode::grid, FileViewMode::list}) {
            model->setFileViewMode(mode);
            auto screen = view();
            FileGridView* grid = screen->grid();
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, centreOf(grid, rowNamed(grid, "screenshot-1.png")));
            grid->flushClick();
            OffGuiThread::settle();
            QApplication::processEvents();
            const QString name = mode == FileViewMode::grid ? "files-browser-grid" : "files-browser-list";
            EXPECT_TRUE(screen->grab().save(folder + "/" + name + "-" + suffix + ".png"));
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, centreOf(grid, rowNamed(grid, "notes.md")));
            grid->flushClick();
            OffGuiThread::settle();
            QApplication::processEvents();
            EXPECT_TRUE(screen->grab().save(folder + "/" + name + "-text-" + suffix + ".png"));
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, centreOf(grid, rowNamed(grid, "capture.log")));
            grid->flushClick();
            OffGuiThread::settle();
            QApplication::processEvents();
            EXPECT_TRUE(screen->grab().save(folder + "/" + name + "-binary-" + suffix + ".png"));
        }
        auto screen = view();
        const auto named = [this](const std::string& name) {
            for (const auto& each : model->scan()->files)
                if (each.name == name) return each;
            return model->scan()->files.front();
        };
        screen->open(named("screenshot-1.png"));
        ASSERT_TRUE(screen->viewer());
        OffGuiThread::settle();
        QApplication::processEvents();
        EXPECT_TRUE(screen->viewer()->grab().save(folder + "/files-viewer-" + suffix + ".png"));
        screen->viewer()->close();
        screen->lookQuickly(named("notes.md"));
        QuickLookWindow* look = screen->quickLookWindow();
        OffGuiThread::settle();
        QApplication::processEvents();
        EXPECT_TRUE(look->grab().save(folder + "/files-quicklook-text-" + suffix + ".png"));
        screen->lookQuickly(named("screenshot-2.png"));
        OffGuiThread::settle();
        QApplication::processEvents();
        EXPECT_TRUE(look->grab().save(folder + "/files-quicklook-picture-" + suffix + ".png"));
        screen->lookQuickly(named("paper.pdf"));
        OffGuiThread::settle();
        // The PDF view renders its pages on a thread of its own, drawing each white until then.
        QImage pdf;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                pdf = look->grab().toImage();
                return hasTextOnAPage(pdf);
            },
            Patience::milliseconds));
        EXPECT_TRUE(pdf.save(folder + "/files-quicklook-pdf-" + suffix + ".png"));
        look->close();
    }
    QApplication::setPalette(original);
}

} // namespace
