#pragma once
// The user's settings: one JSON object in a file of Tarrow's own, kept with its types (a
// number stays a number), replaced whole and atomically on every change. A value of
// another type than the one asked for reads as absent, so each caller falls back to its
// own default. One object per file: the app model and the storage model share it.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class Settings {
public:
    // home + "/.config/Tarrow/settings.json".
    static std::string standardFile(const std::string& home);

    // Whether changes are written to the file, or kept for this run only (the demo shows the
    // user's choices but must leave their file as it was).
    enum class Saving { toFile, thisRunOnly };

    // Reads the file once. A missing, unreadable, oversized or malformed file, or one that
    // holds anything but an object, reads as no settings; it is replaced at the first change.
    explicit Settings(std::string file, Saving saving = Saving::toFile);
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    const std::string& file() const { return file_; }

    bool has(std::string_view key) const;
    std::optional<nlohmann::json> value(std::string_view key) const;
    // A JSON true or false only.
    std::optional<bool> boolean(std::string_view key) const;
    // Any JSON number (a Boolean is not one).
    std::optional<double> number(std::string_view key) const;
    // A JSON number with no fraction (2 and 2.0, not 2.5), within 64 bits.
    std::optional<int64_t> integer(std::string_view key) const;
    std::optional<std::string> text(std::string_view key) const;
    // An array of strings; elements of another type are left out.
    std::optional<std::vector<std::string>> texts(std::string_view key) const;
    // The lenient yes/no read of older preference stores: true for true, for a non-zero
    // number, and for text that, after blanks and then a sign and zeros, begins with Y, y,
    // T, t or a digit 1 to 9; false for anything else and when absent.
    bool flag(std::string_view key) const;

    // Stores the value and replaces the file. False when the file could not be written;
    // the value is kept for this run either way.
    bool set(std::string_view key, nlohmann::json value);
    // Removes the key (nothing to do when absent) and replaces the file.
    bool remove(std::string_view key);
    // Forgets every setting and deletes the file (and its folder when that is left empty);
    // a later change writes a new one. False when the file could not be deleted.
    bool clear();
    // As `clear`, for an app that was uninstalled and is quitting: nothing writes the file
    // again in this run (a window saving its placement as it closes, say); later changes are
    // kept in memory only.
    bool clearForGood();
    // Writes nothing until the next `clear` or `clearForGood`; changes meanwhile are kept in
    // memory. For an uninstall deleting the file on another thread: a change saved at that
    // moment would bring the file back under it.
    void holdWrites();

private:
    bool saveLocked();

    std::string file_;
    Saving saving_;
    bool held_ = false;
    // Held while the file is written too: the file must be replaced in the order of the
    // changes, and a settings file is a few hundred bytes.
    mutable std::mutex lock_;
    nlohmann::json values_ = nlohmann::json::object();
};
