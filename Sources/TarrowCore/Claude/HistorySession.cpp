#include "Claude/HistorySession.h"

#include "Support/ClaudePaths.h"
#include "Support/JsonFields.h"
#include "Support/StoredJson.h"

#include <simdjson.h>

namespace {

constexpr std::string_view customTitleMarker = R"("type":"custom-title")";
constexpr std::string_view aiTitleMarker = R"("type":"ai-title")";
constexpr std::string_view lastPromptMarker = R"("type":"last-prompt")";
constexpr std::string_view assistantMarker = R"("type":"assistant")";
constexpr std::string_view cwdMarker = R"("cwd":")";

bool contains(std::string_view line, std::string_view marker) { return line.find(marker) != std::string_view::npos; }

// One line parsed as a JSON object with a fully validating parser; none when it is not one.
std::optional<simdjson::dom::object> parseObject(simdjson::dom::parser& parser, std::string_view line) {
    simdjson::dom::object object;
    if (parser.parse(line.data(), line.size(), true).get_object().get(object) != simdjson::SUCCESS) return std::nullopt;
    return object;
}

std::optional<std::string> textMember(const simdjson::dom::object& object, std::string_view key) {
    std::string_view value;
    if (object[key].get_string().get(value) != simdjson::SUCCESS) return std::nullopt;
    return std::string(value);
}

} // namespace

std::string HistorySession::title() const {
    if (customTitle) return *customTitle;
    if (aiTitle) return *aiTitle;
    return cwd ? Folder::name(*cwd) : std::string();
}

bool HistorySession::isAutomated() const { return entrypoint && entrypoint->starts_with("sdk"); }

size_t HistorySession::scan(std::string_view bytes) {
    thread_local simdjson::dom::parser parser;
    size_t parsed = 0;
    std::string_view lastAssistant;
    while (!bytes.empty()) {
        size_t end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
        if (line.size() < 3) continue;

        if (contains(line, customTitleMarker)) {
            ++parsed;
            if (auto object = parseObject(parser, line))
                if (auto title = textMember(*object, "customTitle"); title && !title->empty()) customTitle = title;
        } else if (contains(line, aiTitleMarker)) {
            ++parsed;
            if (auto object = parseObject(parser, line))
                if (auto title = textMember(*object, "aiTitle"); title && !title->empty()) aiTitle = title;
        } else if (contains(line, lastPromptMarker)) {
            hasPrompt = true;
        } else if (contains(line, assistantMarker)) {
            lastAssistant = line;
        }

        if ((!cwd || !entrypoint) && contains(line, cwdMarker)) {
            ++parsed;
            if (auto object = parseObject(parser, line)) {
                if (!cwd) cwd = textMember(*object, "cwd");
                if (!entrypoint) entrypoint = textMember(*object, "entrypoint");
            }
        }
    }
    if (!lastAssistant.empty()) {
        ++parsed;
        std::string_view name;
        if (auto object = parseObject(parser, lastAssistant);
            object && (*object)["message"]["model"].get_string().get(name) == simdjson::SUCCESS &&
            name != "<synthetic>")
            model = std::string(name);
    }
    return parsed;
}

std::string HistorySession::json() const {
    StoredJson::Writer w;
    w.beginObject()
        .field("id", id)
        .field("path", path)
        .field("offset", static_cast<long long>(offset))
        .optionalField("cwd", cwd)
        .optionalField("entrypoint", entrypoint)
        .optionalField("customTitle", customTitle)
        .optionalField("aiTitle", aiTitle)
        .field("hasPrompt", hasPrompt)
        .optionalField("model", model)
        .field("lastActivity", lastActivity)
        .endObject();
    return w.take();
}

std::optional<HistorySession> HistorySession::fromJson(const nlohmann::json& object) {
    using namespace JsonFields;
    auto id = text(object, "id");
    auto path = text(object, "path");
    auto offsetValue = count(object, "offset");
    auto prompted = flag(object, "hasPrompt");
    auto last = instant(object, "lastActivity");
    if (!id || !path || !offsetValue || !prompted || !last) return std::nullopt;
    bool wrongType = false;
    HistorySession session;
    session.id = *id;
    session.path = *path;
    session.offset = *offsetValue;
    session.cwd = optionalText(object, "cwd", wrongType);
    session.entrypoint = optionalText(object, "entrypoint", wrongType);
    session.customTitle = optionalText(object, "customTitle", wrongType);
    session.aiTitle = optionalText(object, "aiTitle", wrongType);
    session.hasPrompt = *prompted;
    session.model = optionalText(object, "model", wrongType);
    session.lastActivity = *last;
    if (wrongType) return std::nullopt;
    return session;
}

std::optional<HistorySession> HistorySession::fromJsonText(std::string_view text) {
    return JsonFields::decodeText<HistorySession>(text);
}
