#include "Storage/CleanupHistory.h"

#include "Platform/Files.h"
#include "Support/JsonNesting.h"

#include <nlohmann/json.hpp>

namespace CleanupHistory {

namespace {

// 100 records that each name thousands of trashed paths stay well below this.
constexpr size_t fileLimit = 256 * 1024 * 1024;

// The one date form the file holds: "2026-12-14T15:04:05Z".
bool isWholeSecondUtc(const nlohmann::json& record) {
    auto date = record.find("date");
    if (date == record.end() || !date->is_string()) return false;
    const auto& text = date->get_ref<const std::string&>();
    return text.size() == 20 && text.back() == 'Z';
}

} // namespace

std::string file(const std::string& supportDir) { return supportDir + "/cleanup-history.json"; }

std::vector<ZovazozErar::CleanupRecord> load(const std::string& path) {
    auto text = Files::read(path, fileLimit);
    if (!text || JsonNesting::deeperThan(*text)) return {};
    auto parsed = nlohmann::json::parse(*text, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_array()) return {};
    std::vector<ZovazozErar::CleanupRecord> records;
    records.reserve(parsed.size());
    for (const auto& object : parsed) {
        auto record = ZovazozErar::CleanupRecord::fromJson(object);
        if (!record || !isWholeSecondUtc(object)) return {};
        records.push_back(std::move(*record));
    }
    return records;
}

bool save(const std::string& path, const std::vector<ZovazozErar::CleanupRecord>& records) {
    std::string text = "[";
    for (size_t i = 0; i < records.size(); ++i) {
        if (i) text += ',';
        text += records[i].json();
    }
    text += ']';
    // The folder is made at the first clean-up, not when the history is looked for.
    if (!Files::makeDirectories(Files::parent(path))) return false;
    return !Files::writeAtomically(path, text);
}

} // namespace CleanupHistory
