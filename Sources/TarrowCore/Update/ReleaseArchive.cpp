#include "Update/ReleaseArchive.h"

#include "Platform/Files.h"
#include "Update/InstallManifest.h"

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <set>
#include <string_view>

namespace ReleaseArchive {

namespace {

struct ReaderCloser {
    void operator()(archive* a) const { archive_read_free(a); }
};
struct WriterCloser {
    void operator()(archive* a) const { archive_write_free(a); }
};
using Reader = std::unique_ptr<archive, ReaderCloser>;
using Writer = std::unique_ptr<archive, WriterCloser>;

// The entry's path without a leading "./" and trailing "/"; refused when absolute or holding "..".
std::string checkedPath(std::string_view path) {
    while (path.substr(0, 2) == "./") path.remove_prefix(2);
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    if (path.empty() || path.front() == '/') throw Refused("absolute or empty path");
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (path.substr(start, end - start) == "..") throw Refused("a path with ..");
        start = end + 1;
    }
    return std::string(path);
}

// A write that did not fully succeed: libarchive reports a failed or short write to disk as a
// mere warning, so anything but OK counts. Its own guards refusing an entry (no system error,
// or one the archive's entries cause: one in the way of another, a path through a link) are
// the archive's fault, not the disk's.
void checkWrite(archive* writer, int status, const char* what) {
    if (status == ARCHIVE_OK) return;
    const int error = archive_errno(writer);
    const char* text = archive_error_string(writer);
    const std::string reason = std::string(what) + ": " + (text ? text : "unknown");
    if (error <= 0 || error == EEXIST || error == ENOTDIR || error == EISDIR || error == ELOOP) throw Refused(reason);
    throw WriteFailed(error, reason);
}

} // namespace

std::string unpack(const std::string& archivePath, const std::string& destination, int64_t maximumBytes) {
    Reader reader(archive_read_new());
    archive_read_support_filter_gzip(reader.get());
    archive_read_support_format_tar(reader.get());
    if (archive_read_open_filename(reader.get(), archivePath.c_str(), 1 << 16) != ARCHIVE_OK)
        throw Refused(archive_error_string(reader.get()) ? archive_error_string(reader.get()) : "unreadable");

    Writer writer(archive_write_disk_new());
    // Belt and braces: libarchive's own guards as well as the checks below. Entries are written
    // at absolute paths below the destination's real path, so no link above it trips them.
    archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                     ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_NO_OVERWRITE);
    const std::optional<std::string> root = Files::realPath(destination);
    if (!root) throw Refused("no destination");

    std::set<std::string> topLevel;
    int64_t written = 0;
    archive_entry* entry = nullptr;
    while (true) {
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF) break;
        if (status != ARCHIVE_OK) throw Refused("unreadable entry");
        const char* name = archive_entry_pathname(entry);
        const std::string path = checkedPath(name ? name : "");
        const mode_t type = archive_entry_filetype(entry);
        if (archive_entry_hardlink(entry)) throw Refused("a hard link");
        if (type == AE_IFLNK) {
            const char* target = archive_entry_symlink(entry);
            if (!target || !InstallManifest::linkStaysInside(path, target)) throw Refused("a link leaving the folder");
        } else if (type != AE_IFREG && type != AE_IFDIR) {
            throw Refused("a device, pipe or socket");
        } else if (!InstallManifest::modeAllowed(archive_entry_perm(entry))) {
            throw Refused("a mode beyond 0755");
        }
        const size_t slash = path.find('/');
        const std::string top = path.substr(0, slash);
        // The top level holds folders only: a file or link there is a second item, not an app.
        topLevel.insert(slash == std::string::npos && type != AE_IFDIR ? "\n" + top : top);
        if (archive_entry_size(entry) > maximumBytes - written) throw Refused("larger than allowed");

        const std::string full = *root + "/" + path;
        archive_entry_set_pathname(entry, full.c_str());
        checkWrite(writer.get(), archive_write_header(writer.get(), entry), "couldn't write an entry");
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        while (true) {
            const int read = archive_read_data_block(reader.get(), &block, &size, &offset);
            if (read == ARCHIVE_EOF) break;
            if (read != ARCHIVE_OK) throw Refused("unreadable data");
            // The headers' sizes can lie; what is actually written counts.
            written += static_cast<int64_t>(size);
            if (written > maximumBytes) throw Refused("larger than allowed");
            checkWrite(writer.get(), static_cast<int>(archive_write_data_block(writer.get(), block, size, offset)),
                       "couldn't write data");
        }
        checkWrite(writer.get(), archive_write_finish_entry(writer.get()), "couldn't finish an entry");
    }
    checkWrite(writer.get(), archive_write_close(writer.get()), "couldn't finish writing");
    if (topLevel.size() != 1 || topLevel.begin()->front() == '\n') throw Refused("not exactly one folder");
    return *root + "/" + *topLevel.begin();
}

} // namespace ReleaseArchive
