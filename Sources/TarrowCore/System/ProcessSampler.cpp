#include "System/ProcessSampler.h"

#include "Platform/ProcessInfo.h"
#include "Support/Text.h"

ProcessTable ProcessSampler::sample(Instant now) {
    std::vector<ProcessInfo::Record> records = ProcessInfo::all();
    double sinceBoot = ProcessInfo::secondsSinceBoot();
    std::vector<Reading> readings;
    readings.reserve(records.size());
    for (const auto& record : records) {
        readings.push_back({record.pid, record.startTicks, record.cpuSeconds, record.sinceBoot});
    }
    std::vector<double> cpu = percentages(readings, sinceBoot);

    std::vector<ProcessEntry> entries;
    entries.reserve(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        const auto& record = records[i];
        entries.push_back({record.pid, record.ppid, static_cast<int32_t>(record.uid), cpu[i], record.residentBytes,
                           Instant{record.started}, printableCommand(record.command)});
    }
    return ProcessTable(now, entries);
}

std::vector<double> ProcessSampler::percentages(const std::vector<Reading>& readings, double now) {
    std::vector<double> result;
    result.reserve(readings.size());
    std::lock_guard guard(lock_);
    std::unordered_map<Key, Baseline, KeyHash> kept;
    kept.reserve(readings.size());
    for (const auto& reading : readings) {
        Key key{reading.pid, reading.startTicks};
        Baseline next;
        auto known = baselines_.find(key);
        if (known == baselines_.end()) {
            double lifetime = now - reading.sinceBoot;
            double percent = lifetime > 0 ? reading.cpuSeconds / lifetime * 100.0 : 0.0;
            next = {reading.cpuSeconds, now, percent};
        } else if (now - known->second.at < minimumInterval) {
            next = known->second;
        } else {
            double used = reading.cpuSeconds - known->second.cpuSeconds;
            double percent = used > 0 ? used / (now - known->second.at) * 100.0 : 0.0;
            next = {reading.cpuSeconds, now, percent};
        }
        result.push_back(next.percent);
        kept[key] = next;
    }
    // Processes missing from this reading have ended; their figures go with them.
    baselines_ = std::move(kept);
    return result;
}

std::string ProcessSampler::printableCommand(std::string_view raw) {
    bool plain = true;
    for (unsigned char c : raw) plain = plain && c >= 0x20 && c < 0x7f;
    if (plain) return std::string(raw); // the common case: nothing to change

    std::string bytes(raw);
    for (char& c : bytes) {
        auto byte = static_cast<unsigned char>(c);
        if (byte == '\n') c = ' ';
        else if (byte < 0x20 || byte == 0x7f) c = '?';
    }
    std::string text = Text::validUtf8(bytes);
    // C1 control characters (U+0080 to U+009F), encoded as C2 80 to C2 9F.
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        auto byte = static_cast<unsigned char>(text[i]);
        auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
            out += '?';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}
