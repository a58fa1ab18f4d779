#pragma once
// The clean-up history file: one compact JSON array of clean-up records, newest first. Every
// copy of the app on this account reads and writes it in turn under one lock file beside it,
// merging with what is on disk, so no copy's record is lost to another's save. A clean-up's
// record is written before anything is removed and follows it entry by entry, so one cut short
// (killed, crashed, logged out) still has its record at the next start.

#include "ZovazozErar/CleanupRecord.h"

#include "Platform/Files.h"

#include <optional>
#include <string>
#include <vector>

namespace CleanupHistory {

// The most records a clean-up leaves in the history.
inline constexpr size_t maxRecords = 100;

// supportDir + "/cleanup-history.json".
std::string file(const std::string& supportDir);

// Where a history file with records that could not be read is kept, whole and as it was,
// before the file is written without them: beside it, one copy after another.
std::string asideFile(const std::string& path);

struct Contents {
    std::vector<ZovazozErar::CleanupRecord> records; // those that decode in full, in file order
    int64_t unreadable = 0;                          // records that do not; 1 for a file that is no array
    std::string text;                                // the file as read
};

// What the file holds. A record with a key missing or mistyped, or a date not in whole-second
// UTC form, is unreadable; the others still read. No cap is applied.
Contents read(const std::string& path);

// The records of the file that read.
std::vector<ZovazozErar::CleanupRecord> load(const std::string& path);

// Replaces the file atomically with the records, making its folder when missing. False when
// it could not be written.
bool save(const std::string& path, const std::vector<ZovazozErar::CleanupRecord>& records);

// The history at start, under the lock: unreadable text goes to the aside file and out of the
// history file; a record left running by a clean-up nobody carries out any more is finished
// from its journal and from what the Trash holds of its planned paths.
std::vector<ZovazozErar::CleanupRecord> open(const std::string& path);

// Under the lock: `records` merged with the file as it is on disk now, written back and
// returned. A record only on disk joins in date order; one on both sides is taken from
// `records` unless only the disk's copy is finished, and stays restored once either says so.
// Unreadable text found on disk goes aside first. At most `cap` records are kept.
std::vector<ZovazozErar::CleanupRecord> merge(const std::string& path,
                                              const std::vector<ZovazozErar::CleanupRecord>& records, size_t cap);

// A clean-up being carried out. Made before anything is removed: it writes the record (marked
// running, with its planned paths) into the file and holds a journal beside it, locked while
// it lives, to which each entry the Trash takes is added. A running record whose journal
// nobody holds was cut short.
class Running {
public:
    Running(const std::string& path, const ZovazozErar::CleanupRecord& record);
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

    // Safe to call from the clean-up's worker; a failed write is ignored (the Trash still
    // holds the entry, which the finishing at the next start looks for).
    void add(const ZovazozErar::CleanupRecord::Moved& entry);
    // Once the finished record is saved: the journal goes. Without it (the app went away
    // first) the journal stays for the finishing at the next start.
    void done();

private:
    std::string journal_;
    std::optional<Files::LockedFile> lock_;
};

} // namespace CleanupHistory
