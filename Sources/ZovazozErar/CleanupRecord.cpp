#include "ZovazozErar/CleanupRecord.h"

#include "Platform/Files.h"
#include "Support/JsonFields.h"
#include "Support/Text.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <random>

namespace ZovazozErar {

namespace {

std::optional<int64_t> integer(const nlohmann::json& object, const char* key) {
    auto value = JsonFields::member(object, key);
    if (!value || !value->is_number_integer()) return std::nullopt;
    return value->get<int64_t>();
}

} // namespace

namespace {

// A path that is not valid UTF-8 cannot be a JSON string as it is: its key holds the text
// shown (each bad byte as U+FFFD) and the key with "Bytes" appended the exact bytes,
// percent-encoded, so that undo finds the very name. Records written before have no such key.
void writePath(StoredJson::Writer& out, const std::string& key, const std::string& path) {
    out.field(key, path);
    if (Text::validUtf8(path) != path) out.field(key + "Bytes", Files::percentEncoded(path));
}

std::optional<std::string> readPath(const nlohmann::json& object, const std::string& key) {
    auto shown = JsonFields::text(object, key.c_str());
    if (!shown) return std::nullopt;
    auto exact = JsonFields::text(object, (key + "Bytes").c_str());
    auto decoded = exact ? Files::percentDecoded(*exact) : std::nullopt;
    return decoded ? *decoded : *shown;
}

// Paths as percent-encoded texts: any bytes, one JSON string each.
void writePaths(StoredJson::Writer& out, const std::string& key, const std::vector<std::string>& paths) {
    out.key(key).beginArray();
    for (const auto& path : paths) out.value(Files::percentEncoded(path));
    out.endArray();
}

std::vector<std::string> readPaths(const nlohmann::json& object, const char* key) {
    std::vector<std::string> out;
    auto paths = JsonFields::member(object, key);
    if (!paths || !paths->is_array()) return out;
    for (const auto& path : *paths) {
        auto decoded = path.is_string() ? Files::percentDecoded(path.get<std::string>()) : std::nullopt;
        if (decoded) out.push_back(std::move(*decoded));
    }
    return out;
}

} // namespace

void CleanupRecord::Moved::write(StoredJson::Writer& out) const {
    out.beginObject();
    writePath(out, "original", original);
    writePath(out, "inTrash", inTrash);
    out.endObject();
}

std::optional<CleanupRecord::Moved> CleanupRecord::Moved::fromJson(const nlohmann::json& object) {
    auto original = readPath(object, "original");
    auto inTrash = readPath(object, "inTrash");
    if (!original || !inTrash) return std::nullopt;
    return Moved{*original, *inTrash};
}

std::string CleanupRecord::newId() {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    uint64_t high = random(), low = random();
    high = (high & 0xFFFFFFFFFFFF0FFFULL) | 0x0000000000004000ULL; // version 4
    low = (low & 0x3FFFFFFFFFFFFFFFULL) | 0x8000000000000000ULL;   // RFC 4122 variant
    char text[37];
    std::snprintf(text, sizeof text, "%08X-%04X-%04X-%04X-%012llX", static_cast<unsigned>(high >> 32),
                  static_cast<unsigned>((high >> 16) & 0xFFFF), static_cast<unsigned>(high & 0xFFFF),
                  static_cast<unsigned>(low >> 48), static_cast<unsigned long long>(low & 0xFFFFFFFFFFFFULL));
    return text;
}

std::string CleanupRecord::json() const {
    StoredJson::Writer out;
    out.beginObject().field("id", id).field("date", date.iso8601()).field("action", StoredJson::nameOf(action));
    out.field("items", static_cast<long long>(items)).field("bytes", static_cast<long long>(bytes));
    out.field("failed", static_cast<long long>(failed)).field("skipped", static_cast<long long>(skipped));
    out.key("titles").beginArray();
    for (const auto& title : titles) out.value(title);
    out.endArray().key("moved").beginArray();
    for (const auto& entry : moved) entry.write(out);
    out.endArray().field("restored", restored);
    if (codexItems) out.field("codexItems", static_cast<long long>(*codexItems));
    if (!roots.empty()) writePaths(out, "roots", roots);
    if (running) {
        out.field("running", true);
        writePaths(out, "planned", planned);
        out.key("parts").beginArray();
        for (const auto& part : parts) {
            out.beginObject().field("title", part.title);
            writePaths(out, "paths", part.paths);
            out.field("codex", part.codex).endObject();
        }
        out.endArray();
    }
    out.endObject();
    return out.take();
}

std::optional<CleanupRecord> CleanupRecord::fromJson(const nlohmann::json& object) {
    if (!object.is_object()) return std::nullopt;
    auto id = JsonFields::text(object, "id");
    auto dateText = JsonFields::text(object, "date");
    auto date = dateText ? Instant::fromIso8601(*dateText) : std::nullopt;
    auto actionText = JsonFields::text(object, "action");
    auto action = actionText ? StoredJson::enumNamed<RemovalAction>(*actionText) : std::nullopt;
    auto items = integer(object, "items");
    auto bytes = integer(object, "bytes");
    auto failed = integer(object, "failed");
    auto skipped = integer(object, "skipped");
    auto restored = JsonFields::flag(object, "restored");
    auto titles = JsonFields::member(object, "titles");
    auto moved = JsonFields::member(object, "moved");
    if (!id || !date || !action || !items || !bytes || !failed || !skipped || !restored || !titles ||
        !titles->is_array() || !moved || !moved->is_array())
        return std::nullopt;
    CleanupRecord record{.id = *id,
                         .date = *date,
                         .action = *action,
                         .items = *items,
                         .bytes = *bytes,
                         .failed = *failed,
                         .skipped = *skipped,
                         .restored = *restored};
    for (const auto& title : *titles) {
        if (!title.is_string()) return std::nullopt;
        record.titles.push_back(title.get<std::string>());
    }
    for (const auto& entry : *moved) {
        auto decoded = Moved::fromJson(entry);
        if (!decoded) return std::nullopt;
        record.moved.push_back(std::move(*decoded));
    }
    auto codex = JsonFields::member(object, "codexItems");
    if (codex && !codex->is_null()) {
        record.codexItems = integer(object, "codexItems");
        if (!record.codexItems) return std::nullopt;
    }
    record.roots = readPaths(object, "roots");
    record.running = JsonFields::flag(object, "running").value_or(false);
    if (!record.running) return record;
    record.planned = readPaths(object, "planned");
    if (auto parts = JsonFields::member(object, "parts"); parts && parts->is_array()) {
        for (const auto& part : *parts) {
            auto title = JsonFields::text(part, "title");
            if (!title) continue;
            record.parts.push_back({*title, readPaths(part, "paths"), JsonFields::flag(part, "codex").value_or(false)});
        }
    }
    return record;
}

} // namespace ZovazozErar
