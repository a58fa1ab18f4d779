#include "Activity/Samples.h"

#include "Support/JsonFields.h"
#include "Support/StoredJson.h"

#include <algorithm>
#include <cmath>

namespace {

// Numbers that are whole in the stored form: an integer member, nothing else.
std::optional<int64_t> integer(const nlohmann::json& object, const char* key) {
    auto value = JsonFields::member(object, key);
    if (!value || !value->is_number_integer()) return std::nullopt;
    return value->get<int64_t>();
}

// An optional number: missing or null reads as none, another type fails the record.
bool optionalNumber(const nlohmann::json& object, const char* key, std::optional<double>& into) {
    auto raw = JsonFields::member(object, key);
    if (!raw || raw->is_null()) return true;
    if (!raw->is_number()) return false;
    into = raw->get<double>();
    return true;
}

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
    if (count == 0) return std::nullopt;
    return sum / count;
}

template <typename Sample, typename Field>
double mean(const std::vector<Sample>& samples, Field Sample::*field) {
    double sum = 0;
    for (const auto& sample : samples) sum += static_cast<double>(sample.*field);
    return sum / static_cast<double>(samples.size());
}

template <typename Sample>
int64_t truncatedMean(const std::vector<Sample>& samples, int64_t Sample::*field) {
    return static_cast<int64_t>(std::trunc(mean(samples, field)));
}

} // namespace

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
    out.gpu = meanOfPresent(samples, &MetricsSample::gpu);
    out.gpuSystem = meanOfPresent(samples, &MetricsSample::gpuSystem);
    return out;
}

std::string MetricsSample::json() const {
    StoredJson::Writer w;
    w.beginObject()
        .field("t", t)
        .field("memory", static_cast<long long>(memory))
        .field("cpu", machineCpu)
        .field("netIn", netIn)
        .field("netOut", netOut)
        .field("diskRead", diskRead)
        .field("diskWrite", diskWrite)
        .optionalField("gpu", gpu)
        .optionalField("gpuSystem", gpuSystem)
        .endObject();
    return w.take();
}

std::optional<MetricsSample> MetricsSample::fromJson(const nlohmann::json& object) {
    using namespace JsonFields;
    auto t = instant(object, "t");
    auto memory = integer(object, "memory");
    auto cpu = number(object, "cpu");
    auto netIn = number(object, "netIn");
    auto netOut = number(object, "netOut");
    auto diskRead = number(object, "diskRead");
    auto diskWrite = number(object, "diskWrite");
    if (!t || !memory || !cpu || !netIn || !netOut || !diskRead || !diskWrite) return std::nullopt;
    MetricsSample out{*t, *memory, *cpu, *netIn, *netOut, *diskRead, *diskWrite, std::nullopt, std::nullopt};
    if (!optionalNumber(object, "gpu", out.gpu) || !optionalNumber(object, "gpuSystem", out.gpuSystem))
        return std::nullopt;
    return out;
}

std::optional<MetricsSample> MetricsSample::fromJsonText(std::string_view text) {
    return JsonFields::decodeText<MetricsSample>(text);
}

std::optional<SystemSample> SystemSample::average(const std::vector<SystemSample>& samples) {
    if (samples.empty()) return std::nullopt;
    SystemSample out;
    out.t = samples.back().t;
    out.cpu = mean(samples, &SystemSample::cpu);
    out.memUsed = truncatedMean(samples, &SystemSample::memUsed);
    out.memTotal = samples.back().memTotal;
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

std::string SystemSample::json() const {
    StoredJson::Writer w;
    w.beginObject()
        .field("t", t)
        .field("cpu", cpu)
        .field("memUsed", static_cast<long long>(memUsed))
        .field("memTotal", static_cast<long long>(memTotal))
        .field("pressure", pressure)
        .field("swapUsed", static_cast<long long>(swapUsed))
        .field("netIn", netIn)
        .field("netOut", netOut)
        .field("diskRead", diskRead)
        .field("diskWrite", diskWrite)
        .optionalField("gpu", gpu)
        .field("load", load)
        .endObject();
    return w.take();
}

std::optional<SystemSample> SystemSample::fromJson(const nlohmann::json& object) {
    using namespace JsonFields;
    auto t = instant(object, "t");
    auto cpu = number(object, "cpu");
    auto memUsed = integer(object, "memUsed");
    auto memTotal = integer(object, "memTotal");
    auto pressure = integer(object, "pressure");
    auto swapUsed = integer(object, "swapUsed");
    auto netIn = number(object, "netIn");
    auto netOut = number(object, "netOut");
    auto diskRead = number(object, "diskRead");
    auto diskWrite = number(object, "diskWrite");
    auto load = number(object, "load");
    if (!t || !cpu || !memUsed || !memTotal || !pressure || !swapUsed || !netIn || !netOut || !diskRead || !diskWrite ||
        !load)
        return std::nullopt;
    SystemSample out{*t,           *cpu,   *memUsed, *memTotal, static_cast<int>(*pressure),
                     *swapUsed,    *netIn, *netOut,  *diskRead, *diskWrite,
                     std::nullopt, *load};
    if (!optionalNumber(object, "gpu", out.gpu)) return std::nullopt;
    return out;
}

std::optional<SystemSample> SystemSample::fromJsonText(std::string_view text) {
    return JsonFields::decodeText<SystemSample>(text);
}
