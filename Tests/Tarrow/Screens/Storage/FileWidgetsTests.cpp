// The Files screen's small parts on the offscreen platform: the filter bar on the storage
// model (Reset, a filter set elsewhere, wrapping), and tiles and rows as they are painted
// (selection over focus, the open-session badge, the lock). With TARROW_SCREENSHOT_DIR set it
// saves pictures of tiles, rows and the filter bar in light and dark.

#include "Tarrow/Screenshots.h"
#include "Tarrow/Screens/Storage/StorageScans.h"
#include "Tarrow/Storage/StorageFixture.h"

#include "Screens/Storage/Files/FileBrowserModel.h"
#include "Screens/Storage/Files/FileCellDelegate.h"
#include "Screens/Storage/Files/FileGridView.h"
#include "Screens/Storage/Files/FilePainting.h"
#include "Screens/Storage/Files/FilterBar.h"
#include "Screens/Storage/StorageScreens.h"

#include "Kit/IdListModel.h"
#include "Model/OffGuiThread.h"
#include "Storage/ThumbnailCache.h"
#include "Kit/Widgets/Painting.h"

#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QDir>
#include <QImageWriter>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>

namespace {

using namespace StorageScans;
using PickerKind = FilterBarViewModel::PickerKind;

class FileFilterBar : public StorageFixture {};

// The texts come back in a fixed order: kind, status, age, project, where. The expected lists in
// the tests are written in that order, so the two have to change together.
std::vector<QString> shown(const FilterBar& bar) {
    std::vector<QString> texts;
    for (PickerKind which :
         {PickerKind::kind, PickerKind::status, PickerKind::age, PickerKind::project, PickerKind::where})
        texts.push_back(bar.picker(which)->currentText());
    return texts;
}

TEST_F(FileFilterBar, ResetPutsEveryPickerBackAndGoesAway) {
    auto model = make();
    std::unique_ptr<FilterBar> bar(fileFilterBar(*model));
    bar->resize(900, 40);
    bar->show();
    QApplication::processEvents();
    // isHidden asks whether the button itself was hidden, whatever the state of the widgets above
    // it.
    EXPECT_TRUE(bar->resetButton()->isHidden());

    // The filters are set on the model and not through the pickers, so this checks the way from
    // the model to the bar. Events are run before the bar is read, in case it puts its update off
    // to the event loop.
    model->setKindFilter(KindFilter::videos);
    model->setStatusFilter(StatusFilter::inUse);
    model->setOlderThanDays(7);
    model->setProjectFilter("shop"); // as another screen's "Show in Files" sets it
    model->setSourceFilter("Uploads");
    QApplication::processEvents();
    EXPECT_EQ(shown(*bar), (std::vector<QString>{"Videos", "In use", "Older than 7 days", "shop", "Uploads"}));
    ASSERT_FALSE(bar->resetButton()->isHidden());

    bar->resetButton()->click();
    QApplication::processEvents();
    EXPECT_EQ(shown(*bar), (std::vector<QString>{"All kinds", "Any status", "Any age", "All projects", "Anywhere"}));
    EXPECT_TRUE(bar->resetButton()->isHidden());
    // The pickers' texts alone would not show that the filters are gone, so the model's own values
    // are read as well.
    EXPECT_EQ(model->kindFilter(), KindFilter::all);
    EXPECT_EQ(model->statusFilter(), StatusFilter::any);
    EXPECT_EQ(model->olderThanDays(), 0);
    EXPECT_FALSE(model->projectFilter());
    EXPECT_FALSE(model->sourceFilter());
}

TEST_F(FileFilterBar, ChoosingAnAgeShowsResetAndAnyAgeTakesItAway) {
    auto model = make();
    std::unique_ptr<FilterBar> bar(fileFilterBar(*model));
    bar->show();
    QComboBox* age = bar->picker(PickerKind::age);
    // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user. The
    // test emits it by hand to act as that user; without it the bar would see only a changed
    // index.
    age->setCurrentIndex(1);
    emit age->activated(1);
    QApplication::processEvents();
    EXPECT_EQ(model->olderThanDays(), 1);
    EXPECT_FALSE(bar->resetButton()->isHidden());
    age->setCurrentIndex(0);
    emit age->activated(0);
    QApplication::processEvents();
    EXPECT_EQ(model->olderThanDays(), 0);
    EXPECT_TRUE(bar->resetButton()->isHidden());
}

TEST_F(FileFilterBar, WrapsOntoASecondRowInANarrowWindow) {
    auto model = make();
    // One filter is set so that the Reset button is on show and takes a place in the row; its
    // position is what the test follows.
    model->setKindFilter(KindFilter::images);
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    column->addWidget(fileFilterBar(*model, &window));
    // The stretch takes the spare height of the window. Without it the bar could be given more
    // than its rows need, and the height check below would prove nothing.
    column->addStretch(1);
    window.resize(1000, 200);
    window.show();
    QApplication::processEvents();
    auto* bar = window.findChild<FilterBar*>();
    // Tops are measured in the bar's own coordinates, so widgets at different depths inside it can
    // be compared.
    const auto top = [&](QWidget* widget) { return widget->mapTo(bar, QPoint(0, 0)).y(); };
    const int firstRow = top(bar->picker(PickerKind::kind));
    EXPECT_EQ(top(bar->resetButton()), firstRow);

    window.resize(420, 200);
    QApplication::processEvents();
    EXPECT_GT(top(bar->resetButton()), firstRow);
    EXPECT_GT(top(bar->picker(PickerKind::where)), firstRow);
    // The tops show that widgets moved down; this shows that the bar also grew to hold them, to at
    // least two pickers' height.
    EXPECT_GE(bar->height(), 2 * bar->picker(PickerKind::kind)->height());

    // Widening the same window must bring everything back to one row, so the layout may not hold
    // on to its wrapped state.
    window.resize(1000, 200);
    QApplication::processEvents();
    EXPECT_EQ(top(bar->resetButton()), firstRow);
}

// A tile or row of `entry` painted on a widget's palette.
QImage painted(bool tile, const FileEntry& entry, bool selected, bool focused, Appearance appearance) {
    // The host is never shown. It is there to hand the painting functions a palette of the wanted
    // appearance.
    QWidget host;
    host.setPalette(Theme::palette(appearance));
    const QSize size = tile ? FilePainting::tileSize() : QSize(800, FilePainting::rowHeight);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it is filled first. The window colour is also what an
    // unmarked row is later compared with.
    image.fill(host.palette().window().color());
    QPainter painter(&image);
    // The time and the locale are passed in, so the texts in the picture do not depend on the
    // machine that runs the test.
    const auto cell = FileCellViewModel::build(entry, selected, focused, now, "en_US");
    if (tile) FilePainting::tile(painter, QRectF(QPointF(0, 0), size), cell, std::nullopt, &host);
    else FilePainting::row(painter, QRectF(QPointF(0, 0), size), cell, std::nullopt, &host);
    return image;
}

// Allows for rounding when colours are blended: each channel may differ by up to 3. Red 100 and
// 103 are near, 100 and 104 are not. Alpha is not compared.
bool near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) < 4 && std::abs(a.green() - b.green()) < 4 && std::abs(a.blue() - b.blue()) < 4;
}

