#include "Claude/HookLogReader.h"
#include "Hooks/BackgroundTools.h"

#include "Platform/Files.h"
#include "Hooks/HookLog.h"
#include "Support/JsonLines.h"
#include "Support/JsonRepair.h"

#include <nlohmann/json.hpp>
#include <simdjson.h>

#include <algorithm>
#include <limits>

namespace {

using namespace simdjson;

// Whether the value is null. A malformed word ("nope", "nan") is an error, not a throw:
// `is_null()` turned straight into a bool would throw it out of the refresh.
bool isNull(ondemand::value value, bool& null) { return !value.is_null().get(null); }

// One member's value into the field it belongs to, as the stored form's decoder reads it:
// null leaves an optional field as it is, a value of another type fails the line.
bool readValue(ondemand::value value, std::string& into) {
    std::string_view text;
    if (value.get_string().get(text)) return false;
    into = std::string(text);
    return true;
}

bool readValue(ondemand::value value, double& into) { return !value.get_double().get(into); }

// Reads an optional field (or a flag, which null leaves false): true when `value` is null
// or `read` took it.
template <typename Read>
bool unlessNull(ondemand::value value, Read read) {
    bool null = false;
    if (!isNull(value, null)) return false;
    return null || read();
}

bool readValue(ondemand::value value, bool& into) {
    return unlessNull(value, [&] { return !value.get_bool().get(into); });
}

bool readValue(ondemand::value value, std::optional<std::string>& into) {
    return unlessNull(value, [&] { return readValue(value, into.emplace()); });
}

bool readValue(ondemand::value value, std::optional<int32_t>& into) {
    return unlessNull(value, [&] {
        int64_t number = 0;
        if (value.get_int64().get(number) || number < std::numeric_limits<int32_t>::min() ||
            number > std::numeric_limits<int32_t>::max())
            return false;
        into = static_cast<int32_t>(number);
        return true;
    });
}

// How every line the hook and the container recorders write begins.
constexpr std::string_view recordStart = R"({"t":)";

} // namespace

// The JSON work of one refresh: a simdjson parser reused for every line. Hand-written for
// speed, but the keys and their fields come from the record's own table.
class HookLogReader::LineDecoder {
public:
    // A hook record line; `capacity` is the readable bytes from `line.data()` on, at
    // least the line and simdjson's padding.
    std::optional<HookRecord> decode(std::string_view line, size_t capacity) {
        ondemand::document document;
        if (parser_.iterate(line.data(), line.size(), capacity).get(document)) return std::nullopt;
        ondemand::object object;
        if (document.get_object().get(object)) return std::nullopt;
        HookRecord record;
        uint64_t seen = 0;
        for (auto member : object) {
            if (member.error()) return std::nullopt;
            ondemand::field field = member.value_unsafe();
            std::string_view key;
            if (field.unescaped_key().get(key)) return std::nullopt;
            ondemand::value value = field.value();
            bool valid = true;
            int position = StoredJson::withField<HookRecord>(
                key, [&](auto member, auto) { valid = readValue(value, record.*member); });
            if (!valid) return std::nullopt;
            if (position >= 0) seen |= uint64_t(1) << position;
        }
        // Anything after the object (another record glued on) makes the line no record.
        const char* rest = nullptr;
        if ((seen & required_) != required_ || document.current_location().get(rest) != OUT_OF_BOUNDS)
            return std::nullopt;
        return record;
    }

private:
    ondemand::parser parser_;
    const uint64_t required_ = StoredJson::requiredFields<HookRecord>();
};

HookLogReader::Read HookLogReader::refresh(const ClaudePaths& paths, Instant now) { return *sharedRefresh(paths, now); }

HookLogReader::Read HookLogReader::refresh(const std::vector<std::string>& files, Instant now) {
    return *sharedRefresh(files, now);
}

