#include "Claude/Transcript.h"

#include "Claude/TranscriptScan.h"

#include "Platform/Files.h"
#include "Support/JsonFields.h"
#include "Support/Text.h"

#include <nlohmann/json.hpp>
#include <simdjson.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace Transcript {

namespace {

using namespace std::string_view_literals;

constexpr std::string_view toolUseNeedle = "\"tool_use\"";
constexpr std::string_view toolResultNeedle = "\"tool_result\"";
constexpr std::string_view bashNeedle = "\"Bash\"";

bool contains(std::string_view haystack, std::string_view needle) {
    return ::memmem(haystack.data(), haystack.size(), needle.data(), needle.size()) != nullptr;
}

struct Block {
    enum class Type { other, toolUse, toolResult };
    Type type = Type::other;
    std::string_view id;        // "id" of a tool_use
    std::string_view name;      // "name" of a tool_use
    std::string_view toolUseId; // "tool_use_id" of a tool_result
    bool hasId = false, hasName = false, hasToolUseId = false;
    std::optional<bool> isError;
    bool inputIsObject = false;
    nlohmann::json input; // the text members of "input": all that a summary reads
    bool isBackground = false;
};

struct Line {
    bool asyncLaunch = false; // "toolUseResult" says the work was only launched
    std::optional<Instant> time;
    std::optional<std::string_view> sessionId;
    std::optional<std::string_view> cwd;
    std::vector<Block> blocks;
};

// One parser per thread, reused across lines: its buffers grow to the largest line seen.
simdjson::ondemand::parser& threadParser() {
    thread_local simdjson::ondemand::parser parser;
    return parser;
}

using simdjson::ondemand::json_type;
using TranscriptScan::forEachLineContaining;
using TranscriptScan::forEachMember;

bool readInput(simdjson::ondemand::object input, Block& block) {
    block.inputIsObject = true;
    block.input = nlohmann::json::object();
    return forEachMember(input, [&](std::string_view key, simdjson::ondemand::value value, json_type type) {
        if (type == json_type::string) {
            std::string_view text;
            if (value.get_string().get(text)) return false;
            block.input[std::string(key)] = std::string(text);
        } else if (type == json_type::boolean && key == "run_in_background") {
            bool flag;
            if (value.get_bool().get(flag)) return false;
            block.isBackground = flag;
        }
        return true;
    });
}

// Reads one content block; false on a JSON error. Keys other than the ones used are skipped.
bool readBlock(simdjson::ondemand::object object, Block& block, bool wantInput) {
    return forEachMember(object, [&](std::string_view key, simdjson::ondemand::value value, json_type type) {
        if (type == json_type::string && (key == "type" || key == "id" || key == "name" || key == "tool_use_id")) {
            std::string_view text;
            if (value.get_string().get(text)) return false;
            if (key == "type") {
                block.type = text == "tool_use"      ? Block::Type::toolUse
                             : text == "tool_result" ? Block::Type::toolResult
                                                     : Block::Type::other;
            } else if (key == "id") {
                block.id = text;
                block.hasId = true;
            } else if (key == "name") {
                block.name = text;
                block.hasName = true;
            } else {
                block.toolUseId = text;
                block.hasToolUseId = true;
            }
        } else if (type == json_type::boolean && key == "is_error") {
            bool flag;
            if (value.get_bool().get(flag)) return false;
            block.isError = flag;
        } else if (type == json_type::object && key == "input" && wantInput) {
            simdjson::ondemand::object input;
            if (value.get_object().get(input) || !readInput(input, block)) return false;
        }
        return true;
    });
}

// "content" of a message: true when it is an array whose elements are all objects, whose
// blocks are then in `blocks`.
bool readContent(simdjson::ondemand::value content, json_type type, bool wantInput, std::vector<Block>& blocks,
                 bool& usable) {
    usable = type == json_type::array;
    if (!usable) return true;
    simdjson::ondemand::array elements;
    if (content.get_array().get(elements)) return false;
    blocks.clear();
    for (auto element : elements) {
        simdjson::ondemand::value value;
        json_type elementType;
        if (element.get(value) || value.type().get(elementType)) return false;
        if (elementType != json_type::object) {
            usable = false;
            continue;
        }
        simdjson::ondemand::object object;
        if (value.get_object().get(object) || !readBlock(object, blocks.emplace_back(), wantInput)) return false;
    }
    return true;
}

// Parses one transcript line into its time, session, folder and content blocks. False when
// the line is not one JSON object, or lacks an object "message" whose "content" is an
// array of objects; the time stays none when "timestamp" is missing or unparsable.
bool parseLine(std::string_view line, size_t bytesAfter, bool wantInput, Line& out) {
    // simdjson reads up to SIMDJSON_PADDING bytes past a document: use the bytes that follow
    // the line in place when there are enough, else a padded copy.
    thread_local std::string padded;
    simdjson::padded_string_view view;
    if (bytesAfter >= simdjson::SIMDJSON_PADDING) {
        view = simdjson::padded_string_view(line.data(), line.size(), line.size() + bytesAfter);
    } else {
        padded.assign(line);
        padded.append(simdjson::SIMDJSON_PADDING, ' ');
        view = simdjson::padded_string_view(padded.data(), line.size(), padded.size());
    }
    simdjson::ondemand::document doc;
    simdjson::ondemand::object top;
    if (threadParser().iterate(view).get(doc) || doc.get_object().get(top)) return false;

    bool contentOk = false;
    bool parsed = forEachMember(top, [&](std::string_view key, simdjson::ondemand::value value, json_type type) {
        if (key == "message") {
            contentOk = false;
            if (type != json_type::object) return true;
            simdjson::ondemand::object message;
            if (value.get_object().get(message)) return false;
            return forEachMember(
                message, [&](std::string_view member, simdjson::ondemand::value content, json_type contentType) {
                    return member != "content" || readContent(content, contentType, wantInput, out.blocks, contentOk);
                });
        }
        if (key == "toolUseResult" && type == json_type::object) {
            simdjson::ondemand::object result;
            if (value.get_object().get(result)) return false;
            return forEachMember(result,
                                 [&](std::string_view member, simdjson::ondemand::value field, json_type fieldType) {
                                     if (member == "isAsync" && fieldType == json_type::boolean) {
                                         bool flag;
                                         if (field.get_bool().get(flag)) return false;
                                         out.asyncLaunch = out.asyncLaunch || flag;
                                     } else if (member == "status" && fieldType == json_type::string) {
                                         std::string_view status;
                                         if (field.get_string().get(status)) return false;
                                         out.asyncLaunch = out.asyncLaunch || status == "async_launched";
                                     }
                                     return true;
                                 });
        }
        if (key == "timestamp" || key == "sessionId" || key == "cwd") {
            std::string_view text;
            bool isText = type == json_type::string;
            if (isText && value.get_string().get(text)) return false;
            if (key == "timestamp") out.time = isText ? date(text) : std::nullopt;
            else if (isText && key == "sessionId") out.sessionId = text;
            else if (isText) out.cwd = text;
        }
        return true;
    });
    if (!parsed) return false;
    // A span that starts inside a line can begin with a nested object; anything after the
    // first value means the line is not one JSON object.
    if (doc.current_location().error() != simdjson::OUT_OF_BOUNDS) return false;
    return contentOk;
}

constexpr std::string_view notificationOpen = "<task-notification>";
constexpr std::string_view notificationClose = "</task-notification>";

// The text between <tag> and </tag> inside `block`, or empty.
std::string_view tagValue(std::string_view block, std::string_view tag) {
    std::string open = "<" + std::string(tag) + ">", close = "</" + std::string(tag) + ">";
    size_t start = block.find(open);
    if (start == std::string_view::npos) return {};
    start += open.size();
    size_t end = block.find(close, start);
    if (end == std::string_view::npos) return {};
    return block.substr(start, end - start);
}

// The ends that the <task-notification>s of one message text report. Only a text that is
// itself a notification counts, not one that merely quotes one.
void readNotifications(std::string_view text, Instant time, std::vector<ToolResult>& out) {
    size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos || text.substr(first, notificationOpen.size()) != notificationOpen) return;
    for (size_t at = text.find(notificationOpen); at != std::string_view::npos;
         at = text.find(notificationOpen, at + notificationOpen.size())) {
        size_t end = text.find(notificationClose, at);
        if (end == std::string_view::npos) return;
        std::string_view block = text.substr(at, end - at);
        std::string_view id = tagValue(block, "tool-use-id"), status = tagValue(block, "status");
        if (id.empty() || (status != "completed" && status != "failed" && status != "killed")) continue;
        out.push_back(ToolResult{std::string(id), time, status != "completed", ToolResult::Kind::notification});
    }
}

