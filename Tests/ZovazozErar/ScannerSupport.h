/*
 * Puts a scan on a fixed clock and inside a throwaway folder, so that a test decides both what
 * exists and how old it is. file() and folder() create an entry and pass it to date(), which
 * counts back from `now`; scanner() then hands over `live` and `options` as they stand, so later
 * changes need a new scan.
 */
#pragma once
// A made-up home for scanner tests: every root of a scan inside one temporary folder, and
// helpers to build trees and date their entries.

#include "ZovazozErar/Paths.h"
#include "ZovazozErar/Scanner.h"

#include "Platform/Files.h"
#include "TestSupport/TempDir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

struct ScanHome {
    TempDir dir;
    // Built from `dir`, so it must stay declared after it: members are initialised in that order.
    std::string home = ZovazozErar::Paths::real(dir.path()) + "/home";
    Instant now = Instant{2'000'000'000};
    ZovazozErar::LiveSessions live;
    ZovazozErar::ScanOptions options;
    ZovazozErar::Locations loc;

    ScanHome() {
        Files::makeDirectories(home);
        loc = {.home = home,
               .configDir = home + "/.claude",
               .appDir = home + "/.config/Claude",
               .cliVersions = home + "/.local/share/claude/versions",
               .tempRoots = {home + "/tmp-claude"},
               .codexHome = home + "/.codex"};
    }

    // Writes a file below the home folder, dated `ago` seconds before `now`.
    std::string file(const std::string& relative, double ago = 0, std::string_view text = "x") const {
        std::string path = dir.write("home/" + relative, text);
        date(path, ago);
        return path;
    }
    std::string folder(const std::string& relative, double ago = 0) const {
        std::string path = home + "/" + relative;
        Files::makeDirectories(path);
        // Dates the last folder alone; parents created on the way keep the machine's clock.
        date(path, ago);
        return path;
    }
    void date(const std::string& path, double ago) const {
        // An age of 86400 gives 1,999,913,600; a negative age gives a date after `now`.
        double when = now.seconds - ago;
        struct timespec times[2];
        times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(when);
        times[0].tv_nsec = times[1].tv_nsec = 0;
        ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
    }
    int64_t allocated(const std::string& path) const {
        // Zeroed first, so a path that lstat cannot read counts as 0 bytes.
        struct stat st {};
        ::lstat(path.c_str(), &st);
        return static_cast<int64_t>(st.st_blocks) * 512;
    }

    ZovazozErar::Scanner scanner(int64_t maxEntries = ZovazozErar::Scanner::defaultMaxEntries,
                                 int64_t maxFiles = ZovazozErar::Scanner::defaultMaxFiles,
                                 ZovazozErar::Scanner::Progress progress = {}) const {
        return ZovazozErar::Scanner(ZovazozErar::Locations::make(loc), live, options, now, {}, std::move(progress),
                                    maxEntries, maxFiles);
    }
    ZovazozErar::Scan scan() const { return scanner().run(); }
};

inline const ZovazozErar::Item* findItem(const ZovazozErar::Scan& scan, const std::string& id) {
    // The pointer leads into `scan`, so the Scan must be a variable that outlives it.
    auto found = std::find_if(scan.items.begin(), scan.items.end(), [&](const auto& item) { return item.id == id; });
    return found == scan.items.end() ? nullptr : &*found;
}
