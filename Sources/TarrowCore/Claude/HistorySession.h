#pragma once
// One past Claude Code session, as the session history indexes it from its transcript:
// where it ran, how it was started, its titles, whether it was ever prompted, its last
// model and when it was last active. Stored whole as JSON in the index store.

#include "Support/Instant.h"
#include "Support/StoredFields.h"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct HistorySession {
    std::string id;      // the transcript's file name without ".jsonl"
    std::string path;    // the transcript
    uint64_t offset = 0; // bytes already read
    std::optional<std::string> cwd;
    std::optional<std::string> entrypoint;
    std::optional<std::string> customTitle; // the last non-empty title the user gave
    std::optional<std::string> aiTitle;     // the last non-empty generated title
    bool hasPrompt = false;
    std::optional<std::string> model; // of the last assistant line read
    Instant lastActivity;             // the transcript's modification time when last read

    // The custom title, else the generated one, else the folder name of `cwd` ("" without).
    std::string title() const;
    // Started by an SDK ("sdk-cli", "sdk-ts", ...), not by a person.
    bool isAutomated() const;

    // Updates the fields from whole transcript lines (a last piece without a line feed
    // counts as a line). Lines are picked by raw byte search; only those that carry a
    // marker are parsed, and only the last assistant line of the buffer. Returns how many
    // lines were parsed as JSON.
    size_t scan(std::string_view bytes);

    // The stored form.
    template <typename Field>
    static void fields(Field&& field) {
        using namespace StoredJson;
        field("id", &HistorySession::id, required);
        field("path", &HistorySession::path, required);
        field("offset", &HistorySession::offset, required);
        field("cwd", &HistorySession::cwd, optional);
        field("entrypoint", &HistorySession::entrypoint, optional);
        field("customTitle", &HistorySession::customTitle, optional);
        field("aiTitle", &HistorySession::aiTitle, optional);
        field("hasPrompt", &HistorySession::hasPrompt, required);
        field("model", &HistorySession::model, optional);
        field("lastActivity", &HistorySession::lastActivity, required);
    }
    std::string json() const;
    static std::optional<HistorySession> fromJson(const nlohmann::json& object);
    static std::optional<HistorySession> fromJsonText(std::string_view text);

    bool operator==(const HistorySession&) const = default;
};