// Every <task-notification> of a span: on user lines, whose message content is the
// notification's text (or a text block holding it), and on the queue lines that carry it
// before it is delivered. Rare lines, parsed whole.
std::vector<ToolResult> notifications(std::string_view text) {
    std::vector<ToolResult> out;
    forEachLineContaining(text, notificationOpen, [&](std::string_view raw, size_t) {
        using JsonFields::member;
        nlohmann::json line = nlohmann::json::parse(raw, nullptr, false);
        if (!line.is_object()) return;
        const nlohmann::json* stamp = member(line, "timestamp");
        auto time = stamp ? date(*stamp) : std::nullopt;
        if (!time) return;
        auto visit = [&](const nlohmann::json* value) {
            if (value && value->is_string()) readNotifications(value->get_ref<const std::string&>(), *time, out);
        };
        auto type = JsonFields::text(line, "type");
        if (type == "queue-operation") {
            visit(member(line, "content"));
        } else if (type == "user") {
            const nlohmann::json* message = member(line, "message");
            const nlohmann::json* content = message && message->is_object() ? member(*message, "content") : nullptr;
            visit(content);
            if (content && content->is_array())
                for (const auto& block : *content)
                    if (block.is_object() && JsonFields::text(block, "type") == "text") visit(member(block, "text"));
        }
    });
    return out;
}

} // namespace