std::shared_ptr<const HookLogReader::Read> HookLogReader::sharedRefresh(const ClaudePaths& paths, Instant now) {
    return sharedRefresh(std::vector<std::string>{HookLog::file(paths, now - 86400), HookLog::file(paths, now)}, now);
}

std::shared_ptr<const HookLogReader::Read> HookLogReader::sharedRefresh(const std::vector<std::string>& files,
                                                                        Instant now) {
    // Held for the whole refresh: refreshes of one reader must not interleave their
    // offsets, and no other lock is taken meanwhile.
    std::lock_guard guard(lock_);
    LineDecoder decoder;
    for (const auto& path : files) readFile(path, decoder);

    Instant cutoff = now - retentionSeconds;
    if (earliestEvent_ <= cutoff) {
        changed_ |= std::erase_if(events_, [&](const auto& entry) { return entry.second.start <= cutoff; }) > 0;
        earliestEvent_ = Instant{1e300};
        for (const auto& [id, event] : events_) earliestEvent_ = std::min(earliestEvent_, event.start);
    }
    if (earliestTrace_ <= cutoff) {
        changed_ |= std::erase_if(traces_, [&](const auto& entry) { return entry.second.last <= cutoff; }) > 0;
        earliestTrace_ = Instant{1e300};
        for (const auto& [id, trace] : traces_) earliestTrace_ = std::min(earliestTrace_, trace.last);
    }
    if (reading_ && !changed_) return reading_;

    auto read = std::make_shared<Read>();
    read->events.reserve(events_.size());
    for (const auto& [id, event] : events_) read->events.push_back(event);
    read->sessionPIDs = sessionPIDs_;
    read->ended = ended_;
    read->lastRecord = lastRecord_;
    read->traces = traces_;
    reading_ = std::move(read);
    changed_ = false;
    return reading_;
}

void HookLogReader::readFile(const std::string& path, LineDecoder& decoder) {
    auto file = Files::OwnedFile::open(path);
    if (!file) return;
    uint64_t size = static_cast<uint64_t>(file->info().size);
    uint64_t& offset = offsets_[path];
    uint64_t start = offset;
    if (start > size) {
        // Rewritten shorter (compacted or trimmed): read it again from the beginning.
        start = 0;
        inLongLine_.erase(path);
    }
    if (start >= size) return;
    size_t wanted = static_cast<size_t>(std::min<uint64_t>(size - start, maxBytesPerRefresh));
    auto bytes = file->read(static_cast<int64_t>(start), wanted);
    if (!bytes) return;
    bytes->resize(std::min(bytes->size(), wanted)); // what was appended after the size was taken waits
    std::string_view chunk(*bytes);
    size_t skipped = 0;
    if (inLongLine_.count(path)) {
        // The rest of a line too long to keep: skip to its end.
        size_t end = chunk.find('\n');
        if (end == std::string_view::npos) {
            if (chunk.size() == maxBytesPerRefresh) offset = start + chunk.size();
            return;
        }
        skipped = end + 1;
        inLongLine_.erase(path);
        chunk.remove_prefix(skipped);
    }
    size_t last = chunk.rfind('\n');
    if (last == std::string_view::npos) {
        if (skipped) {
            offset = start + skipped;
        } else if (chunk.size() == maxBytesPerRefresh) {
            // A single line longer than a whole read: give it up.
            offset = start + chunk.size();
            inLongLine_.insert(path);
        }
        return;
    }
    offset = start + skipped + last + 1;
    // simdjson reads a little past each line: pad the buffer once for all its lines.
    size_t used = skipped + last + 1;
    bytes->resize(used);
    bytes->append(SIMDJSON_PADDING, ' ');
    std::string_view lines(bytes->data() + skipped, last + 1);
    const char* bufferEnd = bytes->data() + bytes->size();
    JsonLines::forEachCompleteLine(lines, [&](std::string_view line) {
        // The offset has moved past these lines already: whatever one line does, the
        // lines after it are still read.
        try {
            handleLine(line, path, decoder, static_cast<size_t>(bufferEnd - line.data()));
        } catch (const std::exception&) {
        }
    });
}

