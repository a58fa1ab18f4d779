/*
 * Computes made-up readings from sines and cosines of a sample's index, with no random numbers, so
 * the result depends on the arguments alone. Both histories take their length and instants from
 * the same helpers, so samples of equal index carry the same time. The session trails have a count
 * and spacing of their own and are worked out backwards from each session's present figures.
 */
#include "Demo/DemoReadings.h"

#include <algorithm>
#include <cmath>

namespace DemoData {

namespace {

constexpr int historyLength = 150;
constexpr int trailLength = 60;

// Keeps the lower half of a curve from giving a negative reading. With 0.0 as the first argument
// of std::max, a not-a-number value gives 0 as well.
double atLeastZero(double value) { return std::max(0.0, value); }

// Index 149 falls on `now` and index 0 on now - 298, so a changed length moves the start and not
// the end.
Instant historyInstant(Instant now, int i) { return now + 2.0 * (i - (historyLength - 1)); }

} // namespace

std::vector<MetricsSample> metricsHistory(Instant now) {
    std::vector<MetricsSample> samples;
    samples.reserve(historyLength);
    for (int i = 0; i < historyLength; ++i) {
        const double x = i;
        MetricsSample sample;
        sample.t = historyInstant(now, i);
        sample.memory = static_cast<int64_t>(14'200'000'000.0 + 400'000'000.0 * std::sin(x / 22));
        // The curve alone stays between 3 and 15; each 17th sample, from index 0 on, gets a spike
        // of 9 on top.
        sample.machineCpu = 9 + 6 * std::sin(x / 9) + (i % 17 == 0 ? 9 : 0);
        sample.netIn = atLeastZero(180'000 + 160'000 * std::sin(x / 7));
        sample.netOut = atLeastZero(60'000 + 50'000 * std::cos(x / 5));
        // This curve has no offset, so its negative half becomes a stretch without reads: samples
        // 41 to 81 are 0.
        sample.diskRead = atLeastZero(900'000 * std::sin(x / 13));
        sample.diskWrite = atLeastZero(400'000 + 380'000 * std::sin(x / 6));
        sample.gpu = atLeastZero(4 + 3 * std::sin(x / 11));
        // Shares the phase of `gpu` above, which keeps it at least 5 higher at each index.
        sample.gpuSystem = atLeastZero(12 + 6 * std::sin(x / 11));
        samples.push_back(sample);
    }
    return samples;
}

std::vector<SystemSample> systemHistory(Instant now) {
    std::vector<SystemSample> samples;
    samples.reserve(historyLength);
    for (int i = 0; i < historyLength; ++i) {
        const double x = i;
        SystemSample sample;
        sample.t = historyInstant(now, i);
        sample.cpu = 31 + 9 * std::sin(x / 10) + (i % 23 == 0 ? 12 : 0);
        sample.memUsed = static_cast<int64_t>(29'500'000'000.0 + 600'000'000.0 * std::sin(x / 30));
        sample.memTotal = 51'539'607'552; // 48 GiB
        sample.pressure = 1;
        sample.swapUsed = 1'200'000'000;
        sample.netIn = atLeastZero(1'400'000 + 900'000 * std::sin(x / 6));
        sample.netOut = atLeastZero(300'000 + 200'000 * std::cos(x / 4));
        sample.diskRead = atLeastZero(4'000'000 + 3'500'000 * std::sin(x / 9));
        sample.diskWrite = atLeastZero(2'500'000 + 2'000'000 * std::sin(x / 5));
        sample.gpu = atLeastZero(14 + 7 * std::sin(x / 11));
        sample.load = 5.8 + std::sin(x / 20);
        samples.push_back(sample);
    }
    return samples;
}

std::map<std::string, std::vector<Sample>> sessionTrails(const std::vector<SessionInfo>& sessions, Instant now) {
    std::map<std::string, std::vector<Sample>> trails;
    for (const SessionInfo& session : sessions) {
        std::vector<Sample> trail;
        trail.reserve(trailLength);
        for (int k = 0; k < trailLength; ++k) {
            const double y = k;
            // Counts down to 0 at the last sample, which therefore has the session's present
            // memory; the first, 59 steps back, lies 53.1 million bytes below it.
            const int stepsBack = trailLength - 1 - k;
            trail.push_back(Sample{now - 30.0 * stepsBack, atLeastZero(session.coreCpu() + 4 * std::sin(y / 5)),
                                   session.memory() - int64_t{900'000} * stepsBack});
        }
        // Sessions with the same id share one entry, and the later one replaces the earlier.
        trails[session.live.sessionId] = std::move(trail);
    }
    return trails;
}

const std::vector<double>& perCore() {
    static const std::vector<double> loads = {78, 71, 64, 58, 52, 47, 41, 38, 22, 19, 17, 14, 12, 10, 8, 6};
    return loads;
}

} // namespace DemoData
