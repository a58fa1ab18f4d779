/*
 * Folds several readings into one and carries readings to and from their stored JSON through
 * `StoredJson`. Both `average` functions turn an empty list away first, because the mean helpers
 * divide by the number of samples and the last element is read directly. They take the time from
 * the last sample, so callers must pass samples in time order for the result to carry the latest
 * one.
 */
#include "Activity/Samples.h"

#include "Support/StoredJson.h"

#include <algorithm>
#include <cmath>

namespace {

// The mean of the present values, none when no value is present.
template <typename Sample>
std::optional<double> meanOfPresent(const std::vector<Sample>& samples, std::optional<double> Sample::*field) {
    double sum = 0;
    int count = 0;
    for (const auto& sample : samples) {
        if (auto value = sample.*field) {
            sum += *value;
            ++count;
        }
    }
    // Dividing by a zero count would give NaN. Absent values don't pull the mean down either: 10,
    // none and 30 give 20, not 13.3.
    if (count == 0) return std::nullopt;
    return sum / count;
}

// The list must not be empty, since the sum is divided by its size. Integers are added up as
// doubles, so large byte counts can't overflow an `int64_t` on the way.
template <typename Sample, typename Field>
double mean(const std::vector<Sample>& samples, Field Sample::*field) {
    double sum = 0;
    for (const auto& sample : samples) sum += static_cast<double>(sample.*field);
    return sum / static_cast<double>(samples.size());
}

// Drops the fraction toward zero: 10 and 11 have the mean 10.5 and give 10.
template <typename Sample>
int64_t truncatedMean(const std::vector<Sample>& samples, int64_t Sample::*field) {
    return static_cast<int64_t>(std::trunc(mean(samples, field)));
}

} // namespace

// 400 on 8 processors becomes 50. A count of zero or less returns the figure unchanged instead of
// dividing by it.
double MetricsSample::fromCoreCpu(double coreCpu, int processors) {
    return processors > 0 ? coreCpu / processors : coreCpu;
}

std::optional<MetricsSample> MetricsSample::average(const std::vector<MetricsSample>& samples) {
    if (samples.empty()) return std::nullopt;
    MetricsSample out;
    out.t = samples.back().t;
    out.memory = truncatedMean(samples, &MetricsSample::memory);
    out.machineCpu = mean(samples, &MetricsSample::machineCpu);
    out.netIn = mean(samples, &MetricsSample::netIn);
    out.netOut = mean(samples, &MetricsSample::netOut);
    out.diskRead = mean(samples, &MetricsSample::diskRead);
    out.diskWrite = mean(samples, &MetricsSample::diskWrite);
    // The two GPU means are taken separately, so they cover the same samples as long as both
    // fields are present together.
    out.gpu = meanOfPresent(samples, &MetricsSample::gpu);
    out.gpuSystem = meanOfPresent(samples, &MetricsSample::gpuSystem);
    return out;
}

std::string MetricsSample::json() const { return StoredJson::encode(*this); }

std::optional<MetricsSample> MetricsSample::fromJson(const nlohmann::json& object) {
    return StoredJson::decode<MetricsSample>(object);
}

std::optional<MetricsSample> MetricsSample::fromJsonText(std::string_view text) {
    return StoredJson::decodeText<MetricsSample>(text);
}

std::optional<SystemSample> SystemSample::average(const std::vector<SystemSample>& samples) {
    if (samples.empty()) return std::nullopt;
    SystemSample out;
    out.t = samples.back().t;
    out.cpu = mean(samples, &SystemSample::cpu);
    out.memUsed = truncatedMean(samples, &SystemSample::memUsed);
    out.memTotal = samples.back().memTotal;
    // The peak is kept so that a short spike survives: 1, 4 and 1 give 4, where a mean would give
    // 2. Dereferencing the result relies on the empty check above.
    out.pressure = std::max_element(samples.begin(), samples.end(), [](const auto& a, const auto& b) {
                       return a.pressure < b.pressure;
                   })->pressure;
    out.swapUsed = truncatedMean(samples, &SystemSample::swapUsed);
    out.netIn = mean(samples, &SystemSample::netIn);
    out.netOut = mean(samples, &SystemSample::netOut);
    out.diskRead = mean(samples, &SystemSample::diskRead);
    out.diskWrite = mean(samples, &SystemSample::diskWrite);
    out.gpu = meanOfPresent(samples, &SystemSample::gpu);
    out.load = mean(samples, &SystemSample::load);
    return out;
}

std::string SystemSample::json() const { return StoredJson::encode(*this); }

std::optional<SystemSample> SystemSample::fromJson(const nlohmann::json& object) {
    return StoredJson::decode<SystemSample>(object);
}

std::optional<SystemSample> SystemSample::fromJsonText(std::string_view text) {
    return StoredJson::decodeText<SystemSample>(text);
}