TEST(FilePainting, SelectionOutranksFocusOnTilesAndRows) {
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        const QColor accent = Theme::color(Theme::Token::accent, appearance);
        const QColor window = Theme::palette(appearance).window().color();
        const FileEntry entry = file("/u/notes.md", MB, Level::safe);
        // The middle of the tile's left border.
        const QPoint border(1, FilePainting::tilePicture.height() / 2);
        // A selected tile has the accent border with and without focus. Focus alone gives a border
        // that is neither the accent nor that of a plain tile, so the three looks stay apart.
        EXPECT_TRUE(near(painted(true, entry, true, true, appearance).pixelColor(border), accent));
        EXPECT_TRUE(near(painted(true, entry, true, false, appearance).pixelColor(border), accent));
        EXPECT_FALSE(near(painted(true, entry, false, true, appearance).pixelColor(border), accent));
        EXPECT_FALSE(near(painted(true, entry, false, true, appearance).pixelColor(border),
                          painted(true, entry, false, false, appearance).pixelColor(border)));

        // An empty spot of the row: tinted by selection, fainter by focus, else the window.
        const QPoint empty(400, 2);
        // The spot lies at x = 400 in a row 800 wide, near the top edge, to keep clear of text and
        // icons. A failed near() means at least one channel is 4 or more away, so the tints must
        // differ by a real step and not by rounding.
        const QColor selectedRow = painted(false, entry, true, true, appearance).pixelColor(empty);
        const QColor focusedRow = painted(false, entry, false, true, appearance).pixelColor(empty);
        EXPECT_TRUE(near(painted(false, entry, false, false, appearance).pixelColor(empty), window));
        EXPECT_FALSE(near(selectedRow, window));
        EXPECT_FALSE(near(focusedRow, window));
        EXPECT_FALSE(near(selectedRow, focusedRow));
        EXPECT_TRUE(near(painted(false, entry, true, false, appearance).pixelColor(empty), selectedRow));
    }
}

