/*
 * Builds a table of the running processes while reading as few of them as it can. A pass lists the
 * pids, forgets those that ended, reads the ones that are new, shown or orphaned (or all of them
 * when a full pass is due), and carries the rest over from known_. CPU percentages then come from
 * the baselines the previous readings left behind, and memory is measured exactly just for the
 * shown and the largest. One mutex lets a single sample run at a time, and a second guards the
 * remembered facts against the setters and the path look-ups.
 */
#include "System/ProcessSampler.h"

#include "Support/Text.h"

#include <algorithm>

ProcessTable ProcessSampler::sample(Instant now) {
    // Always taken before lock_. It also covers processIds() below, which works on listed_ and
    // listedAt_ before lock_ is held.
    std::lock_guard turn(sampling_);
    std::vector<pid_t> pids = processIds();
    double sinceBoot = system_.secondsSinceBoot();
    std::lock_guard guard(lock_);
    ++pass_;
    // A full pass is due when every process is shown, when there has been none yet, or once
    // everyProcessEvery has passed since the last.
    const bool everything = everyProcessShown_ || !everyProcessRead_ || !(now - *everyProcessRead_ < everyProcessEvery);
    if (everything) everyProcessRead_ = now;
    // Must follow the increment of pass_, because entries are told apart by whether they carry the
    // current pass number.
    const std::unordered_set<int32_t> orphans = forgetEnded(pids);

    // The processes of this sample in list order, each with its reading.
    std::vector<Known*> listed;
    std::vector<Reading> readings;
    listed.reserve(pids.size());
    readings.reserve(pids.size());
    for (pid_t pid : pids) {
        auto found = known_.find(pid);
        bool isNew = found == known_.end();
        // Kernel threads stay in known_ only so that they can be skipped here without a read; a
        // full pass checks again whether the pid still belongs to one.
        if (!isNew && found->second.isKernelThread && !everything) continue;
        // Orphans are read even when not shown, because their remembered parent pid is out of
        // date.
        bool read = everything || isNew || shown_.contains(pid) || orphans.contains(pid);
        if (!read) {
            const auto& moment = found->second.moment;
            // These pointers lead into known_, so an element must not be erased between being
            // listed and the loop that builds the entries.
            listed.push_back(&found->second);
            // The false marks the reading as carried over, so the process keeps its last
            // percentage instead of being measured against old CPU time.
            readings.push_back({moment.pid, moment.startTicks, moment.cpuSeconds, moment.sinceBoot, false});
            continue;
        }
        std::optional<ProcessInfo::Moment> moment = system_.moment(pid);
        // Taken per process, because a long pass would otherwise divide this process's CPU time by
        // an interval that ended before it was read.
        const double readAt = system_.secondsSinceBoot();
        if (!moment) { // ended meanwhile
            if (!isNew) known_.erase(found);
            continue;
        }
        Known& facts = known_[pid];
        facts.pass = pass_;
        facts.isKernelThread = moment->isKernelThread;
        if (moment->isKernelThread) continue;
        // A pid handed on to another process, or a process that ran another program, is read afresh.
        if (isNew || facts.moment.startTicks != moment->startTicks || facts.moment.shortName != moment->shortName) {
            auto lasting = system_.lasting(*moment);
            if (!lasting) {
                known_.erase(pid);
                continue;
            }
            facts.uid = static_cast<int32_t>(lasting->uid);
            facts.command = printableCommand(lasting->command);
            // Clears the answers link() remembered, as they belong to the earlier program; the
            // next request reads them again.
            facts.executable.reset();
            facts.folder.reset();
        }
        // Moved only now, since the comparison and the lasting() call above need the old and the
        // new moment side by side. The reading below therefore takes its figures from facts.
        facts.moment = std::move(*moment);
        listed.push_back(&facts);
        readings.push_back(
            {facts.moment.pid, facts.moment.startTicks, facts.moment.cpuSeconds, facts.moment.sinceBoot, true, readAt});
    }
    // The result has one figure per reading in the same order, so index i below means the same
    // process in listed, readings and cpu.
    std::vector<double> cpu = percentagesLocked(readings, sinceBoot);

    std::vector<ProcessEntry> entries;
    entries.reserve(listed.size());
    for (size_t i = 0; i < listed.size(); ++i) {
        const Known& facts = *listed[i];
        const auto& moment = facts.moment;
        entries.push_back({moment.pid, moment.ppid, facts.uid, cpu[i], moment.residentEstimate, Instant{moment.started},
                           facts.command});
    }

    // The exact count where it is shown, and for the largest, which lead the memory list.
    std::vector<size_t> order(entries.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    size_t largest = std::min(exactLargest, order.size());
    // Only the first `largest` positions end up sorted, by the estimate; the order of the rest is
    // unspecified, and it does not matter below.
    std::partial_sort(order.begin(), order.begin() + static_cast<ptrdiff_t>(largest), order.end(),
                      [&](size_t a, size_t b) { return entries[a].memory > entries[b].memory; });
    auto measure = [&](ProcessEntry& entry) {
        // When no exact figure can be had, the estimate stays in the entry.
        if (auto exact = system_.residentBytes(entry.pid)) entry.memory = *exact;
    };
    for (size_t i = 0; i < largest; ++i) measure(entries[order[i]]);
    // Starts after the largest so that a shown process among them is not measured twice.
    for (size_t i = largest; i < order.size(); ++i)
        if (shown_.contains(entries[order[i]].pid)) measure(entries[order[i]]);
    return ProcessTable(now, entries);
}

std::vector<pid_t> ProcessSampler::processIds() {
    // Asked before listing: a process that starts during the listing changes it for next time.
    std::optional<ProcessInfo::TaskCounter> counter = system_.taskCounter();
    // Without a counter the pids are listed on every call; with one equal to the last, the earlier
    // list is used again.
    if (!counter || counter != listedAt_) {
        listed_ = system_.processIds();
        listedAt_ = counter;
    }
    return listed_;
}

std::unordered_set<int32_t> ProcessSampler::forgetEnded(const std::vector<pid_t>& pids) {
    // Marks what is still listed, so that the loop below can erase whatever was left unmarked. New
    // pids are not in known_ yet and are added by sample().
    for (pid_t pid : pids)
        if (auto found = known_.find(pid); found != known_.end()) found->second.pass = pass_;
    std::unordered_set<int32_t> ended;
    for (auto item = known_.begin(); item != known_.end();) {
        if (item->second.pass == pass_) {
            ++item;
            continue;
        }
        ended.insert(item->first);
        item = known_.erase(item);
    }
    // A process whose parent ended was handed to init or to a subreaper.
    std::unordered_set<int32_t> orphans;
    // Matched on the parent pid remembered from the last read. If 100 has ended and 120 was its
    // child, 120 is returned and gets its new parent in this same pass.
    if (!ended.empty())
        for (const auto& [pid, facts] : known_)
            if (ended.contains(facts.moment.ppid)) orphans.insert(pid);
    return orphans;
}

void ProcessSampler::setShown(std::unordered_set<int32_t> pids) {
    std::lock_guard guard(lock_);
    shown_ = std::move(pids);
}

void ProcessSampler::setEveryProcessShown(bool shown) {
    std::lock_guard guard(lock_);
    everyProcessShown_ = shown;
}

// The field is an optional within an optional: the outer one is empty until the value has been
// asked for, the inner one when the read gave no answer. That way a failed read is remembered too
// and not repeated at every call.
std::optional<std::string> ProcessSampler::link(int32_t pid, std::optional<std::optional<std::string>> Known::*field,
                                                const std::function<std::optional<std::string>(pid_t)>& read) {
    {
        std::lock_guard guard(lock_);
        auto found = known_.find(pid);
        // Nothing is stored for an unknown process or a kernel thread, so each call for one reads
        // anew.
        if (found == known_.end() || found->second.isKernelThread) return read(pid);
        if (auto& known = found->second.*field) return *known;
    }
    // Read outside the lock; a sample meanwhile may have dropped the process.
    std::optional<std::string> value = read(pid);
    std::lock_guard guard(lock_);
    if (auto found = known_.find(pid); found != known_.end()) found->second.*field = value;
    return value;
}

std::optional<std::string> ProcessSampler::executablePath(int32_t pid) {
    return link(pid, &Known::executable, system_.executablePath);
}

std::optional<std::string> ProcessSampler::workingDirectory(int32_t pid) {
    auto folder = link(pid, &Known::folder, system_.workingDirectory);
    // An empty path counts as no folder for the caller, although link() remembers it as it was
    // read.
    return folder && !folder->empty() ? folder : std::nullopt;
}

std::vector<double> ProcessSampler::percentages(const std::vector<Reading>& readings, double now) {
    std::lock_guard guard(lock_);
    return percentagesLocked(readings, now);
}

// The caller must hold lock_. The baselines are replaced by those of the given readings, so a
// process left out of one call starts over in the next.
std::vector<double> ProcessSampler::percentagesLocked(const std::vector<Reading>& readings, double now) {
    std::vector<double> result;
    result.reserve(readings.size());
    std::unordered_map<Key, Baseline, KeyHash> kept;
    kept.reserve(readings.size());
    for (const auto& reading : readings) {
        // With the start time in the key, a reused pid does not inherit the CPU time of the
        // process before it.
        Key key{reading.pid, reading.startTicks};
        const double at = reading.readAt.value_or(now);
        Baseline next;
        auto known = baselines_.find(key);
        if (known != baselines_.end() && !reading.fresh) {
            next = known->second;
        } else if (known == baselines_.end()) {
            // The first sight of a process gives its average since it started: 2 s of CPU, started
            // at 100 and read at 110, is 20 percent. A lifetime of zero or less gives 0 instead of
            // a division by zero.
            double lifetime = at - reading.sinceBoot;
            double percent = lifetime > 0 ? reading.cpuSeconds / lifetime * 100.0 : 0.0;
            next = {reading.cpuSeconds, at, percent};
        } else if (at - known->second.at < minimumInterval) {
            // The old baseline is kept with its time, so the interval goes on growing over several
            // quick calls until it is long enough to measure.
            next = known->second;
        } else {
            // From 2 s of CPU at 110 to 3.5 s at 115 is 1.5 / 5, or 30 percent. The figure is per
            // core, so a process busy on two cores reaches about 200.
            double used = reading.cpuSeconds - known->second.cpuSeconds;
            double percent = used > 0 ? used / (at - known->second.at) * 100.0 : 0.0;
            next = {reading.cpuSeconds, at, percent};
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
    // Only bytes below 0x80 are changed, which never occur inside a multi-byte UTF-8 sequence, so
    // other characters survive intact.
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
        // Works on repaired text, where C2 can only be the lead byte of a two-byte character. C2
        // 85 becomes a single "?", while C2 A0, the no-break space, is kept.
        if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
            out += '?';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}
