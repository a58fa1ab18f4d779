#include "Model/Settings.h"

#include "Platform/Files.h"
#include "Setup/AppPreferences.h"
#include "Support/JsonNesting.h"

#include <cctype>
#include <cmath>

std::string Settings::standardFile(const std::string& home) { return AppPreferences::standardFile(home); }

Settings::Settings(std::string file, Saving saving) : file_(std::move(file)), saving_(saving) {
    auto text = Files::read(file_, Files::documentLimit);
    if (!text || JsonNesting::deeperThan(*text)) return;
    auto parsed = nlohmann::json::parse(*text, nullptr, false);
    if (!parsed.is_discarded() && parsed.is_object()) values_ = std::move(parsed);
}

bool Settings::has(std::string_view key) const {
    std::lock_guard guard(lock_);
    return values_.contains(key);
}

std::optional<nlohmann::json> Settings::value(std::string_view key) const {
    std::lock_guard guard(lock_);
    auto found = values_.find(key);
    if (found == values_.end()) return std::nullopt;
    return *found;
}

std::optional<bool> Settings::boolean(std::string_view key) const {
    auto stored = value(key);
    if (!stored || !stored->is_boolean()) return std::nullopt;
    return stored->get<bool>();
}

std::optional<double> Settings::number(std::string_view key) const {
    auto stored = value(key);
    if (!stored || !stored->is_number()) return std::nullopt;
    return stored->get<double>();
}

std::optional<int64_t> Settings::integer(std::string_view key) const {
    auto stored = value(key);
    if (!stored) return std::nullopt;
    if (stored->is_number_integer()) return stored->get<int64_t>();
    if (stored->is_number_unsigned()) {
        auto whole = stored->get<uint64_t>();
        if (whole > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
        return static_cast<int64_t>(whole);
    }
    if (stored->is_number_float()) {
        double number = stored->get<double>();
        // 2^63 itself is out of range; everything below it converts exactly when whole.
        if (!std::isfinite(number) || std::trunc(number) != number || std::fabs(number) >= 9.2233720368547758e18)
            return std::nullopt;
        return static_cast<int64_t>(number);
    }
    return std::nullopt;
}

std::optional<std::string> Settings::text(std::string_view key) const {
    auto stored = value(key);
    if (!stored || !stored->is_string()) return std::nullopt;
    return stored->get<std::string>();
}

std::optional<std::vector<std::string>> Settings::texts(std::string_view key) const {
    auto stored = value(key);
    if (!stored || !stored->is_array()) return std::nullopt;
    std::vector<std::string> out;
    for (const auto& element : *stored)
        if (element.is_string()) out.push_back(element.get<std::string>());
    return out;
}

namespace {

bool textMeansYes(std::string_view text) {
    size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    while (at < text.size() && text[at] == '0') ++at;
    if (at == text.size()) return false;
    char first = text[at];
    return first == 'Y' || first == 'y' || first == 'T' || first == 't' || (first >= '1' && first <= '9');
}

} // namespace

bool Settings::flag(std::string_view key) const {
    auto stored = value(key);
    if (!stored) return false;
    if (stored->is_boolean()) return stored->get<bool>();
    if (stored->is_number()) return stored->get<double>() != 0;
    if (stored->is_string()) return textMeansYes(stored->get_ref<const std::string&>());
    return false;
}

bool Settings::set(std::string_view key, nlohmann::json value) {
    std::lock_guard guard(lock_);
    values_[std::string(key)] = std::move(value);
    return saveLocked();
}

bool Settings::remove(std::string_view key) {
    std::lock_guard guard(lock_);
    values_.erase(std::string(key));
    return saveLocked();
}

bool Settings::clear() {
    std::lock_guard guard(lock_);
    values_ = nlohmann::json::object();
    held_ = false;
    if (saving_ == Saving::thisRunOnly) return true;
    return AppPreferences::erase(file_);
}

bool Settings::clearForGood() {
    std::lock_guard guard(lock_);
    values_ = nlohmann::json::object();
    held_ = false;
    if (saving_ == Saving::thisRunOnly) return true;
    saving_ = Saving::thisRunOnly;
    return AppPreferences::erase(file_);
}

void Settings::holdWrites() {
    std::lock_guard guard(lock_);
    held_ = true;
}

bool Settings::saveLocked() {
    if (saving_ == Saving::thisRunOnly || held_) return true;
    if (!Files::makeDirectories(Files::parent(file_))) return false;
    return !Files::writeAtomically(file_, values_.dump(2) + "\n", 0600);
}
