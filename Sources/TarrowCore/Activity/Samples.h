#pragma once
// The two readings of every activity refresh: what the assistants' own processes cost the
// machine (`MetricsSample`) and the whole machine (`SystemSample`), with their stored JSON
// form and the averaging that the kept readings and the charts share.

#include "Support/Instant.h"
#include "Support/StoredFields.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct MetricsSample {
    Instant t;
    int64_t memory = 0; // bytes that count as the assistant's
    // Percent of the whole machine (0–100), not of one core: convert process figures with
    // `fromCoreCpu`. Stored under the key "cpu".
    double machineCpu = 0;
    double netIn = 0; // bytes per second
    double netOut = 0;
    double diskRead = 0;
    double diskWrite = 0;
    std::optional<double> gpu;       // percent of GPU time; present together with gpuSystem
    std::optional<double> gpuSystem; // the machine's GPU utilisation, never below gpu

    // The one conversion from process figures (100 per busy core) to a share of a machine
    // with `processors` cores.
    static double fromCoreCpu(double coreCpu, int processors);

    // Mean of each figure (memory truncated), the time of the last sample; the GPU figures
    // are averaged over the samples that have them. None for an empty list.
    static std::optional<MetricsSample> average(const std::vector<MetricsSample>& samples);

    // The stored form, kept with the activity readings.
    template <typename Field>
    static void fields(Field&& field) {
        using namespace StoredJson;
        field("t", &MetricsSample::t, required);
        field("memory", &MetricsSample::memory, required);
        field("cpu", &MetricsSample::machineCpu, required);
        field("netIn", &MetricsSample::netIn, required);
        field("netOut", &MetricsSample::netOut, required);
        field("diskRead", &MetricsSample::diskRead, required);
        field("diskWrite", &MetricsSample::diskWrite, required);
        field("gpu", &MetricsSample::gpu, optional);
        field("gpuSystem", &MetricsSample::gpuSystem, optional);
    }

    std::string json() const;
    // None when a required key is missing or of the wrong type.
    static std::optional<MetricsSample> fromJson(const nlohmann::json& object);
    static std::optional<MetricsSample> fromJsonText(std::string_view text);

    const Instant& id() const { return t; }
    bool operator==(const MetricsSample&) const = default;
};

struct SystemSample {
    Instant t;
    double cpu = 0; // load of the whole machine, 0–100: the mean of the per-core loads
    int64_t memUsed = 0;
    int64_t memTotal = 0;
    int pressure = 1; // 1 normal, 2 warning, 4 critical
    int64_t swapUsed = 0;
    double netIn = 0; // bytes per second over the physical interfaces
    double netOut = 0;
    double diskRead = 0; // bytes per second over the whole disks
    double diskWrite = 0;
    std::optional<double> gpu; // the machine's GPU utilisation in percent
    double load = 0;           // one-minute load average

    // Means, except: memory figures truncated, `memTotal` of the last sample, the highest
    // pressure, the time of the last sample. None for an empty list.
    static std::optional<SystemSample> average(const std::vector<SystemSample>& samples);

    template <typename Field>
    static void fields(Field&& field) {
        using namespace StoredJson;
        field("t", &SystemSample::t, required);
        field("cpu", &SystemSample::cpu, required);
        field("memUsed", &SystemSample::memUsed, required);
        field("memTotal", &SystemSample::memTotal, required);
        field("pressure", &SystemSample::pressure, required);
        field("swapUsed", &SystemSample::swapUsed, required);
        field("netIn", &SystemSample::netIn, required);
        field("netOut", &SystemSample::netOut, required);
        field("diskRead", &SystemSample::diskRead, required);
        field("diskWrite", &SystemSample::diskWrite, required);
        field("gpu", &SystemSample::gpu, optional);
        field("load", &SystemSample::load, required);
    }

    std::string json() const;
    static std::optional<SystemSample> fromJson(const nlohmann::json& object);
    static std::optional<SystemSample> fromJsonText(std::string_view text);

    bool operator==(const SystemSample&) const = default;
};
