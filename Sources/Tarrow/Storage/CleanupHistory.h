#pragma once
// The clean-up history file: one compact JSON array of clean-up records, newest first. Every
// copy of the app on this account reads and writes it in turn under one lock file beside it,
// merging with what is on disk, so no copy's record is lost to another's save. A clean-up's
// record is written before anything is removed and follows it entry by entry, so one cut short
// (killed, crashed, logged out) still has its record at the next start.

#include "ZovazozErar/CleanupRecord.h"
#include "ZovazozErar/RemovalPlan.h"

#include "Platform/Files.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace CleanupHistory {

// The most records a clean-up leaves in the history.
inline constexpr size_t maxRecords = 100;

// A history as read or saved, shared and never changed: a long one is held once in memory
// however many readers (the model, its workers, this file's own last reading) it has.
using Records = std::shared_ptr<const std::vector<ZovazozErar::CleanupRecord>>;
inline Records noRecords() { return std::make_shared<const std::vector<ZovazozErar::CleanupRecord>>(); }

// The record a clean-up starts with: everything the plan names, each item or file with its
// paths, nothing removed yet.
ZovazozErar::CleanupRecord startingRecord(const ZovazozErar::RemovalPlan& plan, ZovazozErar::RemovalAction action,
                                          Instant now);

// supportDir + "/cleanup-history.json".
std::string file(const std::string& supportDir);

// Where a history file with records that could not be read is kept, whole and as it was,
// before the file is written without them: beside it, one copy after another.
std::string asideFile(const std::string& path);

struct Contents {
    Records records = noRecords(); // those that decode in full, in file order
    int64_t unreadable = 0;        // records that do not; 1 for a file that is no array
    std::string text;              // the file as read, when some of it does not read
    // Why a file that is there could not be read at all (no permission, an I/O error, over the
    // size limit, not a file); none when it was read or is missing. Such a file is never written.
    std::optional<std::string> error;
};

// What the file holds. A record with a key missing or mistyped, or a date not in whole-second
// UTC form, is unreadable; the others still read. No cap is applied.
Contents read(const std::string& path);

// The records of the file that read.
std::vector<ZovazozErar::CleanupRecord> load(const std::string& path);

// Replaces the file atomically with the records, making its folder when missing. False when
// it could not be written.
bool save(const std::string& path, const std::vector<ZovazozErar::CleanupRecord>& records);

struct Opened {
    Records records = noRecords();
    std::optional<std::string> error; // the file could not be read (`Contents::error`); it is left as it is
};

// The history at start, under the lock: unreadable text goes to the aside file and out of the
// history file; a clean-up nobody carries out any more is finished from its journal and from
// the Trash items whose info names one of its planned paths.
Opened open(const std::string& path);

struct Merged {
    Records records = noRecords();
    bool saved = false; // false when the file could not be read or written; it is then as it was
};

// Under the lock: `records` merged with the file as it is on disk now, written back and
// returned. A record only on disk joins in date order; one on both sides is taken from
// `records` unless only the disk's copy is finished, and stays restored once either says so.
// Unreadable text found on disk goes aside first. At most `cap` records are kept.
Merged merge(const std::string& path, std::vector<ZovazozErar::CleanupRecord> records, size_t cap);

// How many moved entries of each Trash record the Trash still holds, by record id: an entry
// counts while its Trash copy and that copy's info file are listed. Each trash folder is listed
// once, whatever the number of entries; no info file is read (undo makes sure, entry by entry,
// that a copy is still the one trashed from its place).
std::map<std::string, int> stillInTrash(const std::vector<ZovazozErar::CleanupRecord>& records);

// A clean-up being carried out. Made before anything is removed: it makes the history's
// folder, and a journal beside the history that starts with the record (marked running, with
// its planned parts) and is locked while it lives; each entry the Trash takes and each planned
// path that goes is added to it, and each path about to be deleted for good before it goes.
// The history file itself is written only once it is finished. A journal nobody holds was cut
// short.
class Running {
public:
    Running(const std::string& path, const ZovazozErar::CleanupRecord& record);
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

    // Why the clean-up must not start: the journal could not be made, or the history file
    // could not be read and so could not take the record. None when it may.
    const std::optional<std::string>& error() const { return error_; }

    // Safe to call from the clean-up's worker; a failed write is ignored (the Trash still
    // holds the entry, which the finishing at the next start looks for).
    void add(const ZovazozErar::CleanupRecord::Moved& entry);
    void removed(const std::string& path, int64_t bytes);
    // Before a path is deleted for good: one missing when the clean-up is finished went.
    void going(const std::string& path, int64_t bytes);
    // Once the finished record is saved: the journal goes. Without it (the app went away
    // first, or the history could not be saved) the journal stays for the next start.
    void done();

private:
    // One journal line naming a path by what became of it ("gone", "going") and its size.
    void journalPath(const char* key, const std::string& path, int64_t bytes);

    std::string journal_;
    std::optional<Files::LockedFile> lock_;
    std::optional<std::string> error_;
};

} // namespace CleanupHistory
