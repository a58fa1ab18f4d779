/*
 * Pins down how process and machine samples are averaged, scaled and stored as JSON. Two helpers
 * build samples with fixed filler values, so that a test names only the fields it is about. The
 * stored form is checked as exact text and by reading it back, and damaged texts must give no
 * sample at all.
 */
#include "Activity/Samples.h"

#include <gtest/gtest.h>

namespace {

MetricsSample metrics(double t, int64_t memory, std::optional<double> gpu = std::nullopt) {
    // The second GPU figure is the first plus one, so a mix-up of the two shows; without a GPU
    // both are absent.
    return {Instant{t}, memory, 10, 1, 2, 3, 4, gpu, gpu ? std::optional(*gpu + 1) : std::nullopt};
}

SystemSample system(double t, int pressure, int64_t memTotal, std::optional<double> gpu = std::nullopt) {
    return {Instant{t}, 50, 1000, memTotal, pressure, 7, 1, 2, 3, 4, gpu, 0.5};
}

TEST(MetricsSample, Average) {
    EXPECT_FALSE(MetricsSample::average({}));
    auto one = metrics(1, 5, 3);
    EXPECT_EQ(MetricsSample::average({one}), one);

    // The GPU means leave out the first sample: (30 + 10) / 2 = 20 and (31 + 11) / 2 = 21.
    auto mean = MetricsSample::average({metrics(1, 1), metrics(2, 2, 30), metrics(3, 2, 10)}).value();
    EXPECT_EQ(mean.t, Instant{3});
    EXPECT_EQ(mean.memory, 1); // 5 / 3 truncated
    EXPECT_EQ(mean.gpu, 20);   // over the samples that have one
    EXPECT_EQ(mean.gpuSystem, 21);
    EXPECT_EQ(MetricsSample::average({metrics(1, 1), metrics(2, 2)})->memory, 1);
}

TEST(MetricsSample, MachineShareFromCoreFigures) {
    EXPECT_DOUBLE_EQ(MetricsSample::fromCoreCpu(400, 8), 50);
    // With a core count of zero the figure comes back undivided.
    EXPECT_DOUBLE_EQ(MetricsSample::fromCoreCpu(80, 0), 80);
}

TEST(MetricsSample, StoredForm) {
    auto sample = metrics(Instant::referenceDateOffset + 10.5, 123, 4.5);
    EXPECT_EQ(
        sample.json(),
        R"({"t":10.5,"memory":123,"cpu":10,"netIn":1,"netOut":2,"diskRead":3,"diskWrite":4,"gpu":4.5,"gpuSystem":5.5})");
    EXPECT_EQ(MetricsSample::fromJsonText(sample.json()), sample);
    auto noGpu = metrics(Instant::referenceDateOffset, 1);
    EXPECT_EQ(MetricsSample::fromJsonText(noGpu.json()), noGpu);
    EXPECT_FALSE(MetricsSample::fromJsonText(R"({"t":1,"memory":1,"cpu":1,"netIn":1,"netOut":1,"diskRead":1})"));
    // Memory is a whole number, so a fraction is refused, not rounded.
    EXPECT_FALSE(
        MetricsSample::fromJsonText(R"({"t":1,"memory":1.5,"cpu":1,"netIn":1,"netOut":1,"diskRead":1,"diskWrite":1})"));
    // An optional field may be missing, but one of the wrong type voids the sample.
    EXPECT_FALSE(MetricsSample::fromJsonText(
        R"({"t":1,"memory":1,"cpu":1,"netIn":1,"netOut":1,"diskRead":1,"diskWrite":1,"gpu":"x"})"));
}

TEST(SystemSample, Average) {
    EXPECT_FALSE(SystemSample::average({}));
    auto one = system(1, 2, 16);
    EXPECT_EQ(SystemSample::average({one}), one);
    auto mean = SystemSample::average({system(1, 1, 16, 10), system(2, 4, 16), system(3, 2, 32)}).value();
    // Pressure is the highest of 1, 4 and 2, neither their mean nor the last.
    EXPECT_EQ(mean.pressure, 4);
    EXPECT_EQ(mean.memTotal, 32);
    EXPECT_EQ(mean.gpu, 10);
    EXPECT_EQ(mean.t, Instant{3});
}

TEST(SystemSample, StoredForm) {
    auto sample = system(Instant::referenceDateOffset + 2, 2, 16, 12.5);
    EXPECT_EQ(
        sample.json(),
        R"({"t":2,"cpu":50,"memUsed":1000,"memTotal":16,"pressure":2,"swapUsed":7,"netIn":1,"netOut":2,"diskRead":3,"diskWrite":4,"gpu":12.5,"load":0.5})");
    EXPECT_EQ(SystemSample::fromJsonText(sample.json()), sample);
    EXPECT_EQ(
        SystemSample::fromJsonText(
            R"({"t":0,"cpu":1,"memUsed":1,"memTotal":2,"pressure":1,"swapUsed":0,"netIn":0,"netOut":0,"diskRead":0,"diskWrite":0,"load":0.5})")
            ->gpu,
        std::nullopt);
    // Unlike the GPU figure, the load is required.
    EXPECT_FALSE(SystemSample::fromJsonText(
        R"({"t":0,"cpu":1,"memUsed":1,"memTotal":2,"pressure":1,"swapUsed":0,"netIn":0,"netOut":0,"diskRead":0,"diskWrite":0})"));
}

} // namespace
