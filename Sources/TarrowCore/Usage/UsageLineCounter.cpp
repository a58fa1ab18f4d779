/*
 * Finds the assistant messages in a piece of transcript text and adds their tokens to the caller's
 * buckets. countLines picks candidate lines by plain text search and hands them to count, which
 * parses a line into line_, drops what is not a countable message and looks its id up in
 * state_.seen. A new message is added under a fresh key and remembered; a repeated one adds its
 * growth under the key stored then. The views in line_ end with the next parse, so what is kept is
 * copied into strings first.
 */
#include "Usage/UsageLineCounter.h"

#include "Claude/Transcript.h"
#include "Claude/TranscriptScan.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using namespace std::string_view_literals;
using simdjson::ondemand::json_type;
using TranscriptScan::forEachMember;

constexpr size_t shortestLine = 41;
// The quotes belong to the search words: inside a JSON string a quoted word has a backslash before
// its closing quote, so it does not match.
constexpr std::string_view usageNeedle = "\"usage\""sv;
constexpr std::string_view assistantNeedle = "\"assistant\""sv;

// A whole number: an integer, or a number with no fraction in the signed 64-bit range
// (10.0 and 1e3 are whole, a Boolean is not a number).
bool readWhole(simdjson::ondemand::value value, int64_t& out) {
    simdjson::ondemand::number_type kind;
    if (value.get_number_type().get(kind)) return false;
    if (kind == simdjson::ondemand::number_type::signed_integer) return !value.get_int64().get(out);
    // simdjson gives the unsigned kind to integers beyond the signed 64-bit range, so those are
    // refused.
    double number;
    if (kind == simdjson::ondemand::number_type::unsigned_integer || value.get_double().get(number)) return false;
    // The bound is 2^63. Its negative still fits and 2^63 itself does not, hence < at the low end
    // and >= at the high one; without this test the cast could be undefined.
    if (number != std::trunc(number) || number < -9.2233720368547758e18 || number >= 9.2233720368547758e18)
        return false;
    out = static_cast<int64_t>(number);
    return true;
}

// A text member: null leaves it absent, any other type makes the line unreadable.
bool readText(simdjson::ondemand::value value, json_type type, std::optional<std::string_view>& out) {
    if (type == json_type::null) {
        out.reset();
        return true;
    }
    std::string_view text;
    if (type != json_type::string || value.get_string().get(text)) return false;
    out = text;
    return true;
}

bool readUsage(simdjson::ondemand::object usage, UsageLineCounter::Line& line) {
    line.counts = {};
    return forEachMember(usage, [&](std::string_view key, simdjson::ondemand::value value, json_type type) {
        int slot = key == "input_tokens"                  ? 0
                   : key == "output_tokens"               ? 1
                   : key == "cache_creation_input_tokens" ? 2
                   : key == "cache_read_input_tokens"     ? 3
                                                          : -1;
        // Other members are passed over whatever their type, so a new kind of count does not make
        // the line unreadable.
        if (slot < 0) return true;
        if (type == json_type::null) {
            line.counts[slot] = 0;
            return true;
        }
        return type == json_type::number && readWhole(value, line.counts[slot]);
    });
}

// Resets its fields first, because a line may hold "message" twice: the values of the last one
// stand, with nothing left from the earlier.
bool readMessage(simdjson::ondemand::object message, UsageLineCounter::Line& line) {
    line.messageId.reset();
    line.model.reset();
    line.hasUsage = false;
    return forEachMember(message, [&](std::string_view key, simdjson::ondemand::value value, json_type type) {
        if (key == "id") return readText(value, type, line.messageId);
        if (key == "model") return readText(value, type, line.model);
        if (key != "usage") return true;
        line.hasUsage = false;
        if (type == json_type::null) return true;
        simdjson::ondemand::object usage;
        if (type != json_type::object || value.get_object().get(usage) || !readUsage(usage, line)) return false;
        line.hasUsage = true;
        return true;
    });
}

