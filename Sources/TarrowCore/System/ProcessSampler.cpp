#include "System/ProcessSampler.h"

#include "Support/Text.h"

#include <algorithm>

ProcessTable ProcessSampler::sample(Instant now) {
    std::lock_guard turn(sampling_);
    std::vector<ProcessInfo::Moment> moments = system_.moments();
    double sinceBoot = ProcessInfo::secondsSinceBoot();
    std::vector<Reading> readings;
    readings.reserve(moments.size());
    for (const auto& moment : moments)
        readings.push_back({moment.pid, moment.startTicks, moment.cpuSeconds, moment.sinceBoot});
    std::vector<double> cpu = percentages(readings, sinceBoot);

    std::vector<ProcessEntry> entries;
    entries.reserve(moments.size());
    std::lock_guard guard(lock_);
    ++pass_;
    for (size_t i = 0; i < moments.size(); ++i) {
        const auto& moment = moments[i];
        Lasting& facts = lasting_[moment.pid];
        // A pid handed on to another process, or a process that ran another program, is read afresh.
        if (facts.pass == 0 || facts.startTicks != moment.startTicks || facts.shortName != moment.shortName) {
            auto read = system_.lasting(moment);
            if (!read) { // ended meanwhile
                lasting_.erase(moment.pid);
                continue;
            }
            facts = Lasting{0, moment.startTicks, moment.shortName, static_cast<int32_t>(read->uid),
                            printableCommand(read->command), std::nullopt, std::nullopt};
        }
        facts.pass = pass_;
        entries.push_back({moment.pid, moment.ppid, facts.uid, cpu[i], moment.residentEstimate,
                           Instant{moment.started}, facts.command});
    }
    std::erase_if(lasting_, [this](const auto& item) { return item.second.pass != pass_; });

    // The exact count where it is shown, and for the largest, which lead the memory list.
    std::vector<size_t> order(entries.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    size_t largest = std::min(exactLargest, order.size());
    std::partial_sort(order.begin(), order.begin() + static_cast<ptrdiff_t>(largest), order.end(),
                      [&](size_t a, size_t b) { return entries[a].memory > entries[b].memory; });
    auto measure = [&](ProcessEntry& entry) {
        if (auto exact = system_.residentBytes(entry.pid)) entry.memory = *exact;
    };
    for (size_t i = 0; i < largest; ++i) measure(entries[order[i]]);
    for (size_t i = largest; i < order.size(); ++i)
        if (shown_.contains(entries[order[i]].pid)) measure(entries[order[i]]);
    return ProcessTable(now, entries);
}

void ProcessSampler::measureExactly(std::unordered_set<int32_t> pids) {
    std::lock_guard guard(lock_);
    shown_ = std::move(pids);
}

std::optional<std::string> ProcessSampler::link(int32_t pid,
                                                std::optional<std::optional<std::string>> Lasting::* field,
                                                const std::function<std::optional<std::string>(pid_t)>& read) {
    {
        std::lock_guard guard(lock_);
        auto found = lasting_.find(pid);
        if (found == lasting_.end()) return read(pid);
        if (auto& known = found->second.*field) return *known;
    }
    // Read outside the lock; a sample meanwhile may have dropped the process.
    std::optional<std::string> value = read(pid);
    std::lock_guard guard(lock_);
    if (auto found = lasting_.find(pid); found != lasting_.end()) found->second.*field = value;
    return value;
}

std::optional<std::string> ProcessSampler::executablePath(int32_t pid) {
    return link(pid, &Lasting::executable, system_.executablePath);
}

std::optional<std::string> ProcessSampler::workingDirectory(int32_t pid) {
    auto folder = link(pid, &Lasting::folder, system_.workingDirectory);
    return folder && !folder->empty() ? folder : std::nullopt;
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
