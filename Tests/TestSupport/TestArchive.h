#pragma once
// Writes .tar.gz archives entry by entry with libarchive, hostile ones included (".." paths,
// absolute paths, links out of the folder, devices), and packs a real folder as a release is.

#include <archive.h>
#include <archive_entry.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

struct TestArchiveEntry {
    std::string path;
    mode_t type = AE_IFREG; // AE_IFREG, AE_IFDIR, AE_IFLNK, AE_IFCHR, AE_IFIFO
    std::string data;       // a file's bytes
    std::string link;       // a symbolic link's target
    std::string hardlink;   // set: a hard link to this path
    mode_t mode = 0;        // 0: 0755 for a folder, 0644 for anything else
};

inline void writeTestArchive(const std::string& file, const std::vector<TestArchiveEntry>& entries) {
    archive* out = archive_write_new();
    archive_write_add_filter_gzip(out);
    archive_write_set_format_pax_restricted(out);
    archive_write_open_filename(out, file.c_str());
    for (const TestArchiveEntry& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.path.c_str());
        archive_entry_set_filetype(entry, e.type);
        archive_entry_set_perm(entry, e.mode ? e.mode : e.type == AE_IFDIR ? 0755 : 0644);
        if (!e.hardlink.empty()) archive_entry_set_hardlink(entry, e.hardlink.c_str());
        if (e.type == AE_IFLNK) archive_entry_set_symlink(entry, e.link.c_str());
        if (e.type == AE_IFCHR) archive_entry_set_rdev(entry, makedev(1, 3));
        archive_entry_set_size(entry, e.type == AE_IFREG ? static_cast<la_int64_t>(e.data.size()) : 0);
        archive_write_header(out, entry);
        if (e.type == AE_IFREG && !e.data.empty()) archive_write_data(out, e.data.data(), e.data.size());
        archive_entry_free(entry);
    }
    archive_write_close(out);
    archive_write_free(out);
}

// The folder `root` packed under its own name, as `Scripts/dev package` packs a release.
inline void packTestFolder(const std::string& file, const std::string& root) {
    namespace fs = std::filesystem;
    const fs::path base = fs::path(root).parent_path();
    std::vector<TestArchiveEntry> entries;
    entries.push_back({fs::path(root).filename().string(), AE_IFDIR});
    for (const fs::directory_entry& item : fs::recursive_directory_iterator(root)) {
        TestArchiveEntry e;
        e.path = item.path().lexically_relative(base).generic_string();
        struct stat status {};
        ::lstat(item.path().c_str(), &status);
        e.mode = status.st_mode & 07777;
        if (S_ISLNK(status.st_mode)) {
            e.type = AE_IFLNK;
            e.link = fs::read_symlink(item.path()).string();
        } else if (S_ISDIR(status.st_mode)) {
            e.type = AE_IFDIR;
        } else {
            std::FILE* f = std::fopen(item.path().c_str(), "rb");
            char buffer[4096];
            size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) e.data.append(buffer, n);
            std::fclose(f);
        }
        entries.push_back(e);
    }
    writeTestArchive(file, entries);
}
