// The thumbnail cache and the boxes that show one file at a time: keys by path and width, the
// count limit, failures never kept, late pictures for a file no longer shown, and the
// thumbnails made from real pictures.

#include "Model/OffGuiThread.h"
#include "Storage/ThumbnailCache.h"
#include "Kit/ThumbnailSlot.h"
#include "Storage/VideoFrame.h"

#include "System/CommandRunner.h"
#include "TestSupport/TempDir.h"

#include <QImageWriter>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>

namespace {

// Makes a picture of the asked size, or fails for the paths listed; counts what it was asked.
struct FakeMaker {
    std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::set<std::string>> failing = std::make_shared<std::set<std::string>>();

    ThumbnailCache::Maker maker() const {
        return [calls = calls, failing = failing](const ThumbnailJob& job) {
            ++*calls;
            if (failing->contains(job.path)) return QImage();
            QImage image(job.pixels, QImage::Format_RGB32);
            image.fill(Qt::red);
            return image;
        };
    }
};

std::optional<QPixmap> load(ThumbnailCache& cache, const std::string& path, QSizeF size, qreal scale = 1) {
    if (auto hit = cache.image(path, false, size, scale)) return hit;
    OffGuiThread::settle();
    return cache.image(path, false, size, scale);
}

TEST(ThumbnailCache, KeysByPathAndWholeWidth) {
    EXPECT_EQ(ThumbnailCache::key("/a/b.png", 160), "/a/b.png#160");
    EXPECT_EQ(ThumbnailCache::key("/a/b.png", 160.9), "/a/b.png#160");
    EXPECT_EQ(ThumbnailCache::key("/a/b.png", 36), "/a/b.png#36");
}

TEST(ThumbnailCache, ATileAndARowOfOneFileAreTwoEntriesWhileHeightAndScaleShareOne) {
    FakeMaker fake;
    ThumbnailCache cache(fake.maker());
    ASSERT_TRUE(load(cache, "/a/b.png", {160, 108}));
    ASSERT_TRUE(load(cache, "/a/b.png", {36, 24}));
    EXPECT_EQ(cache.count(), 2);
    EXPECT_EQ(*fake.calls, 2);

    const auto shared = cache.image("/a/b.png", false, {160.9, 50}, 2);
    ASSERT_TRUE(shared);
    EXPECT_EQ(shared->size(), QSize(160, 108)); // the stored picture, not a new one
    EXPECT_EQ(*fake.calls, 2);
}

TEST(ThumbnailCache, KeepsAtMost2000AndDropsTheLeastRecentlyUsed) {
    FakeMaker fake;
    ThumbnailCache cache(fake.maker());
    ASSERT_TRUE(load(cache, "/p/0.png", {36, 24}));
    // The other 2,000 in batches that fit the waiting list.
    for (int batch = 0; batch < 10; ++batch) {
        for (int i = 1; i <= 200; ++i)
            cache.image("/p/" + std::to_string(batch * 200 + i) + ".png", false, {36, 24}, 1);
        OffGuiThread::settle();
    }
    EXPECT_EQ(*fake.calls, 2001);
    EXPECT_EQ(cache.count(), 2000);
    EXPECT_FALSE(cache.image("/p/0.png", false, {36, 24}, 1)); // the oldest went; asked again
    EXPECT_TRUE(cache.image("/p/2000.png", false, {36, 24}, 1));
}

TEST(ThumbnailCache, AFailureIsNotKeptSoTheNextRequestTriesAgain) {
    FakeMaker fake;
    fake.failing->insert("/a/broken.png");
    ThumbnailCache cache(fake.maker());
    QSignalSpy failed(&cache, &ThumbnailCache::failed);
    EXPECT_FALSE(cache.image("/a/broken.png", false, {160, 108}, 1));
    OffGuiThread::settle();
    EXPECT_EQ(failed.count(), 1);
    EXPECT_EQ(cache.count(), 0);
    EXPECT_EQ(*fake.calls, 1);

    fake.failing->clear(); // the file became readable
    EXPECT_FALSE(cache.image("/a/broken.png", false, {160, 108}, 1));
    OffGuiThread::settle();
    EXPECT_EQ(*fake.calls, 2);
    EXPECT_TRUE(cache.image("/a/broken.png", false, {160, 108}, 1));
}

TEST(ThumbnailCache, RequestsForAKeyOnItsWayAreMerged) {
    FakeMaker fake;
    ThumbnailCache cache(fake.maker());
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(cache.image("/a/b.png", false, {160, 108}, 1));
    OffGuiThread::settle();
    EXPECT_EQ(*fake.calls, 1);
}

TEST(ThumbnailSlot, APictureThatArrivesForAFileNoLongerShownIsNotTaken) {
    // The first file's picture is held back until the slot has moved on.
    std::mutex gate;
    gate.lock();
    ThumbnailCache cache([&gate](const ThumbnailJob& job) {
        if (job.path == "/a/first.png") std::lock_guard wait(gate);
        QImage image(job.pixels, QImage::Format_RGB32);
        image.fill(job.path == "/a/first.png" ? Qt::red : Qt::blue);
        return image;
    });
    ThumbnailSlot slot(cache, {268, 180});
    QSignalSpy changed(&slot, &ThumbnailSlot::pictureChanged);
    slot.show("/a/first.png", false, 1);
    slot.show("/a/second.png", false, 1);
    gate.unlock();
    OffGuiThread::settle();
    ASSERT_TRUE(slot.picture());
    EXPECT_EQ(slot.picture()->toImage().pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_EQ(changed.count(), 1);
    // The late picture is still kept for the next time the first file is shown.
    EXPECT_EQ(cache.count(), 2);
}

TEST(ThumbnailSlot, KeepsThePreviousPictureUntilTheNewOneArrivesAndDropsItOnAFailure) {
    FakeMaker fake;
    fake.failing->insert("/a/broken.png");
    ThumbnailCache cache(fake.maker());
    ThumbnailSlot slot(cache, {268, 180});
    slot.show("/a/good.png", false, 1);
    OffGuiThread::settle();
    ASSERT_TRUE(slot.picture());
    slot.show("/a/broken.png", false, 1);
    EXPECT_TRUE(slot.picture()); // still the previous one while the new one loads
    OffGuiThread::settle();
    EXPECT_FALSE(slot.picture());
}

std::string writePicture(const TempDir& dir, const QString& name, QSize size, const QByteArray& format) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    // A black band down the middle third, to see what the cut keeps.
    for (int y = 0; y < size.height(); ++y)
        for (int x = size.width() / 3; x < 2 * size.width() / 3; ++x) image.setPixelColor(x, y, Qt::black);
    const QString path = QString::fromStdString(dir.path()) + "/" + name;
    QImageWriter writer(path, format);
    EXPECT_TRUE(writer.write(image));
    return path.toStdString();
}

TEST(ThumbnailMaker, DecodesAPictureScaledToFillItsBoxAndCutCentred) {
    TempDir dir;
    const std::string wide = writePicture(dir, "wide.jpg", {4000, 1000}, "jpeg");
    const QImage thumbnail = ThumbnailMaker::picture(wide, {320, 216});
    ASSERT_EQ(thumbnail.size(), QSize(320, 216));
    // Cut from the middle: the band fills about half of the width.
    EXPECT_LT(thumbnail.pixelColor(160, 108).lightness(), 60);
    EXPECT_GT(thumbnail.pixelColor(2, 108).lightness(), 200);

    // A small picture is not blown up: it is cut to the box's proportions at its own size.
    const std::string small = writePicture(dir, "small.png", {90, 30}, "png");
    EXPECT_EQ(ThumbnailMaker::picture(small, {320, 216}).size(), QSize(44, 30));
}

TEST(ThumbnailMaker, GivesNothingForWhatIsNotAPicture) {
    TempDir dir;
    const std::string text = dir.write("notes.txt", "hello");
    EXPECT_TRUE(ThumbnailMaker::picture(text, {160, 108}).isNull());
    EXPECT_TRUE(ThumbnailMaker::picture(dir / "missing.png", {160, 108}).isNull());
}

TEST(ThumbnailMaker, AVideoWithoutFfmpegthumbnailerHasNoThumbnail) {
    TempDir dir;
    const std::string video = dir.write("clip.mp4", "not really a video");
    const CommandRunner::SearchPathOverride nothing({dir.path() + "/empty"});
    EXPECT_TRUE(ThumbnailMaker::videoFrame(video, {160, 108}, &VideoFrame::write).isNull());
    // A relative path is never handed to the tool.
    EXPECT_TRUE(ThumbnailMaker::videoFrame("clip.mp4", {160, 108}, &VideoFrame::write).isNull());
}

} // namespace
