/*
 * Turns the text of ps into entries, indexes them by pid and by parent, and walks the resulting
 * tree. For each line, `parseLine` cuts out the columns and `parseStart` turns the printed start
 * into an `Instant`; a line that fails a check on the way gives no entry, and the rest still
 * count. The constructor builds the two maps that `descendants` and `ancestor` follow, and both
 * walks end even when parent links form a circle. Executable and folder are not in the table: they
 * are asked for by pid at the moment of the call.
 */
#include "System/ProcessTable.h"

#include "Support/PathNames.h"
#include "Platform/ProcessInfo.h"
#include "Support/Text.h"

#include <array>
#include <charconv>
#include <ctime>
#include <limits>

namespace {

// Sets `value` when `text` is a number of its type as a whole.
template <typename Number>
bool parseInto(std::string_view text, Number& value) {
    auto parsed = Text::parseWhole<Number>(text);
    if (parsed) value = *parsed;
    return parsed.has_value();
}

// The position doubles as the zero-based month for `tm_mon`, so "mar" gives 2. Case is ignored,
// but the whole word must match: "March" gives -1.
template <size_t N>
int indexOf(std::string_view word, const std::array<std::string_view, N>& names) {
    for (size_t i = 0; i < N; ++i) {
        if (Text::asciiLower(word) == Text::asciiLower(names[i])) return static_cast<int>(i);
    }
    return -1;
}

// Checking each character first keeps out signs and spaces, so "+5" fails while "05" gives 5. The
// length limit, at most 4 digits in the calls here, keeps the number well inside an int.
bool digitsWithin(std::string_view text, size_t minimum, size_t maximum, int& value) {
    if (text.size() < minimum || text.size() > maximum) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return parseInto(text, value);
}

// `lstart` as ps prints it, "Mon Jan  5 09:03:07 2026", in local time.
std::optional<Instant> parseStart(std::string_view weekday, std::string_view month, std::string_view day,
                                  std::string_view time, std::string_view year) {
    static constexpr std::array<std::string_view, 7> weekdays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr std::array<std::string_view, 12> months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    int monthIndex = indexOf(month, months);
    // The weekday only has to be a known name; it is not compared with the date.
    if (indexOf(weekday, weekdays) < 0 || monthIndex < 0) return std::nullopt;
    int dayOfMonth = 0;
    int yearNumber = 0;
    if (!digitsWithin(day, 1, 2, dayOfMonth) || !digitsWithin(year, 4, 4, yearNumber)) return std::nullopt;
    if (time.size() != 8 || time[2] != ':' || time[5] != ':') return std::nullopt;
    int hour = 0;
    int minute = 0;
    int second = 0;
    if (!digitsWithin(time.substr(0, 2), 2, 2, hour) || !digitsWithin(time.substr(3, 2), 2, 2, minute) ||
        !digitsWithin(time.substr(6, 2), 2, 2, second))
        return std::nullopt;
    static constexpr std::array<int, 12> monthDays = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (yearNumber % 4 == 0 && yearNumber % 100 != 0) || yearNumber % 400 == 0;
    // `monthDays` gives February 29 days, and this takes one off outside leap years: 2026 gets 28,
    // 2024 and 2000 get 29, 1900 gets 28. The range check must come before `mktime`, which would
    // quietly turn 30 February into a day in March.
    int lastDay = monthIndex == 1 && !leap ? 28 : monthDays[static_cast<size_t>(monthIndex)];
    // Second 60 is let through for a leap second; `mktime` carries it into the next minute.
    if (dayOfMonth < 1 || dayOfMonth > lastDay || hour > 23 || minute > 59 || second > 60) return std::nullopt;

    std::tm fields{};
    fields.tm_year = yearNumber - 1900;
    fields.tm_mon = monthIndex;
    fields.tm_mday = dayOfMonth;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    // A negative value makes `mktime` work out whether summer time applied on that date.
    fields.tm_isdst = -1;
    std::time_t seconds = std::mktime(&fields);
    // -1 is both the failure value of `mktime` and the real moment one second before 1970 began in
    // UTC. Depending on the time zone that moment falls in local 1969 or 1970, so only in those
    // years is -1 taken as a time.
    if (seconds == static_cast<std::time_t>(-1) && !(yearNumber == 1969 || yearNumber == 1970)) return std::nullopt;
    return Instant{static_cast<double>(seconds)};
}

// Pieces 0 to 4 are pid, ppid, uid, CPU and memory; 5 to 9 are the five words of the start.
// Skipping runs of spaces before each piece copes with padded columns such as "Jan  5".
std::optional<ProcessEntry> parseLine(std::string_view line) {
    std::array<std::string_view, 10> pieces;
    size_t at = 0;
    for (size_t i = 0; i < pieces.size(); ++i) {
        at = line.find_first_not_of(' ', at);
        if (at == std::string_view::npos) return std::nullopt;
        size_t end = line.find(' ', at);
        if (end == std::string_view::npos) return std::nullopt; // ten pieces or fewer
        pieces[i] = line.substr(at, end - at);
        at = end + 1;
    }
    // Exactly one space after the year has been passed, so further spaces, leading ones included,
    // stay in the command. `at` is at most the line's length here, which `substr` accepts.
    std::string_view command = line.substr(at);
    if (command.empty()) return std::nullopt;

    ProcessEntry entry;
    int64_t rss = 0;
    if (!parseInto(pieces[0], entry.pid) || !parseInto(pieces[1], entry.ppid) || !parseInto(pieces[2], entry.uid) ||
        !parseInto(pieces[3], entry.cpu) || !parseInto(pieces[4], rss))
        return std::nullopt;
    auto started = parseStart(pieces[5], pieces[6], pieces[7], pieces[8], pieces[9]);
    if (!started) return std::nullopt;
    constexpr int64_t largest = std::numeric_limits<int64_t>::max() / 1024;
    constexpr int64_t smallest = std::numeric_limits<int64_t>::min() / 1024;
    // The column is in units of 1024 bytes, so 2048 becomes 2097152. Values whose product would
    // not fit are pinned to the limits before multiplying, because signed overflow is undefined.
    entry.memory = rss > largest    ? std::numeric_limits<int64_t>::max()
                   : rss < smallest ? std::numeric_limits<int64_t>::min()
                                    : rss * 1024;
    entry.started = *started;
    entry.command = std::string(command);
    return entry;
}

} // namespace

