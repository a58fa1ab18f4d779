#pragma once
// One clean-up as the history keeps it: what was removed, how, and where the Trash put each
// item so the clean-up can be undone.

#include "ZovazozErar/ScanModel.h"

#include "Support/Instant.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <vector>

namespace simdjson::dom {
class element;
}

namespace ZovazozErar {

struct CleanupRecord {
    struct Moved {
        std::string original; // the path as planned
        std::string inTrash;  // where the Trash put it

        void write(StoredJson::Writer& out) const;
        // None when "original" or "inTrash" is missing or not a string.
        static std::optional<Moved> fromJson(const nlohmann::json& object);
        static std::optional<Moved> fromParsed(const simdjson::dom::element& object);
        bool operator==(const Moved&) const = default;
    };

    std::string id; // a random UUID, in its standard text form
    Instant date;
    RemovalAction action = RemovalAction::trash;
    int64_t items = 0;
    int64_t bytes = 0;
    int64_t failed = 0;
    int64_t skipped = 0;
    std::vector<std::string> titles;
    std::vector<Moved> moved;
    bool restored = false;
    std::optional<int64_t> codexItems;
    // The folders the clean-up was confined to, so undo can put entries back there without
    // a scan, and after their project is forgotten. Records written before have none.
    std::vector<std::string> roots;
    // While a clean-up is being carried out its record is already kept, marked running, with
    // the paths it will remove; a record still running once nobody carries it out any more was
    // cut short. Written only while running, so finished records read as they always did.
    bool running = false;
    std::vector<std::string> planned;
    // Each planned item or file with its paths, so a record cut short can count what went.
    struct Part {
        std::string title;
        std::vector<std::string> paths;
        bool codex = false;
        bool operator==(const Part&) const = default;
    };
    std::vector<Part> parts;

    // Nothing went, failed or was held back: no clean-up to show (an earlier version kept such
    // a record of a clean-up cut short before its first item).
    bool didNothing() const { return items == 0 && failed == 0 && skipped == 0 && moved.empty(); }

    // A new random (version 4) UUID text for `id`.
    static std::string newId();

    // The JSON object, keys in field order, "date" as ISO 8601 text, "codexItems" only when
    // present, "roots" only when known, "running", "planned" and "parts" (each path
    // percent-encoded) only while running.
    std::string json() const;
    // Unknown keys are ignored; every key but "codexItems" is required. `fromParsed` decodes
    // the same from simdjson's element, which is how a long history is read.
    static std::optional<CleanupRecord> fromJson(const nlohmann::json& object);
    static std::optional<CleanupRecord> fromParsed(const simdjson::dom::element& object);
    bool operator==(const CleanupRecord&) const = default;
};

} // namespace ZovazozErar
