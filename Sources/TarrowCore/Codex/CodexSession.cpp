#include "Codex/CodexSession.h"

#include "Support/JsonFields.h"
#include "Support/StoredJson.h"

#include <algorithm>
#include <array>
#include <utility>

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
    std::string lower = originator.value_or("");
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    for (const auto& [word, label] : labels)
        if (lower.find(word) != std::string::npos) return std::string(label);
    return originator.value_or("Codex");
}

std::string CodexSession::json() const {
    StoredJson::Writer w;
    w.beginObject()
        .field("id", id)
        .field("path", path)
        .field("offset", static_cast<long long>(offset))
        .optionalField("cwd", cwd)
        .optionalField("originator", originator)
        .field("isSubagent", isSubagent)
        .optionalField("cliVersion", cliVersion)
        .optionalField("model", model)
        .optionalField("started", started)
        .field("lastActivity", lastActivity)
        .optionalField("turnStarted", turnStarted)
        .optionalField("turnEnded", turnEnded)
        .field("recognised", recognised)
        .endObject();
    return w.take();
}

std::optional<CodexSession> CodexSession::fromJson(const nlohmann::json& object) {
    using namespace JsonFields;
    if (!object.is_object()) return std::nullopt;
    auto id = text(object, "id");
    auto path = text(object, "path");
    auto offsetValue = count(object, "offset");
    auto subagent = flag(object, "isSubagent");
    auto last = instant(object, "lastActivity");
    auto understood = flag(object, "recognised");
    if (!id || !path || !offsetValue || !subagent || !last || !understood) return std::nullopt;

    bool wrongType = false;
    CodexSession session;
    session.id = *id;
    session.path = *path;
    session.offset = *offsetValue;
    session.cwd = optionalText(object, "cwd", wrongType);
    session.originator = optionalText(object, "originator", wrongType);
    session.isSubagent = *subagent;
    session.cliVersion = optionalText(object, "cliVersion", wrongType);
    session.model = optionalText(object, "model", wrongType);
    session.started = optionalInstant(object, "started", wrongType);
    session.lastActivity = *last;
    session.turnStarted = optionalInstant(object, "turnStarted", wrongType);
    session.turnEnded = optionalInstant(object, "turnEnded", wrongType);
    session.recognised = *understood;
    if (wrongType) return std::nullopt;
    return session;
}

std::optional<CodexSession> CodexSession::fromJsonText(std::string_view text) {
    return JsonFields::decodeText<CodexSession>(text);
}
