/*
 * Checks the parsers for machine, process and GPU figures against captured kernel text, with short
 * made-up lines for the edges, and reads a few facts about the running test process itself.
 */
#include "Platform/GpuClients.h"
#include "Platform/MachineStats.h"
#include "Platform/ProcessStats.h"

#include "Platform/Files.h"
#include "TestSupport/Fixtures.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// `value()` throws when the fixture cannot be read, so a missing file fails the test instead of
// being parsed as empty text.
std::string captured(const std::string& name) { return Files::read(fixturePath("machine/" + name)).value(); }

TEST(MachineStats, CoreTicksOfTheCapturedStat) {
    auto cores = MachineStats::parseCoreTicks(captured("stat"));
    ASSERT_EQ(cores.size(), 8u); // the "cpu" total line is not a core
    // cpu0 282341 0 71691 49559 160 0 880 0 0 0
    EXPECT_EQ(cores[0], (MachineStats::CoreTicks{0, 282341 + 71691 + 880, 49559 + 160}));
    EXPECT_EQ(cores[7].core, 7);
    // A core line with too few fields is dropped rather than filled with zeros.
    EXPECT_TRUE(MachineStats::parseCoreTicks("cpu0 1 2\nintr 5\n").empty());
}

TEST(MachineStats, MemoryPressureAndDisksOfCapturedFiles) {
    auto memory = MachineStats::parseMeminfo(captured("meminfo")).value();
    // The file's kB are units of 1024 bytes.
    EXPECT_EQ(memory.total, 24682152LL * 1024);
    EXPECT_EQ(memory.available, 18860172LL * 1024);
    EXPECT_EQ(memory.swapTotal, 0);
    // A total without the available amount gives no result.
    EXPECT_FALSE(MachineStats::parseMeminfo("MemTotal: 5 kB\n"));

    EXPECT_EQ(MachineStats::parsePressure(captured("pressure-memory")), 1);
    // "full" at 9.99 stays just short of level 4, so this is 2. Below, "full" at 10.00 together
    // with "some" at 50.00 gives 4.
    EXPECT_EQ(MachineStats::parsePressure("some avg10=10.00 avg60=0 avg300=0 total=1\n"
                                          "full avg10=9.99 avg60=0 avg300=0 total=1\n"),
              2);
    EXPECT_EQ(MachineStats::parsePressure("some avg10=50.00 avg60=0 avg300=0 total=1\n"
                                          "full avg10=10.00 avg60=0 avg300=0 total=1\n"),
              4);

    // Only whole disks backed by a device count: loop devices and zram do not.
    auto disks =
        MachineStats::parseDiskstats(captured("diskstats"), [](std::string_view name) { return name == "vda"; });
    ASSERT_EQ(disks.size(), 1u);
    // The kernel counts sectors of 512 bytes here whatever the device's own sector size, so
    // 7157002 sectors are 3664385024 bytes.
    EXPECT_EQ(disks[0], (MachineStats::DeviceCounters{"vda", 7157002ULL * 512, 100390360ULL * 512}));
}

TEST(ProcessStats, IoAndSocketTargets) {
    EXPECT_EQ(ProcessStats::parseIo(captured("io")), (ProcessStats::IoBytes{0, 4096}));
    // rchar also counts reads that never reached a disk, so it does not stand in for the missing
    // counters.
    EXPECT_FALSE(ProcessStats::parseIo("rchar: 5\n"));
    EXPECT_EQ(ProcessStats::socketInode("socket:[123456]"), 123456u);
    EXPECT_FALSE(ProcessStats::socketInode("pipe:[5]"));
    EXPECT_FALSE(ProcessStats::socketInode("socket:[x]"));
    // This process: its own descriptors and threads are readable.
    auto open = ProcessStats::descriptors(::getpid());
    ASSERT_TRUE(open);
    EXPECT_FALSE(open->empty());
    auto threads = ProcessStats::threadTimes(::getpid());
    ASSERT_TRUE(threads);
    EXPECT_FALSE(threads->empty());
    EXPECT_FALSE(ProcessStats::ioBytes(-1));
}

TEST(GpuClients, DrmClientStatistics) {
    auto client = GpuClients::parseFdinfo(captured("fdinfo-drm.txt"));
    ASSERT_TRUE(client);
    EXPECT_EQ(client->id, 7u);
    EXPECT_EQ(client->device, "0000:00:02.0");
    // The times of the engines are added up, here to 11323935831 ns.
    EXPECT_EQ(client->engineNanoseconds, 9288864723ULL + 2035071108ULL); // capacity lines are not times
    EXPECT_FALSE(GpuClients::parseFdinfo(captured("fdinfo-file.txt")));
    EXPECT_FALSE(GpuClients::engineNanoseconds(::getpid())); // holds no GPU client
}

} // namespace