// Reads one line (followed in memory by at least SIMDJSON_PADDING readable bytes). False when
// it is not one JSON object or a member used has the wrong type.
bool parseLine(simdjson::ondemand::parser& parser, std::string_view text, size_t capacity,
               UsageLineCounter::Line& line) {
    line = UsageLineCounter::Line{};
    simdjson::ondemand::document doc;
    simdjson::ondemand::object top;
    // The capacity counts the bytes readable from the line's start, padding included. get returns
    // an error code, so a true condition here means failure.
    if (parser.iterate(simdjson::padded_string_view(text.data(), text.size(), capacity)).get(doc) ||
        doc.get_object().get(top))
        return false;
    bool parsed = forEachMember(top, [&](std::string_view key, simdjson::ondemand::value value, json_type type) {
        if (key == "message") {
            line.hasMessage = false;
            if (type == json_type::null) return true;
            simdjson::ondemand::object message;
            if (type != json_type::object || value.get_object().get(message) || !readMessage(message, line))
                return false;
            line.hasMessage = true;
            return true;
        }
        std::optional<std::string_view>* field = key == "type"         ? &line.type
                                                 : key == "requestId"  ? &line.requestId
                                                 : key == "uuid"       ? &line.uuid
                                                 : key == "timestamp"  ? &line.timestamp
                                                 : key == "sessionId"  ? &line.sessionId
                                                 : key == "cwd"        ? &line.cwd
                                                 : key == "entrypoint" ? &line.entrypoint
                                                                       : nullptr;
        return field == nullptr || readText(value, type, *field);
    });
    // Anything after the object means the line is not one JSON value.
    return parsed && doc.current_location().error() == simdjson::OUT_OF_BOUNDS;
}

} // namespace

void UsageLineCounter::countLines(std::string_view text) {
    TranscriptScan::forEachLineContaining(text, usageNeedle, [&](std::string_view line, size_t bytesAfter) {
        // The text after the line serves as its padding, so no line has to be copied for the
        // parser.
        if (line.size() >= shortestLine && line.find(assistantNeedle) != std::string_view::npos)
            count(line, line.size() + bytesAfter + simdjson::SIMDJSON_PADDING);
    });
}

void UsageLineCounter::add(const UsageKey& key, const TokenCounts& counts) {
    TokenCounts& sum = contributions_[key];
    for (size_t i = 0; i < sum.size(); ++i) sum[i] = addTokens(sum[i], counts[i]);
}

void UsageLineCounter::count(std::string_view text, size_t capacity) {
    if (!parseLine(parser_, text, capacity, line_)) return;
    if (line_.type != "assistant"sv || !line_.hasMessage || !line_.hasUsage) return;
    std::string_view model = line_.model.value_or("unknown"sv);
    if (model == "<synthetic>"sv) return;
    std::optional<std::string_view> id = line_.messageId   ? line_.messageId
                                         : line_.requestId ? line_.requestId
                                                           : line_.uuid;
    // Without any of the three ids a repeat could not be recognised, so the line is not counted at
    // all.
    if (!id) return;
    const std::array<int64_t, 4>& v = line_.counts;

    // remember drops the oldest entries at its limit, which bounds this linear search.
    auto known = std::find_if(state_.seen.begin(), state_.seen.end(),
                              [&](const UsageScanner::Seen& entry) { return entry.id == *id; });
    if (known != state_.seen.end()) {
        // The same message again, usually with its output grown: only the increase counts,
        // in the slot where the message was first counted.
        if (!known->key) return;
        // With 10, 5, 0, 0 remembered and 10, 9, 0, 0 read, the increase is 0, 4, 0, 0. The fifth
        // slot, the number of messages, stays 0, so a repeat does not raise it.
        TokenCounts increase{};
        bool grew = false;
        for (size_t i = 0; i < v.size(); ++i) {
            // A difference beyond 64 bits, possible when the remembered count is negative, becomes
            // the largest number.
            if (v[i] > known->v[i] && __builtin_sub_overflow(v[i], known->v[i], &increase[i]))
                increase[i] = std::numeric_limits<int64_t>::max();
            grew = grew || increase[i] > 0;
            // Keeps the highest count met, so outputs of 9, 5, 9 add nothing after the first.
            known->v[i] = std::max(known->v[i], v[i]);
        }
        if (grew) add(*known->key, increase);
        return;
    }

    std::optional<Instant> time = line_.timestamp ? Transcript::date(*line_.timestamp) : std::nullopt;
    // Undated messages and those at or before the cutoff are remembered without a key. A later
    // copy then finds the entry and returns early, even if its own date is inside the window.
    if (!time || !(time->seconds > cutoff_)) {
        state_.remember(UsageScanner::Seen{std::string(*id), std::nullopt, v});
        return;
    }
    std::string_view cwd = line_.cwd.value_or(""sv);
    if (!cwd.empty()) folders_.emplace(cwd);
    UsageKey key{UsageKey::slot(*time), std::string(line_.sessionId.value_or(fileName_)), std::string(cwd),
                 std::string(model), std::string(line_.entrypoint.value_or("unknown"sv))};
    // Must come before the next statement, which moves key away. The 1 counts the message itself.
    add(key, {v[0], v[1], v[2], v[3], 1});
    state_.remember(UsageScanner::Seen{std::string(*id), std::move(key), v});
}
