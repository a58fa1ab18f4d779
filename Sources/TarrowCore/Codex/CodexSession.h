#pragma once
// One Codex session, as the Codex reader keeps it per rollout file. Stored whole as JSON
// in the index store.

#include "Support/Instant.h"
#include "Support/StoredFields.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct CodexSession {
    std::string id;   // Codex's session id, from the rollout file name
    std::string path; // the rollout file
    uint64_t offset = 0;
    std::optional<std::string> cwd;
    std::optional<std::string> originator;
    bool isSubagent = false;
    std::optional<std::string> cliVersion;
    std::optional<std::string> model;
    std::optional<Instant> started;
    Instant lastActivity;
    std::optional<Instant> turnStarted;
    std::optional<Instant> turnEnded;
    bool recognised = false;

    // In the middle of a turn: the latest turn started after the latest turn ended (a
    // missing time counts as the most distant past).
    bool isWorking() const;
    // How the session was run, from its originator: "Codex app", "IDE", "Terminal (CLI)",
    // the originator itself when it names none of these, or "Codex" without one.
    std::string howRun() const;

    // The stored form.
    template <typename Field>
    static void fields(Field&& field) {
        using namespace StoredJson;
        field("id", &CodexSession::id, required);
        field("path", &CodexSession::path, required);
        field("offset", &CodexSession::offset, required);
        field("cwd", &CodexSession::cwd, optional);
        field("originator", &CodexSession::originator, optional);
        field("isSubagent", &CodexSession::isSubagent, required);
        field("cliVersion", &CodexSession::cliVersion, optional);
        field("model", &CodexSession::model, optional);
        field("started", &CodexSession::started, optional);
        field("lastActivity", &CodexSession::lastActivity, required);
        field("turnStarted", &CodexSession::turnStarted, optional);
        field("turnEnded", &CodexSession::turnEnded, optional);
        field("recognised", &CodexSession::recognised, required);
    }
    std::string json() const;
    // None when a required key is missing or of the wrong type.
    static std::optional<CodexSession> fromJson(const nlohmann::json& object);
    static std::optional<CodexSession> fromJsonText(std::string_view text);

    bool operator==(const CodexSession&) const = default;
};
