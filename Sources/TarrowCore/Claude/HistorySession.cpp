/*
 * Fills a session's fields from the raw lines of its transcript and converts the session to and
 * from its stored JSON. The scan searches each line for byte markers and parses only where a
 * marker promises a needed value, building on what earlier calls found, so a transcript can be fed
 * in piece by piece. It leaves the offset and the last activity to its caller.
 */
#include "Claude/HistorySession.h"

#include "Support/PathNames.h"
#include "Support/StoredJson.h"

#include <simdjson.h>

namespace {

constexpr std::string_view customTitleMarker = R"("type":"custom-title")";
constexpr std::string_view aiTitleMarker = R"("type":"ai-title")";
constexpr std::string_view lastPromptMarker = R"("type":"last-prompt")";
constexpr std::string_view assistantMarker = R"("type":"assistant")";
// Includes the quote that opens the value, so a line whose "cwd" is null does not match.
constexpr std::string_view cwdMarker = R"("cwd":")";

bool contains(std::string_view line, std::string_view marker) { return line.find(marker) != std::string_view::npos; }

// One line parsed as a JSON object with a fully validating parser; none when it is not one.
std::optional<simdjson::dom::object> parseObject(simdjson::dom::parser& parser, std::string_view line) {
    simdjson::dom::object object;
    // The last argument lets the parser copy the line into a padded buffer, as a slice of a larger
    // text guarantees no padding. The object is valid only until this parser's next parse.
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
    return cwd ? std::string(PathNames::baseName(*cwd)) : std::string();
}

bool HistorySession::isAutomated() const { return entrypoint && entrypoint->starts_with("sdk"); }

size_t HistorySession::scan(std::string_view bytes) {
    thread_local simdjson::dom::parser parser;
    // Counts parses, failed ones too: a title line that also serves for the folder below adds 2.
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
            // Only remembered here; a later assistant line replaces it, and the survivor is parsed
            // once after the loop.
            lastAssistant = line;
        }

        // Separate from the chain above, since a line of any kind may carry the folder. The first
        // value found stays, whereas for titles the last one wins.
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
        // When the last assistant line has no model or a synthetic one, the earlier model is kept;
        // previous lines of the buffer are not tried.
        if (auto object = parseObject(parser, lastAssistant);
            object && (*object)["message"]["model"].get_string().get(name) == simdjson::SUCCESS &&
            name != "<synthetic>")
            model = std::string(name);
    }
    return parsed;
}

std::string HistorySession::json() const { return StoredJson::encode(*this); }

std::optional<HistorySession> HistorySession::fromJson(const nlohmann::json& object) {
    return StoredJson::decode<HistorySession>(object);
}

std::optional<HistorySession> HistorySession::fromJsonText(std::string_view text) {
    return StoredJson::decodeText<HistorySession>(text);
}