std::optional<std::string> ProcessEntry::executablePath() const { return ProcessInfo::executablePath(pid); }

std::optional<std::string> ProcessEntry::workingDirectory() const {
    auto folder = ProcessInfo::workingDirectory(pid);
    if (folder && folder->empty()) return std::nullopt;
    return folder;
}

std::string ProcessEntry::name() const { return nameFrom(executablePath(), command); }

// Without a path, "/usr/bin/python3 app.py" gives "python3". A command of spaces only has no first
// word and is handed to `baseName` whole.
std::string ProcessEntry::nameFrom(const std::optional<std::string>& path, std::string_view command) {
    if (path) return std::string(PathNames::baseName(*path));
    size_t start = command.find_first_not_of(' ');
    if (start == std::string::npos) return std::string(PathNames::baseName(command));
    size_t end = command.find(' ', start);
    return std::string(PathNames::baseName(command.substr(start, end == std::string::npos ? end : end - start)));
}

ProcessTable::ProcessTable(Instant date, const std::vector<ProcessEntry>& entries) : date(date) {
    byPID.reserve(entries.size());
    for (const auto& entry : entries) {
        // `try_emplace` keeps the first entry of a repeated pid, while the line below records
        // every occurrence. A pid can therefore stand in `children` more than once, which
        // `descendants` has to allow for.
        byPID.try_emplace(entry.pid, entry);
        children[entry.ppid].push_back(entry.pid);
    }
}

std::vector<ProcessEntry> ProcessTable::parse(std::string_view text) {
    std::vector<ProcessEntry> entries;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) {
            if (auto entry = parseLine(text.substr(start, end - start))) entries.push_back(std::move(*entry));
        }
        start = end + 1;
    }
    return entries;
}

// Uses a stack instead of recursion, so a deep tree cannot exhaust the call stack. With children
// 1: {2, 3} and 3: {4}, a call for 1 pops 3, pushes and pops 4, then pops 2, giving 3, 4, 2.
std::vector<ProcessEntry> ProcessTable::descendants(int32_t pid) const {
    std::vector<ProcessEntry> result;
    std::vector<int32_t> stack;
    if (auto found = children.find(pid); found != children.end()) stack = found->second;
    // Starting with `pid` itself keeps it out of its own result when parent links lead back to it.
    std::unordered_set<int32_t> seen = {pid};
    while (!stack.empty()) {
        int32_t next = stack.back();
        stack.pop_back();
        if (!seen.insert(next).second) continue;
        auto entry = byPID.find(next);
        if (entry == byPID.end()) continue;
        result.push_back(entry->second);
        if (auto below = children.find(next); below != children.end()) {
            stack.insert(stack.end(), below->second.begin(), below->second.end());
        }
    }
    return result;
}

std::optional<int32_t> ProcessTable::ancestor(int32_t pid, const std::unordered_set<int32_t>& set) const {
    int32_t current = pid;
    for (int step = 0; step < 64; ++step) {
        // Tested before the entry is looked up, so a member of `set` counts even when the table
        // has no entry for it.
        if (set.count(current) != 0) return current;
        auto entry = byPID.find(current);
        if (entry == byPID.end()) return std::nullopt;
        int32_t parent = entry->second.ppid;
        // A process that is its own parent, or whose parent is 0 or less, ends the walk; a 0 in
        // `set` is thus matched only when `pid` is 0.
        if (parent == current || parent <= 0) return std::nullopt;
        current = parent;
    }
    return std::nullopt;
}

std::vector<ProcessEntry> ProcessTable::all() const {
    std::vector<ProcessEntry> entries;
    entries.reserve(byPID.size());
    for (const auto& [pid, entry] : byPID) entries.push_back(entry);
    return entries;
}
