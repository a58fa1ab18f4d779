#pragma once
// One line of the hook log: one hook event of a Claude Code session, as tarrow-hook
// records it (or as the reader rebuilds it from a dev-container recorder's raw line).

#include "Support/Instant.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct HookRecord {
    double t = 0;   // milliseconds since 1970, a whole number
    std::string e;  // hook event name ("PreToolUse", "PostToolUse", "SessionStart", ...)
    std::string s;  // session id
    std::optional<std::string> tool;
    std::optional<std::string> id;   // tool-use id
    std::optional<std::string> sum;  // one-line summary; present whenever `tool` is
    std::optional<std::string> cwd;
    std::optional<int32_t> pid;  // the Claude Code process that ran the hook
    bool err = false;            // a PostToolUse that failed or was interrupted
    bool bg = false;             // the tool input asked for background running
    std::optional<std::string> ctr;  // container name, for dev-container lines only

    Instant date() const { return Instant::fromMilliseconds(t); }

    // The record of a hook input, or none when it has no text "hook_event_name" or
    // "session_id", or names a background tool.
    static std::optional<HookRecord> from(const nlohmann::json& hookInput, Instant now, std::optional<int32_t> pid);

    // The log line: compact JSON in the stored form, keys in field order, "err" and "bg"
    // only when true; no line feed.
    std::string json() const;

    bool operator==(const HookRecord&) const = default;
};
