/*
 * Derives from a session record whether a turn is running and how the session was run, and passes
 * the record to and from JSON through the header's field list.
 */
#include "Codex/CodexSession.h"

#include "Support/StoredJson.h"
#include "Support/Text.h"

#include <array>
#include <utility>

// With equal times the turn counts as ended; a start without an end counts as working.
bool CodexSession::isWorking() const { return turnStarted && (!turnEnded || *turnStarted > *turnEnded); }

std::string CodexSession::howRun() const {
    // Plain substring tests in this order: "ide" also matches inside longer words, and the
    // first word found decides.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> labels = {{
        {"desktop", "Codex app"},
        {"vscode", "IDE"},
        {"ide", "IDE"},
        {"cli", "Terminal (CLI)"},
        {"exec", "Terminal (CLI)"},
    }};
    // Only the search uses lower case: "Codex_Exec" gives "Terminal (CLI)", while an originator
    // without these words comes back in its own spelling.
    const std::string lower = Text::asciiLower(originator.value_or(""));
    for (const auto& [word, label] : labels)
        if (lower.find(word) != std::string::npos) return std::string(label);
    return originator.value_or("Codex");
}

std::string CodexSession::json() const { return StoredJson::encode(*this); }

std::optional<CodexSession> CodexSession::fromJson(const nlohmann::json& object) {
    return StoredJson::decode<CodexSession>(object);
}

std::optional<CodexSession> CodexSession::fromJsonText(std::string_view text) {
    return StoredJson::decodeText<CodexSession>(text);
}
