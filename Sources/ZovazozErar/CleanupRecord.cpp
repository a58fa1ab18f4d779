/*
 * Turns the record of a clean-up into JSON and back, so that what was moved to the Trash can be
 * found again. Writing puts out the optional parts only when they hold something, and reading
 * takes their absence as the default. Both JSON libraries' forms end in the same decoder: the
 * nlohmann form is written out as text and parsed again. The decoder is strict about the main
 * fields, where one bad value rejects the whole record, and lenient about path lists and the
 * details of a running clean-up.
 */
#include "ZovazozErar/CleanupRecord.h"

#include "Platform/Files.h"
#include "Support/Text.h"

#include <nlohmann/json.hpp>
#include <simdjson.h>

#include <cstdio>
#include <random>

namespace ZovazozErar {

namespace {

using Element = simdjson::dom::element;

// The element returned points into the parser's document, so it is valid until that parser parses
// again or is destroyed. A key whose value is null counts as present.
std::optional<Element> member(const Element& object, std::string_view key) {
    simdjson::dom::object fields;
    Element value;
    if (object.get_object().get(fields) != simdjson::SUCCESS || fields.at_key(key).get(value) != simdjson::SUCCESS)
        return std::nullopt;
    return value;
}

// Copies the characters out, as the view belongs to the parser's buffer. A missing key and a value
// of another type both give none.
std::optional<std::string> text(const Element& object, std::string_view key) {
    auto value = member(object, key);
    std::string_view out;
    if (!value || value->get_string().get(out) != simdjson::SUCCESS) return std::nullopt;
    return std::string(out);
}

// Takes whole numbers that fit 64 signed bits: 5 is read, while 5.0, "5" and a number above the
// largest int64_t give none.
std::optional<int64_t> integer(const Element& object, std::string_view key) {
    auto value = member(object, key);
    int64_t out = 0;
    if (!value || value->get_int64().get(out) != simdjson::SUCCESS) return std::nullopt;
    return out;
}

std::optional<bool> flag(const Element& object, std::string_view key) {
    auto value = member(object, key);
    bool out = false;
    if (!value || value->get_bool().get(out) != simdjson::SUCCESS) return std::nullopt;
    return out;
}

// The nlohmann form (a journal's line) read by the one decoder, through its text.
template <typename Decoded>
std::optional<Decoded> viaText(const nlohmann::json& object) {
    // Kept per thread so its buffers are reused without a lock. The next call on the thread
    // overwrites the document, so a decoded value must own its texts and keep no view or element.
    thread_local simdjson::dom::parser parser;
    Element element;
    // Invalid UTF-8 is replaced, as the default handling would throw an exception and simdjson
    // would refuse such text.
    const std::string text = object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (parser.parse(text).get(element) != simdjson::SUCCESS) return std::nullopt;
    return Decoded::fromParsed(element);
}

} // namespace

namespace {

// A path that is not valid UTF-8 cannot be a JSON string as it is: its key holds the text
// shown (each bad byte as U+FFFD) and the key with "Bytes" appended the exact bytes,
// percent-encoded, so that undo finds the very name. Records written before have no such key.
void writePath(StoredJson::Writer& out, const std::string& key, const std::string& path) {
    out.field(key, path);
    // The two differ only when a byte had to be replaced, so an ordinary path gets one key. A name
    // ending in the single byte FF gets a second key, "originalBytes" for "original", in which
    // that byte is percent-encoded.
    if (Text::validUtf8(path) != path) out.field(key + "Bytes", Files::percentEncoded(path));
}

// The shown text is required; the exact bytes alone are not enough. When the exact form is missing
// or cannot be decoded, the shown text is used as the path.
std::optional<std::string> readPath(const Element& object, const std::string& key) {
    auto shown = text(object, key);
    if (!shown) return std::nullopt;
    auto exact = text(object, key + "Bytes");
    auto decoded = exact ? Files::percentDecoded(*exact) : std::nullopt;
    return decoded ? *decoded : *shown;
}

// Paths as percent-encoded texts: any bytes, one JSON string each.
void writePaths(StoredJson::Writer& out, const std::string& key, const std::vector<std::string>& paths) {
    out.key(key).beginArray();
    for (const auto& path : paths) out.value(Files::percentEncoded(path));
    out.endArray();
}

// Lenient, unlike the titles and moved entries: a missing or mistyped list is empty, and an entry
// that cannot be decoded is skipped. The result can thus be shorter than the stored list.
std::vector<std::string> readPaths(const Element& object, std::string_view key) {
    std::vector<std::string> out;
    auto paths = member(object, key);
    simdjson::dom::array list;
    if (!paths || paths->get_array().get(list) != simdjson::SUCCESS) return out;
    for (Element path : list) {
        std::string_view encoded;
        if (path.get_string().get(encoded) != simdjson::SUCCESS) continue;
        if (auto decoded = Files::percentDecoded(std::string(encoded))) out.push_back(std::move(*decoded));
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
    return viaText<Moved>(object);
}

std::optional<CleanupRecord::Moved> CleanupRecord::Moved::fromParsed(const Element& object) {
    auto original = readPath(object, "original");
    auto inTrash = readPath(object, "inTrash");
    // Both ends are needed to put something back: where it lies now and where it came from. One
    // without the other makes the entry unreadable.
    if (!original || !inTrash) return std::nullopt;
    return Moved{std::move(*original), std::move(*inTrash)};
}

std::string CleanupRecord::newId() {
    // The generator is not made for use by several threads at once, so each thread seeds and keeps
    // its own.
    static thread_local std::mt19937_64 random{std::random_device{}()};
    uint64_t high = random(), low = random();
    // Clears four bits and sets them to 4, which makes the third group start with "4". The next
    // line sets the top two bits to 10, so the fourth group starts with 8, 9, A or B.
    high = (high & 0xFFFFFFFFFFFF0FFFULL) | 0x0000000000004000ULL; // version 4
    low = (low & 0x3FFFFFFFFFFFFFFFULL) | 0x8000000000000000ULL;   // RFC 4122 variant
    // 32 hexadecimal digits, 4 hyphens and the closing zero byte.
    char text[37];
    std::snprintf(text, sizeof text, "%08X-%04X-%04X-%04X-%012llX", static_cast<unsigned>(high >> 32),
                  static_cast<unsigned>((high >> 16) & 0xFFFF), static_cast<unsigned>(high & 0xFFFF),
                  static_cast<unsigned>(low >> 48), static_cast<unsigned long long>(low & 0xFFFFFFFFFFFFULL));
    return text;
}

// Key order is fixed by the order of these calls. A key added here needs its counterpart in the
// decoder, and one that older records lack must be optional there.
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
    // The plan and its parts are written just while the clean-up runs; once it has finished, the
    // record leaves them out.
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
    return viaText<CleanupRecord>(object);
}

// Required values are all fetched first and tested together, so nothing is built from a
// half-readable record. A date or an action name that cannot be interpreted counts as missing.
std::optional<CleanupRecord> CleanupRecord::fromParsed(const Element& object) {
    if (!object.is_object()) return std::nullopt;
    auto id = text(object, "id");
    auto dateText = text(object, "date");
    auto date = dateText ? Instant::fromIso8601(*dateText) : std::nullopt;
    auto actionText = text(object, "action");
    auto action = actionText ? StoredJson::enumNamed<RemovalAction>(*actionText) : std::nullopt;
    auto items = integer(object, "items");
    auto bytes = integer(object, "bytes");
    auto failed = integer(object, "failed");
    auto skipped = integer(object, "skipped");
    auto restored = flag(object, "restored");
    simdjson::dom::array titles, moved;
    auto titlesMember = member(object, "titles");
    auto movedMember = member(object, "moved");
    if (!id || !date || !action || !items || !bytes || !failed || !skipped || !restored || !titlesMember ||
        titlesMember->get_array().get(titles) != simdjson::SUCCESS || !movedMember ||
        movedMember->get_array().get(moved) != simdjson::SUCCESS)
        return std::nullopt;
    CleanupRecord record{.id = *id,
                         .date = *date,
                         .action = *action,
                         .items = *items,
                         .bytes = *bytes,
                         .failed = *failed,
                         .skipped = *skipped,
                         .restored = *restored};
    for (Element title : titles) {
        std::string_view value;
        if (title.get_string().get(value) != simdjson::SUCCESS) return std::nullopt;
        record.titles.emplace_back(value);
    }
    record.moved.reserve(moved.size());
    for (Element entry : moved) {
        auto decoded = Moved::fromParsed(entry);
        // One unreadable entry rejects the record instead of being dropped, so a record that is
        // accepted lists everything it stored as moved.
        if (!decoded) return std::nullopt;
        record.moved.push_back(std::move(*decoded));
    }
    auto codex = member(object, "codexItems");
    // Three cases: absent or null means no number was recorded, a whole number is kept, and
    // anything else, such as "3" in quotes, rejects the record.
    if (codex && !codex->is_null()) {
        record.codexItems = integer(object, "codexItems");
        if (!record.codexItems) return std::nullopt;
    }
    // Read before the test for a running clean-up, since finished records carry them too.
    record.roots = readPaths(object, "roots");
    record.running = flag(object, "running").value_or(false);
    // Without a true "running" flag, the plan and parts stay empty even if the object has those
    // keys.
    if (!record.running) return record;
    record.planned = readPaths(object, "planned");
    simdjson::dom::array parts;
    if (auto partsMember = member(object, "parts");
        partsMember && partsMember->get_array().get(parts) == simdjson::SUCCESS) {
        for (Element part : parts) {
            auto title = text(part, "title");
            // A part without a title is dropped and the rest are kept; missing paths become an
            // empty list and a missing flag becomes false.
            if (!title) continue;
            record.parts.push_back({*title, readPaths(part, "paths"), flag(part, "codex").value_or(false)});
        }
    }
    return record;
}

} // namespace ZovazozErar
