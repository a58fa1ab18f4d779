#pragma once
// One line of the hook log: one hook event of a Claude Code session, as tarrow-hook
// records it (or as the reader rebuilds it from a dev-container recorder's raw line).

#include "Support/Instant.h"
#include "Support/StoredFields.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct HookRecord {
    double milliseconds = 0; // since 1970, a whole number
    std::string event;       // hook event name ("PreToolUse", "PostToolUse", "SessionStart", ...)
    std::string sessionId;
    std::optional<std::string> tool;
    std::optional<std::string> toolUseId;
    std::optional<std::string> summary; // one line; present whenever `tool` is
    std::optional<std::string> cwd;
    std::optional<int32_t> pid;           // the Claude Code process that ran the hook
    bool isError = false;                 // a PostToolUse that failed or was interrupted
    bool isBackground = false;            // the tool input asked for background running
    std::optional<std::string> container; // for dev-container lines only

    // The log line's keys, short because every hook event writes one line.
    template <typename Field>
    static void fields(Field&& field) {
        using namespace StoredJson;
        field("t", &HookRecord::milliseconds, required);
        field("e", &HookRecord::event, required);
        field("s", &HookRecord::sessionId, required);
        field("tool", &HookRecord::tool, optional);
        field("id", &HookRecord::toolUseId, optional);
        field("sum", &HookRecord::summary, optional);
        field("cwd", &HookRecord::cwd, optional);
        field("pid", &HookRecord::pid, optional);
        field("err", &HookRecord::isError, whenTrue);
        field("bg", &HookRecord::isBackground, whenTrue);
        field("ctr", &HookRecord::container, optional);
    }

    Instant date() const { return Instant::fromMilliseconds(milliseconds); }

    // The record of a hook input, or none when it has no text "hook_event_name" or
    // "session_id", or names a background tool.
    static std::optional<HookRecord> from(const nlohmann::json& hookInput, Instant now, std::optional<int32_t> pid);

    // The log line in the stored form; no line feed.
    std::string json() const;

    bool operator==(const HookRecord&) const = default;
};