void HookLogReader::handleLine(std::string_view line, const std::string& log, LineDecoder& decoder, size_t capacity) {
    if (handleRecord(line, log, decoder, capacity)) return;
    // Not JSON at all. A writer that found the disk full leaves its line without the line
    // feed, and the next event is appended to it: read each piece that starts like a
    // record ({"t":...) on its own, so one torn line costs one event.
    for (size_t start = 0; start != std::string_view::npos;) {
        size_t next = line.find(recordStart, start + 1);
        std::string_view piece = line.substr(start, next == std::string_view::npos ? next : next - start);
        handleRecord(piece, log, decoder, capacity - start);
        start = next;
    }
}

bool HookLogReader::handleRecord(std::string_view line, const std::string& log, LineDecoder& decoder, size_t capacity) {
    // A background tool's line is skipped unparsed, unless another record is glued to it.
    if (BackgroundTools::containsMark(line)) return line.find(recordStart, 1) == std::string_view::npos;
    if (auto record = decoder.decode(line, capacity)) {
        ingest(*record);
        return true;
    }
    // A raw dev-container line: the hook input as the recorder saw it, with "t" and "ctr".
    nlohmann::json object = JsonRepair::parseLenient(line);
    if (object.is_discarded()) return false;
    if (!object.is_object()) return true;
    auto t = object.find("t");
    if (t == object.end() || !t->is_number()) return true;
    auto record = HookRecord::from(object, Instant::fromMilliseconds(t->get<double>()), std::nullopt);
    if (!record) return true;
    auto container = object.find("ctr");
    record->container =
        container != object.end() && container->is_string() ? container->get<std::string>() : std::string();
    ingest(*record);
    trace(*record, log);
    return true;
}

void HookLogReader::ingest(const HookRecord& record) {
    changed_ = true;
    Instant at = record.date();
    if (!lastRecord_ || at >= *lastRecord_) lastRecord_ = at;
    if (record.pid) sessionPIDs_[record.sessionId] = *record.pid;
    if (record.tool && BackgroundTools::isBackground(*record.tool)) return;
    if (record.event == "SessionEnd") {
        ended_[record.sessionId] = at;
        return;
    }
    if (record.event == "SessionStart") {
        ended_.erase(record.sessionId);
        return;
    }
    bool pre = record.event == "PreToolUse", post = record.event == "PostToolUse";
    if ((!pre && !post) || !record.toolUseId || !record.tool) return;
    if (post) {
        auto found = events_.find(*record.toolUseId);
        if (found != events_.end()) {
            found->second.end = at;
            found->second.isError = record.isError;
            return;
        }
    }
    ToolEvent event;
    event.id = *record.toolUseId;
    event.sessionId = record.sessionId;
    event.tool = *record.tool;
    event.summary = record.summary ? *record.summary : *record.tool;
    event.start = at;
    if (post) {
        event.end = at;
        event.isError = record.isError;
    }
    event.isBackground = record.isBackground;
    event.cwd = record.cwd;
    event.source = ToolEvent::Source::hook;
    earliestEvent_ = std::min(earliestEvent_, at);
    events_[*record.toolUseId] = std::move(event);
}

void HookLogReader::trace(const HookRecord& record, const std::string& log) {
    changed_ = true;
    Instant at = record.date();
    earliestTrace_ = std::min(earliestTrace_, at);
    auto [entry, created] = traces_.try_emplace(record.sessionId);
    SessionTrace& t = entry->second;
    if (created) {
        t.log = log;
        t.cwd = record.cwd;
        t.started = at;
        t.last = at;
        t.lastEvent = record.event;
    }
    if (at >= t.last) {
        t.last = at;
        t.lastEvent = record.event;
    }
    if (record.cwd) t.cwd = record.cwd;
}
