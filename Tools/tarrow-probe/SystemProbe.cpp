// tarrow-probe system [--interval S]: two machine samples S seconds apart (1 by default); the
// second, with its rates over that interval, is printed.

#include "Probe.h"

#include "Activity/SystemSampler.h"

#include <chrono>
#include <thread>

namespace Probe {

// Also called by the activity subcommand, hence outside any unnamed namespace. The per-core loads
// are a separate argument because the sample does not hold them.
nlohmann::json machineJson(const SystemSample& sample, const std::vector<double>& perCore) {
    return {{"t", iso(sample.t)},
            {"cpu", sample.cpu},
            {"perCore", perCore},
            {"memory", {{"used", sample.memUsed}, {"total", sample.memTotal}}},
            {"pressure", sample.pressure},
            {"swapUsed", sample.swapUsed},
            {"network", {{"in", sample.netIn}, {"out", sample.netOut}}},
            {"disk", {{"read", sample.diskRead}, {"write", sample.diskWrite}}},
            {"gpu", orNull(sample.gpu)},
            {"load", sample.load}};
}

nlohmann::json system(const std::vector<std::string>& arguments) {
    Options options(arguments, {"--interval"}, {});
    double interval = options.number("--interval").value_or(1);
    SystemSampler sampler;
    // The result is dropped on purpose: this call gives the sampler the starting point from which
    // the second call works out its rates, so both must use the same sampler.
    sampler.sample(std::nullopt, Instant::now());
    std::this_thread::sleep_for(std::chrono::duration<double>(interval));
    SystemReading reading = sampler.sample(std::nullopt, Instant::now());
    nlohmann::json out = machineJson(reading.sample, reading.perCore);
    // This is the pause asked for, not the measured time between samples, which is slightly
    // longer.
    out["interval"] = interval;
    return out;
}

} // namespace Probe
