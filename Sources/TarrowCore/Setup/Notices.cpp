/*
 * Passes short messages to the user through a folder on disk. A message goes in by a rename, is
 * read back as a Notice carrying its file's path, and is deleted through that path. The folder is
 * the only state processes share; no lock is taken.
 */
#include "Setup/Notices.h"

#include "Platform/Files.h"
#include "Support/Text.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <ctime>

namespace Notices {

namespace {

// More than any sentence the app or the plug-in writes; a file larger is shown cut.
constexpr size_t largest = 4096;

} // namespace

std::string folder(const ClaudePaths& paths) { return paths.supportDir + "/notices"; }

bool add(const ClaudePaths& paths, const std::string& text) {
    // Tells apart notices made in the same millisecond by threads of one process; the process ID
    // in the name does so between processes.
    static std::atomic<unsigned> made{0};
    const std::string where = folder(paths);
    if (!Files::makeDirectories(where)) return false;
    // Named by the time in milliseconds, so the names sort oldest first, as the session hook
    // names its own.
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // 12 s and 345,678,901 ns give 12345.
    const long long milliseconds = static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
    const std::string name =
        std::to_string(milliseconds) + "-" + std::to_string(::getpid()) + "-" + std::to_string(made++) + ".txt";
    const std::string hidden = where + "/." + name;
    // A returned value is the error, so true here means the write failed.
    if (Files::writeNew(hidden, text + "\n", 0600)) return false;
    const bool placed = ::rename(hidden.c_str(), (where + "/" + name).c_str()) == 0;
    if (!placed) ::unlink(hidden.c_str());
    return placed;
}

std::vector<Notice> read(const ClaudePaths& paths) {
    const std::string where = folder(paths);
    std::vector<std::string> names = Files::list(where);
    // Sorted as text: within one millisecond, process 10 comes before process 9.
    std::sort(names.begin(), names.end());
    std::vector<Notice> notices;
    for (const std::string& name : names) {
        if (name.starts_with('.') || !name.ends_with(".txt")) continue;
        const std::string file = where + "/" + name;
        auto item = Files::linkInfo(file);
        if (!item || !item->isRegular) continue;
        // A file that can't be read counts as empty, so it is skipped below but stays on disk.
        const std::string bytes = Files::readRange(file, 0, largest).value_or("");
        const std::string_view text = Text::trimmed(bytes);
        if (!text.empty()) notices.push_back({file, std::string(text)});
    }
    return notices;
}

void dismiss(const Notice& notice) { ::unlink(notice.file.c_str()); }

std::string keptAside(const std::string& kept) {
    return "Tarrow’s own edit of Claude Code’s settings was cut short; the older copy it had set aside is kept in " +
           kept + ".";
}

} // namespace Notices
