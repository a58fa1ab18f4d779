// The per-core popover: its texts, the popover opening only after the pointer rests on its
// figure, and its reading cycle from its spinner to the bars and the failure text and back.

#include "Kit/CpuFigure.h"
#include "Kit/Widgets/CoresPopover.h"

#include "Model/OffGuiThread.h"
#include "TestSupport/Patience.h"

#include <QCoreApplication>
#include <QDir>
#include <QEnterEvent>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>
#include <mutex>

namespace {

using namespace std::chrono_literals;

TEST(CoresText, HeaderSubtitleAndFootnoteByWhatIsMeasured) {
    const CpuFigures::CoresText mac = CpuFigures::coresText("node", 250, std::nullopt, false, 8);
    EXPECT_EQ(mac.headline, "node: 31%");
    EXPECT_EQ(mac.busy, "2.5 of 8 cores busy");
    EXPECT_EQ(mac.subtitle, QString::fromUtf8("Each of this computer’s 8 cores, for everything running"));
    EXPECT_TRUE(mac.footnote.has_value());

    // "This VM" only marks a virtual machine when there is one.
    EXPECT_EQ(CpuFigures::coresText("This VM", 50, std::nullopt, false, 8).subtitle, mac.subtitle);
    const CpuFigures::CoresText vm = CpuFigures::coresText("This VM", 50, 4, true, 8);
    EXPECT_EQ(vm.subtitle, "Each of its 4 virtual cores");
    EXPECT_EQ(vm.footnote, std::nullopt);
    EXPECT_EQ(CpuFigures::coresText("postgres", 50, 0, true, 8).subtitle,
              QString::fromUtf8("The VM’s 0 cores, shared by all its containers"));

    // The System screen's popover: neither header nor footnote.
    const CpuFigures::CoresText whole = CpuFigures::coresText("", std::nullopt, std::nullopt, false, 8);
    EXPECT_EQ(whole.headline, std::nullopt);
    EXPECT_EQ(whole.busy, std::nullopt);
    EXPECT_EQ(whole.footnote, std::nullopt);
}

// Readings handed out in order from the reading thread; the last one repeats.
struct Script {
    std::mutex lock;
    std::deque<std::optional<std::vector<double>>> readings;

    CoresPopover::Reader reader() {
        return [this] {
            std::lock_guard guard(lock);
            auto next = readings.front();
            if (readings.size() > 1) readings.pop_front();
            return next;
        };
    }
};

TEST(CoresPopover, WaitsThenShowsBarsOrTheFailureByEachReading) {
    Script script;
    script.readings = {std::vector<double>{10, 95, 61, 0, 5, 6, 7, 8, 9}, std::nullopt, std::vector<double>{},
                       std::vector<double>{50, 50}};
    {
        CoresPopover popover({"node", 250, 8, std::nullopt}, script.reader(), 0ms);
        EXPECT_EQ(popover.showing(), "waiting");
        ASSERT_TRUE(QTest::qWaitFor([&] { return popover.showing() == "bars"; }, Patience::milliseconds));
        EXPECT_EQ(popover.bars().size(), 9u);
        // A failed reading keeps the last bars behind the failure text.
        ASSERT_TRUE(QTest::qWaitFor([&] { return popover.unreadable(); }, Patience::milliseconds));
        EXPECT_EQ(popover.showing(), "unreadable");
        EXPECT_EQ(popover.bars().size(), 9u);
        ASSERT_TRUE(QTest::qWaitFor([&] { return popover.bars().size() == 2; }, Patience::milliseconds));
        EXPECT_EQ(popover.showing(), "bars");
        EXPECT_EQ(popover.width(), 330);
    }
    // The reading under way when the popover went still reads the script: it must end first.
    OffGuiThread::settle();
}

// The computer's cores are the ones the screen was told (the demo's sixteen), never counted
// again on the computer it runs on, and this computer's cores are read for that many.
TEST(CoresPopover, CountsTheCoresItWasGiven) {
    int asked = 0;
    const CoreLoadSource loads = [&asked](std::optional<int32_t>, int cores) {
        asked = cores;
        return CoresPopover::Reader([] { return std::optional<std::vector<double>>(std::vector<double>(37, 5.0)); });
    };
    CoresPopover popover(CoresSpec{"This computer", std::nullopt, std::nullopt, std::nullopt, 37}, loads);
    EXPECT_EQ(asked, 37);
    QStringList texts;
    for (const QLabel* label : popover.findChildren<QLabel*>()) texts << label->text();
    EXPECT_TRUE(texts.contains(QString::fromUtf8("Each of this computer’s 37 cores, for everything running")))
        << texts.join(" | ").toStdString();
}

TEST(CoresPopover, OpensOnHoverAndItsReadingEndsWithIt) {
    QWidget cell;
    cell.resize(60, 32);
    auto* hover = new HoverPopover(&cell, [] {
        return new CoresPopover({"node", 250, 8, std::nullopt}, &CoreLoads::reader);
    });
    cell.show();
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), cell.mapToGlobal(QPointF(5, 5)));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&cell, &enter);
    EXPECT_EQ(hover->popup(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return hover->shown(); }, Patience::milliseconds));
    ASSERT_NE(hover->popup(), nullptr);
    auto* popover = hover->popup()->findChild<CoresPopover*>();
    ASSERT_NE(popover, nullptr);
    // This computer's cores: one bar per core after the first 0.4 s reading.
    ASSERT_TRUE(QTest::qWaitFor([&] { return popover->showing() != "waiting"; }, Patience::milliseconds));
    const QString folder = qEnvironmentVariable("TARROW_SCREENSHOT_DIR");
    if (!folder.isEmpty() && QDir().mkpath(folder)) hover->popup()->grab().save(folder + "/cores-popover.png");
    QPointer<CoresPopover> gone(popover);
    QCoreApplication::sendEvent(&cell, &leave);
    EXPECT_FALSE(hover->shown());
    QCoreApplication::processEvents();
    EXPECT_TRUE(gone.isNull());
}

} // namespace
