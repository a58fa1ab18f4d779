/*
 * Keeps the settings as a JSON object in memory behind one mutex and brings the file up to date in
 * the background. A change marks the object dirty and posts a job unless one is already waiting;
 * the job sleeps until changes settle, turns the object into text under the lock, then writes it
 * with the lock released. Flushing, clearing and holding writes coordinate with that job through
 * shared flags and one condition variable.
 */
#include "Model/Settings.h"

#include "Platform/Files.h"
#include "Setup/AppPreferences.h"
#include "Support/JsonNesting.h"

#include <cctype>
#include <cmath>

std::string Settings::standardFile(const std::string& home) { return AppPreferences::standardFile(home); }

bool Settings::replaceFile(const std::string& file, const std::string& text) {
    if (!Files::makeDirectories(Files::parent(file))) return false;
    // The atomic write returns something that tests true on failure, hence the negation.
    return !Files::writeAtomically(file, text, 0600);
}

Settings::Settings(std::string file, Saving saving, Writer writer, std::chrono::milliseconds settle)
    : file_(std::move(file)), saving_(saving), writer_(std::move(writer)), settle_(settle), writes_("settings") {
    auto text = Files::read(file_, Files::documentLimit);
    if (!text || JsonNesting::deeperThan(*text)) return;
    // With exceptions turned off, malformed text yields a discarded value, which leaves `values_`
    // the empty object.
    auto parsed = nlohmann::json::parse(*text, nullptr, false);
    if (!parsed.is_discarded() && parsed.is_object()) values_ = std::move(parsed);
}

bool Settings::has(std::string_view key) const {
    std::lock_guard guard(lock_);
    return values_.contains(key);
}

// Hands out a copy, so the typed getters built on it can inspect the result after the lock is
// released.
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
    // An array without a single text gives an empty list, not an absent value.
    std::vector<std::string> out;
    for (const auto& element : *stored)
        if (element.is_string()) out.push_back(element.get<std::string>());
    return out;
}

namespace {

// " -007" skips the blank, sign and zeros and stops at 7: yes. "000" runs out of text and "0.5"
// stops at the point: both no.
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

Settings::~Settings() { flush(); }

void Settings::set(std::string_view key, nlohmann::json value) {
    std::lock_guard guard(lock_);
    auto found = values_.find(key);
    // Returning here also leaves `lastChange_` alone, so repeating a value does not postpone a
    // pending write.
    if (found != values_.end() && *found == value) return;
    values_[std::string(key)] = std::move(value);
    changedLocked();
}

void Settings::remove(std::string_view key) {
    std::lock_guard guard(lock_);
    if (values_.erase(std::string(key)) > 0) changedLocked();
}

Settings::Kept Settings::keep(std::initializer_list<std::string_view> keys) const {
    Kept kept;
    // `value` takes the lock itself, and the mutex is not recursive, so this method must not hold
    // it.
    for (std::string_view key : keys) kept.emplace(std::string(key), value(key));
    return kept;
}

void Settings::putBack(const Kept& kept) {
    for (const auto& [key, stored] : kept) {
        if (stored) set(key, *stored);
        else remove(key);
    }
}

// The caller holds `lock_`. While writes are held the change is only marked dirty and no job is
// posted.
void Settings::changedLocked() {
    dirty_ = true;
    lastChange_ = Clock::now();
    // A job already waiting sees the later change and waits on from it.
    if (scheduled_ || !writesLocked()) return;
    scheduled_ = true;
    writes_.post([this] { writeWhenSettled(); });
}

void Settings::writeWhenSettled() {
    // The deadline is computed again after each wake: with a 400 ms settle time, changes at 0 and
    // 300 ms are written at about 700 ms.
    std::unique_lock guard(lock_);
    while (!hurry_ && Clock::now() < lastChange_ + settle_) wake_.wait_until(guard, lastChange_ + settle_);
    // Cleared before the lock is released, so a change made during the write posts a job of its
    // own.
    scheduled_ = false;
    // Checked after the wait, because a clear or a hold may have come in meanwhile.
    if (dirty_ && writesLocked()) {
        std::string text = values_.dump(2) + "\n";
        dirty_ = false;
        // Stands in for the lock while the writer runs; erasing and holding wait for it to drop.
        writing_ = true;
        guard.unlock();
        bool written = writer_(file_, text);
        guard.lock();
        writing_ = false;
        lastWriteOk_ = written;
    }
    // Needed even when nothing was written, since `flush` also waits for `scheduled_` to drop.
    wake_.notify_all();
}

bool Settings::flush() {
    std::unique_lock guard(lock_);
    hurry_ = true;
    wake_.notify_all();
    // Both flags matter: during a write `scheduled_` is already false while `writing_` is still
    // true.
    wake_.wait(guard, [this] { return !scheduled_ && !writing_; });
    hurry_ = false;
    return lastWriteOk_;
}

bool Settings::eraseLocked(std::unique_lock<std::mutex>& guard) {
    // A write under way would bring the file back after the deletion.
    wake_.wait(guard, [this] { return !writing_; });
    values_ = nlohmann::json::object();
    // A job still waiting to settle then finds nothing to write and ends without recreating the
    // file.
    dirty_ = false;
    held_ = false;
    if (saving_ == Saving::thisRunOnly) return true;
    return AppPreferences::erase(file_);
}

bool Settings::clear() {
    std::unique_lock guard(lock_);
    return eraseLocked(guard);
}

bool Settings::clearForGood() {
    std::unique_lock guard(lock_);
    bool erased = eraseLocked(guard);
    // Switched only after the erase, which would otherwise return before deleting the file.
    saving_ = Saving::thisRunOnly;
    return erased;
}

void Settings::holdWrites() {
    std::unique_lock guard(lock_);
    // Set before the wait, which releases the lock: a job that wakes meanwhile sees the hold and
    // skips its write.
    held_ = true;
    wake_.wait(guard, [this] { return !writing_; });
}
