/*
 * Turns the JSON a hook receives into one log record. from() first settles whether the input
 * deserves a record, then copies its fields and lets ToolEvent write the summary. A member of the
 * wrong type counts as missing, which costs the whole record only for the event name and the
 * session id.
 */
#include "Hooks/HookRecord.h"
#include "Hooks/BackgroundTools.h"

#include "Support/StoredJson.h"
#include "Hooks/ToolEvent.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace {

using json = nlohmann::json;

// The pointer leads into `object`, so it is good only while that object lives unchanged.
const std::string* textMember(const json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return nullptr;
    return &found->get_ref<const std::string&>();
}

bool isTrue(const json& object, const char* key) {
    auto found = object.find(key);
    return found != object.end() && found->is_boolean() && found->get<bool>();
}

} // namespace

std::optional<HookRecord> HookRecord::from(const nlohmann::json& hookInput, Instant now, std::optional<int32_t> pid) {
    if (!hookInput.is_object()) return std::nullopt;
    const std::string* event = textMember(hookInput, "hook_event_name");
    const std::string* session = textMember(hookInput, "session_id");
    if (!event || !session) return std::nullopt;
    const std::string* toolName = textMember(hookInput, "tool_name");
    if (toolName && BackgroundTools::isBackground(*toolName)) return std::nullopt;

    HookRecord record;
    // The log keeps whole milliseconds: 1500.5 becomes 1501.
    record.milliseconds = std::round(now.milliseconds()); // halves away from zero
    record.event = *event;
    record.sessionId = *session;
    if (const std::string* cwd = textMember(hookInput, "cwd")) record.cwd = *cwd;
    record.pid = pid;
    if (toolName) {
        record.tool = *toolName;
        if (const std::string* id = textMember(hookInput, "tool_use_id")) record.toolUseId = *id;
        // Static because `toolInput` is a reference that may be bound to it. A tool call without
        // an input object still gets a summary, made from this empty one.
        static const nlohmann::json emptyInput = nlohmann::json::object();
        auto input = hookInput.find("tool_input");
        const nlohmann::json& toolInput = input != hookInput.end() && input->is_object() ? *input : emptyInput;
        record.summary = ToolEvent::summarize(*toolName, toolInput).summary;
        record.isBackground = isTrue(toolInput, "run_in_background");
        // For other events isError stays false, whatever their input carries.
        if (record.event == "PostToolUse") {
            auto response = hookInput.find("tool_response");
            if (response != hookInput.end() && response->is_object())
                record.isError = isTrue(*response, "is_error") || isTrue(*response, "interrupted");
        }
    }
    return record;
}

std::string HookRecord::json() const { return StoredJson::encode(*this); }