TEST(FilePainting, AFileInAnOpenSessionCarriesTheBadgeOnItsTile) {
    const QColor leftover = Theme::color(Theme::Token::leftover, Appearance::light);
    // One pixel stands for the whole badge: 12 from the left and 10 above the bottom of the
    // picture area. If the capsule is moved or made smaller, this point may have to move too.
    const auto hasBadge = [&](Level level) {
        const QImage image = painted(true, file("/u/clip.mp4", MB, level), false, false, Appearance::light);
        // The badge's capsule, just inside the bottom-leading corner.
        return near(image.pixelColor(12, FilePainting::tilePicture.height() - 10), leftover);
    };
    EXPECT_TRUE(hasBadge(Level::inUse));
    // The counter-check: if the tile had the badge's colour at that pixel anyway, the line above
    // would pass without a badge.
    EXPECT_FALSE(hasBadge(Level::safe));
}

TEST(FileGrid, AThumbnailThatCannotBeMadeIsNotAskedForAgainUntilTheRowsChange) {
    // Atomic, so the count holds if the cache calls its function on another thread than the one
    // reading it here. It is declared before the cache, whose function refers to it, and so
    // outlives it.
    std::atomic<int> asked = 0;
    ThumbnailCache cache([&](const ThumbnailJob&) {
        ++asked;
        return QImage(); // never a picture
    });
    // Two pictures and one text file: notes.md must not be asked for, which is why the counts
    // below go up in twos.
    const auto files = std::make_shared<std::vector<FileEntry>>(
        std::vector<FileEntry>{file("/u/a.png", MB), file("/u/b.png", MB), file("/u/notes.md", MB)});
    const std::vector<int> all{0, 1, 2};
    FileBrowserModel model;
    model.setContent({files, FilesPage::grouped(*files, all), {}});
    FileGridView grid(&model, cache, {});
    grid.resize(900, 500);
    grid.show();
    // A window paints once it is on screen: at once offscreen, after its first expose on a
    // real X server.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    QApplication::processEvents();
    // repaint paints at once, where update would only schedule it. Each round is a paint, which
    // asks for thumbnails, and then a wait for the answers.
    grid.viewport()->repaint();
    OffGuiThread::settle();
    EXPECT_EQ(asked, 2); // the two pictures, once each
    // If failures were forgotten, these three paints could ask for both pictures again each time
    // and bring the count from 2 to 8.
    for (int paint = 0; paint < 3; ++paint) {
        grid.viewport()->repaint();
        OffGuiThread::settle();
    }
    EXPECT_EQ(asked, 2);

    // New rows (another scan, other filters) try again.
    model.setContent({files, FilesPage::grouped(*files, {0, 1}), {}});
    QApplication::processEvents(); // the new rows' layout
    grid.viewport()->repaint();
    OffGuiThread::settle();
    // 2 from before and 2 now. The paths are the same as before, so it is the new content, not a
    // new file, that allows another try.
    EXPECT_EQ(asked, 4);
}

// ---- Pictures to look at ---------------------------------------------------------------------