bool complete(ToolEvent& event, const ToolResult& result) {
    if (event.end) return false;
    bool launched =
        result.kind == ToolResult::Kind::launch || (result.kind == ToolResult::Kind::result && event.isBackground);
    if (launched && !result.isError) {
        event.isBackground = true;
        return true;
    }
    event.end = result.end;
    event.isError = result.isError;
    return true;
}

std::vector<ToolEvent> events(std::string_view text, std::optional<std::string_view> sessionHint, bool onlyCommands,
                              std::vector<ToolResult>* results) {
    std::unordered_map<std::string, ToolEvent> open;
    std::vector<std::string> order;
    std::unordered_map<std::string, ToolResult> ended;    // the last result of each call
    std::unordered_map<std::string, ToolResult> notified; // the first notification of each call

    Line line;
    forEachLineContaining(text, "\"tool_"sv, [&](std::string_view raw, size_t bytesAfter) {
        bool isResultLine = contains(raw, toolResultNeedle);
        if (!isResultLine && !contains(raw, toolUseNeedle)) return;
        if (onlyCommands && !isResultLine && !contains(raw, bashNeedle)) return;
        line = Line{};
        if (!parseLine(raw, bytesAfter, true, line) || !line.time) return;
        const Instant time = *line.time;
        for (const Block& block : line.blocks) {
            if (block.type == Block::Type::toolUse) {
                if (!block.hasId || !block.hasName) continue;
                if (onlyCommands && block.name != "Bash") continue;
                ToolEvent event;
                event.id = std::string(block.id);
                event.sessionId = std::string(line.sessionId ? *line.sessionId : sessionHint.value_or(""));
                event.tool = std::string(block.name);
                auto summary =
                    ToolEvent::summarize(block.name, block.inputIsObject ? block.input : nlohmann::json::object());
                event.summary = std::move(summary.summary);
                event.filePath = std::move(summary.file);
                event.start = time;
                event.isBackground = block.isBackground;
                if (line.cwd) event.cwd = std::string(*line.cwd);
                event.source = ToolEvent::Source::history;
                auto [slot, inserted] = open.try_emplace(event.id);
                if (inserted) order.push_back(event.id);
                slot->second = std::move(event);
            } else if (block.type == Block::Type::toolResult) {
                if (!block.hasToolUseId) continue;
                ToolResult result{std::string(block.toolUseId), time, block.isError.value_or(false),
                                  line.asyncLaunch ? ToolResult::Kind::launch : ToolResult::Kind::result};
                if (results) results->push_back(result);
                ended.insert_or_assign(result.toolUseId, std::move(result));
            }
        }
    });

    for (ToolResult& notification : notifications(text)) {
        notified.try_emplace(notification.toolUseId, notification);
        if (results) results->push_back(std::move(notification));
    }

    std::vector<ToolEvent> out;
    out.reserve(order.size());
    for (const std::string& id : order) {
        ToolEvent& event = open.at(id);
        if (auto found = ended.find(id); found != ended.end()) complete(event, found->second);
        if (auto found = notified.find(id); found != notified.end()) complete(event, found->second);
        out.push_back(std::move(event));
    }
    return out;
}

