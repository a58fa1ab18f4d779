#pragma once
// The user's settings: one JSON object in a file of Tarrow's own, kept with its types (a
// number stays a number), replaced whole and atomically. A value of another type than the
// one asked for reads as absent, so each caller falls back to its own default. One object
// per file: the app model and the storage model share it.
//
// Reading and changing a value never waits on the disk: a change is written on a thread of
// the object's own once changes have settled for a moment, so a slider's drag makes one write
// after it ends, and a value set to what it already is writes nothing.

#include "Model/SerialExecutor.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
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
    // Puts `text` in `file` whole; false when it could not. By default `replaceFile`; tests
    // count the writes and see on which thread they happen.
    using Writer = std::function<bool(const std::string& file, const std::string& text)>;
    // Makes the file's folder and replaces the file atomically, readable by the user only.
    static bool replaceFile(const std::string& file, const std::string& text);
    // How long changes must have stopped before they are written.
    static constexpr std::chrono::milliseconds settleTime{400};

    // Reads the file once. A missing, unreadable, oversized or malformed file, or one that
    // holds anything but an object, reads as no settings; it is replaced at the first change.
    explicit Settings(std::string file, Saving saving = Saving::toFile, Writer writer = replaceFile,
                      std::chrono::milliseconds settle = settleTime);
    // Writes what is still pending.
    ~Settings();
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

    // Stores the value; the file follows once changes settle. A value equal to the stored
    // one changes nothing.
    void set(std::string_view key, nlohmann::json value);
    // Removes the key (nothing to do when absent); the file follows once changes settle.
    void remove(std::string_view key);

    // What the settings hold under each of some keys, none for a key they lack: a state to go
    // back to, after a run that changes settings for a while.
    using Kept = std::map<std::string, std::optional<nlohmann::json>, std::less<>>;
    Kept keep(std::initializer_list<std::string_view> keys) const;
    // Puts each kept key back as it was: its value, or taken out when it was absent.
    void putBack(const Kept& kept);
    // Waits until the file holds every change made so far (writing at once what waits for
    // changes to settle). False when the last write failed; the values are kept for this run
    // either way.
    bool flush();
    // Forgets every setting and deletes the file (and its folder when that is left empty);
    // a later change writes a new one. False when the file could not be deleted.
    bool clear();
    // As `clear`, for an app that was uninstalled and is quitting: nothing writes the file
    // again in this run (a window saving its placement as it closes, say); later changes are
    // kept in memory only.
    bool clearForGood();
    // Writes nothing until the next `clear` or `clearForGood`; changes meanwhile are kept in
    // memory. Returns once no write is under way. For an uninstall deleting the file on
    // another thread: a change saved at that moment would bring the file back under it.
    void holdWrites();

private:
    using Clock = std::chrono::steady_clock;

    bool writesLocked() const { return saving_ == Saving::toFile && !held_; }
    void changedLocked();
    // The writer's job: waits for the changes to settle, then writes them.
    void writeWhenSettled();
    bool eraseLocked(std::unique_lock<std::mutex>& guard);

    std::string file_;
    Saving saving_;
    Writer writer_;
    std::chrono::milliseconds settle_;
    bool held_ = false;
    mutable std::mutex lock_;
    // Wakes the writer early (`flush`), and those waiting for a write to end.
    std::condition_variable wake_;
    nlohmann::json values_ = nlohmann::json::object();
    bool dirty_ = false;     // a change the file does not hold yet
    bool scheduled_ = false; // the writer's job is posted and has not written yet
    bool writing_ = false;   // the file is being written, outside the lock
    bool hurry_ = false;     // someone waits in `flush`
    bool lastWriteOk_ = true;
    Clock::time_point lastChange_;
    // Last: it stops first, before the state its job uses goes away.
    SerialExecutor writes_;
};