class FilePictures : public StorageFixture {
protected:
    // Writes a gradient with a pale disc in the middle into the fixture's folder and returns its
    // path. The name's ending decides the format, as save is given none.
    QString picture(const std::string& name, QSize size, QColor from, QColor to) {
        QImage image(size, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, size.width(), size.height());
        gradient.setColorAt(0, from);
        gradient.setColorAt(1, to);
        painter.fillRect(image.rect(), gradient);
        painter.setBrush(QColor(255, 255, 255, 160));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPoint(size.width() / 2, size.height() / 2), size.height() / 4, size.height() / 4);
        // Painting has to be finished before the image is saved.
        painter.end();
        const QString path = QString::fromStdString(dir.path() + "/" + name);
        // An EXPECT and not an ASSERT, since GoogleTest's ASSERT macros return without a value and
        // this function returns the path.
        EXPECT_TRUE(image.save(path));
        return path;
    }

    // The order matters: the test selects entries 0 and 4 and focuses entry 1. The sizes are made
    // up for display and do not match the disk; notes.md has 8 bytes there and is listed with
    // 4,200.
    std::vector<FileEntry> files() {
        const auto entry = [&](const QString& path, int64_t bytes, Level level, double daysOld,
                               std::optional<std::string> project) {
            FileEntry out = StorageScans::file(path.toStdString(), bytes, level);
            // Ages are days back from the fixed now: 0.001 days is 86.4 seconds, a file touched
            // just before.
            out.modified = Instant{now.seconds - daysOld * 86400};
            out.project = std::move(project);
            return out;
        };
        return {
            entry(picture("sunset-over-the-harbour-in-late-october.jpg", {1600, 900}, QColor(0xF0, 0x8F, 0x52),
                          QColor(0x3A, 0x2C, 0x6E)),
                  2'400'000, Level::safe, 3, "shop"),
            entry(picture("diagram.png", {600, 900}, QColor(0x5B, 0xA6, 0xD3), QColor(0x0A, 0x4E, 0x75)), 380'000,
                  Level::review, 12, "shop"),
            entry(QString::fromStdString(dir.write("screen-recording.mp4", "not a real video")), 48'000'000,
                  Level::inUse, 0.001, "app"),
            entry(QString::fromStdString(dir.write("notes.md", "# Notes\n")), 4'200, Level::keep, 40, std::nullopt),
            entry(QString::fromStdString(dir.write("report.pdf", "%PDF-1.4\n")), 820'000, Level::keep, 95, "app"),
            entry(QString::fromStdString(dir.write("archive.blob", "?")), 12'000'000, Level::safe, 1, std::nullopt),
        };
    }
};

TEST_F(FilePictures, TilesRowsAndTheFilterBar) {
    const QString folder = Screenshots::folder();
    if (folder.isEmpty()) GTEST_SKIP() << "TARROW_SCREENSHOT_DIR is not set";
    const std::vector<FileEntry> entries = files();
    const std::set<std::string> selected{entries[0].path, entries[4].path};
    const std::string focused = entries[1].path;

    // A plain list model with the cell under FileBrowserModel's role is enough for the delegate,
    // so the pictures need no groups or headers.
    IdListModel model;
    std::vector<IdListModel::Row> rows;
    for (const FileEntry& entry : entries) {
        const auto cell = FileCellViewModel::build(entry, selected.contains(entry.path), entry.path == focused, now);
        rows.push_back({QString::fromStdString(cell.path), {{FileBrowserModel::cellRole, QVariant::fromValue(cell)}}});
    }
    model.setRows(rows);
    ThumbnailCache cache;

    Screenshots::inEachAppearance(folder, [&](const Screenshots::Save& save) {
        for (auto form : {FileCellDelegate::Form::tile, FileCellDelegate::Form::row}) {
            QListView view;
            view.setModel(&model);
            // The view is the delegate's parent because setItemDelegate does not take ownership.
            auto* delegate = new FileCellDelegate(form, cache, &view);
            view.setItemDelegate(delegate);
            const bool tiles = form == FileCellDelegate::Form::tile;
            view.setViewMode(tiles ? QListView::IconMode : QListView::ListMode);
            view.setSpacing(tiles ? 8 : 0);
            view.setFrameShape(QFrame::NoFrame);
            view.resize(tiles ? 560 : 960, tiles ? 340 : 220);
            view.show();
            // The first paint asks for the thumbnails and settle waits for them, so the saved
            // picture can show them in place.
            QApplication::processEvents();
            OffGuiThread::settle();
            save(view, tiles ? "files-tiles" : "files-rows");
        }
        // A width that wraps the bar and one with far more room, each with a long project name
        // that has to fit.
        for (int width : {260, 900}) {
            auto storage = make();
            storage->setKindFilter(KindFilter::images);
            storage->setProjectFilter("a project with a rather long name");
            QWidget window;
            auto* column = new QVBoxLayout(&window);
            column->addWidget(fileFilterBar(*storage, &window));
            window.resize(width, 40);
            window.show();
            QApplication::processEvents();
            // The 40 pixels were only a start. The layout now says what height it needs at this
            // width; otherwise the wrapped rows would be cut off.
            window.resize(width, window.heightForWidth(width));
            save(window, QStringLiteral("files-filter-bar-%1").arg(width));
        }
    });
}

} // namespace
