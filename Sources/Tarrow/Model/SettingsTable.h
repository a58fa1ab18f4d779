#pragma once
// A model's stored settings as one table: a row per setting names its key in the settings
// file, the member that holds it, its default, the member's change signal and what follows
// an assignment. Reading the table fills every member at start-up; a value that is missing
// or of another type than the row's reads as the default. A row's `assign` is the whole
// setter: the member, the settings (whose file follows only when what they hold changed),
// the signal when the value changed, then the follow-up, which runs on every assignment,
// changed or not. `putBack` returns rows to values kept from the file (Settings::keep), as
// they were there.
//
// How a value is kept in the file is the row's form: by default the value's own JSON type
// (SettingForm::Typed); a model adds a `Typed` specialisation for a type of its own.

#include "Model/Settings.h"
#include "Support/StoredFields.h"

#include <any>
#include <exception>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace SettingForm {

// The value's own JSON type: a Boolean, any number, a whole number, a named enumeration's
// name, an array of texts only, a Boolean or nothing (none takes the key out).
template <typename T>
struct Typed;

template <>
struct Typed<bool> {
    static std::optional<bool> read(const Settings& settings, std::string_view key) { return settings.boolean(key); }
    static void write(Settings& settings, std::string_view key, bool value) { settings.set(key, value); }
};

template <>
struct Typed<double> {
    static std::optional<double> read(const Settings& settings, std::string_view key) { return settings.number(key); }
    static void write(Settings& settings, std::string_view key, double value) { settings.set(key, value); }
};

template <>
struct Typed<int64_t> {
    static std::optional<int64_t> read(const Settings& settings, std::string_view key) { return settings.integer(key); }
    static void write(Settings& settings, std::string_view key, int64_t value) { settings.set(key, value); }
};

template <StoredJson::NamedEnum E>
struct Typed<E> {
    static std::optional<E> read(const Settings& settings, std::string_view key) {
        E value{};
        if (auto text = settings.text(key); text && StoredJson::enumNamed(*text, value)) return value;
        return std::nullopt;
    }
    static void write(Settings& settings, std::string_view key, E value) {
        settings.set(key, std::string(StoredJson::nameOf(value)));
    }
};

// An array holding texts only; any other element makes the whole value read as absent.
template <>
struct Typed<std::vector<std::string>> {
    static std::optional<std::vector<std::string>> read(const Settings& settings, std::string_view key) {
        auto stored = settings.value(key);
        if (!stored || !stored->is_array()) return std::nullopt;
        std::vector<std::string> out;
        for (const auto& element : *stored) {
            if (!element.is_string()) return std::nullopt;
            out.push_back(element.get<std::string>());
        }
        return out;
    }
    static void write(Settings& settings, std::string_view key, const std::vector<std::string>& value) {
        settings.set(key, value);
    }
};

// None: the user has not chosen; the key is taken out.
template <>
struct Typed<std::optional<bool>> {
    static std::optional<std::optional<bool>> read(const Settings& settings, std::string_view key) {
        return settings.boolean(key);
    }
    static void write(Settings& settings, std::string_view key, std::optional<bool> value) {
        if (value) settings.set(key, *value);
        else settings.remove(key);
    }
};

// A yes/no read leniently, as older preference stores kept it (Settings::flag).
struct Flag {
    static std::optional<bool> read(const Settings& settings, std::string_view key) { return settings.flag(key); }
    static void write(Settings& settings, std::string_view key, bool value) { settings.set(key, value); }
};

// A whole number where 0 stands for none.
struct ZeroIsNone {
    static std::optional<std::optional<int64_t>> read(const Settings& settings, std::string_view key) {
        auto number = settings.integer(key);
        return number && *number != 0 ? number : std::nullopt;
    }
    static void write(Settings& settings, std::string_view key, std::optional<int64_t> value) {
        settings.set(key, value.value_or(0));
    }
};

// A set of texts kept as an array; elements of another type are left out.
struct TextSet {
    static std::optional<std::set<std::string>> read(const Settings& settings, std::string_view key) {
        auto texts = settings.texts(key);
        if (!texts) return std::nullopt;
        return std::set<std::string>(texts->begin(), texts->end());
    }
    static void write(Settings& settings, std::string_view key, const std::set<std::string>& value) {
        settings.set(key, std::vector<std::string>(value.begin(), value.end()));
    }
};

} // namespace SettingForm

template <typename Model>
class SettingsTable {
public:
    using Signal = void (Model::*)();
    using FollowUp = std::function<void(Model&)>;

    // Adds the row of one setting; `Form` says how it is kept in the file.
    template <typename Form, typename T>
    SettingsTable& add(std::string_view key, T Model::*member, T fallback, Signal changed, FollowUp followUp = {}) {
        Row row;
        row.key = key;
        row.member = member;
        row.changed = changed;
        row.followUp = std::move(followUp);
        row.read = [key, member, fallback = std::move(fallback)](Model& model, const Settings& settings) {
            T value = Form::read(settings, key).value_or(fallback);
            const bool differs = !(model.*member == value);
            model.*member = std::move(value);
            return differs;
        };
        row.write = [key, member](const Model& model, Settings& settings) {
            Form::write(settings, key, model.*member);
        };
        rows_.push_back(std::move(row));
        return *this;
    }
    template <typename T>
    SettingsTable& add(std::string_view key, T Model::*member, T fallback, Signal changed, FollowUp followUp = {}) {
        return add<SettingForm::Typed<T>>(key, member, std::move(fallback), changed, std::move(followUp));
    }

    // Every row's member from the file, without signals.
    void read(Model& model, const Settings& settings) const {
        for (const Row& row : rows_) row.read(model, settings);
    }

    // The setter of the row that holds `member`.
    template <typename T>
    void assign(Model& model, Settings& settings, T Model::*member, T value) const {
        const Row& row = rowOf(member);
        bool differs = !(model.*member == value);
        model.*member = std::move(value);
        row.write(model, settings);
        if (differs) emit(model.*row.changed)();
        if (row.followUp) row.followUp(model);
    }

    // Puts the kept keys back in the settings exactly as they were (a key that was absent is
    // taken out again, a value the rows would not read is kept as it was) and reads their rows'
    // members anew. Then, once every member holds its value again, each row's signal when its
    // member changed, and its follow-up.
    void putBack(Model& model, Settings& settings, const Settings::Kept& kept) const {
        settings.putBack(kept);
        std::vector<std::pair<const Row*, bool>> reread;
        for (const Row& row : rows_)
            if (kept.contains(row.key)) reread.emplace_back(&row, row.read(model, settings));
        for (const auto& [row, differs] : reread) {
            if (differs) emit(model.*row->changed)();
            if (row->followUp) row->followUp(model);
        }
    }

private:
    struct Row {
        std::string_view key;
        std::any member; // the row's `T Model::*`, to find it by
        Signal changed = nullptr;
        FollowUp followUp;
        // Sets the member to what the settings hold: whether that changed it.
        std::function<bool(Model&, const Settings&)> read;
        std::function<void(const Model&, Settings&)> write;
    };

    template <typename T>
    const Row& rowOf(T Model::*member) const {
        for (const Row& row : rows_)
            if (auto* held = std::any_cast<T Model::*>(&row.member); held && *held == member) return row;
        // A setter whose member has no row is a mistake in the model's own table.
        std::terminate();
    }

    std::vector<Row> rows_;
};