std::optional<uint64_t> readLines(const std::string& path, uint64_t from, uint64_t to, size_t chunkBytes,
                                  const std::function<void(std::string_view)>& visit) {
    uint64_t position = from;
    bool readAny = false;
    while (position < to) {
        size_t want = static_cast<size_t>(std::min<uint64_t>(to - position, chunkBytes));
        auto chunk = Files::readRange(path, static_cast<int64_t>(position), want);
        if (!chunk) break;
        readAny = true;
        if (chunk->empty()) break;
        size_t lastFeed = chunk->rfind('\n');
        size_t consume;
        if (lastFeed != std::string::npos) consume = lastFeed + 1;
        else if (chunk->size() == chunkBytes) consume = chunk->size();
        else break; // an unfinished last line: read again next time
        visit(std::string_view(*chunk).substr(0, consume));
        position += consume;
    }
    if (!readAny && from < to) return std::nullopt;
    return position;
}

std::vector<std::string> projectFolders(const std::string& projectsDir) {
    std::vector<std::string> out;
    std::unordered_map<std::string, size_t> byRealPath; // real path to its place in `out`
    // Only a link needs resolving: a folder's own real path is the real projects folder's and
    // its name, which saves a look at every part of the path for each of hundreds of folders.
    const std::string realDir = Files::realPath(projectsDir).value_or(projectsDir);
    for (const std::string& entry : Files::list(projectsDir)) {
        std::string folder = projectsDir + "/" + entry;
        auto info = Files::linkInfo(folder);
        const bool link = !info || info->isSymlink;
        std::string real = link ? Files::realPath(folder).value_or(folder) : realDir + "/" + entry;
        auto [slot, inserted] = byRealPath.try_emplace(real, out.size());
        if (inserted) out.push_back(folder);
        else if (!link) out[slot->second] = folder; // the folder's own name over a link to it
    }
    return out;
}

std::optional<std::string> lastModel(std::string_view text) {
    constexpr std::string_view marker = R"("model":"claude-)";
    constexpr size_t valueOffset = 9; // past "model":"
    size_t at = text.rfind(marker);
    if (at == std::string_view::npos) return std::nullopt;
    size_t start = at + valueOffset;
    size_t end = text.find('"', start);
    if (end == std::string_view::npos) return std::nullopt;
    return std::string(text.substr(start, end - start));
}

uint64_t size(const std::string& path) {
    auto info = Files::info(path);
    return info && info->size > 0 ? static_cast<uint64_t>(info->size) : 0;
}

std::optional<std::string> tail(const std::string& path, size_t maxBytes) {
    auto info = Files::info(path);
    if (!info) return std::nullopt;
    const int64_t size = info->size > 0 ? info->size : 0;
    const int64_t start = size > static_cast<int64_t>(maxBytes) ? size - static_cast<int64_t>(maxBytes) : 0;
    auto bytes = Files::readRange(path, start, static_cast<size_t>(size - start));
    if (!bytes || bytes->empty()) return std::nullopt;
    std::string_view kept = *bytes;
    if (start > 0) {
        size_t feed = kept.find('\n');
        if (feed == std::string_view::npos) return std::nullopt;
        kept.remove_prefix(feed + 1);
    }
    // A line feed never occurs inside a UTF-8 sequence, so cutting before repairing gives the
    // same text as repairing first.
    if (simdjson::validate_utf8(kept.data(), kept.size())) {
        if (kept.size() != bytes->size()) bytes->erase(0, bytes->size() - kept.size());
        return bytes;
    }
    return Text::validUtf8(kept);
}

std::optional<Instant> iso(std::string_view text) {
    // Both forms share the date-time layout up to the seconds (19 characters).
    if (text.size() <= 19 || text[19] != '.') return std::nullopt;
    return Instant::fromIso8601(text);
}

std::optional<Instant> isoWhole(std::string_view text) {
    if (text.size() > 19 && text[19] == '.') return std::nullopt;
    return Instant::fromIso8601(text);
}

std::optional<Instant> date(std::string_view text) {
    if (auto instant = iso(text)) return instant;
    return isoWhole(text);
}

std::optional<Instant> date(const nlohmann::json& value) {
    if (!value.is_string()) return std::nullopt;
    return date(std::string_view(value.get_ref<const std::string&>()));
}

} // namespace Transcript
