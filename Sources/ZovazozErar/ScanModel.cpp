/*
 * Turns scan results into display text and JSON, reads that JSON back, and narrows a scan to its
 * Codex side or the rest. Writing goes down from Scan::write, which has items, files and projects
 * write themselves into one shared writer; reading mirrors it, with Scan::fromJson using a Reader
 * that calls the records' own fromJson. A record's members are all read before its Reader's
 * failure flag is checked, and one bad record rejects the whole scan instead of giving a partial
 * one. Enum values are stored as names, while display labels are looked up by enumerator value.
 */
#include "ZovazozErar/ScanModel.h"

#include "Platform/Files.h"
#include "Support/JsonFields.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>

namespace ZovazozErar {

// The level's numeric value is the index, so the array must follow the order of the enum.
// operator[] checks no bounds: a new level needs its entry here at the same place.
std::string_view label(Level level) {
    static constexpr std::array<std::string_view, 4> labels{"Safe", "Check first", "Keep", "In use"};
    return labels[static_cast<size_t>(level)];
}

std::string_view title(Group group) {
    static constexpr std::array<std::string_view, 5> titles{"Claude Code", "Claude desktop app", "Temporary files",
                                                            "Your workspaces", "Codex"};
    return titles[static_cast<size_t>(group)];
}

// Also indexed by enumerator value. The size is written out, so a forgotten entry still compiles:
// the titles after the gap move up by one and the last one is empty.
std::string_view title(Category category) {
    static constexpr std::array<std::string_view, 23> titles{"Desktop app caches",
                                                             "Claude Code versions",
                                                             "Desktop app VM image",
                                                             "Old chat histories",
                                                             "Recent chat histories",
                                                             "Histories for deleted projects",
                                                             "Empty project folders",
                                                             "Projects with only memories left",
                                                             "Session temp files",
                                                             "Claude Code scratch files",
                                                             "Edit snapshots",
                                                             "Browser and test output",
                                                             "Worktrees",
                                                             "Plans",
                                                             "Uploaded images",
                                                             "Your setup and memories",
                                                             "Desktop app data",
                                                             "Old Codex session histories",
                                                             "Recent Codex session histories",
                                                             "Archived Codex sessions",
                                                             "Codex caches and shell snapshots",
                                                             "Images Codex made",
                                                             "Codex setup and data"};
    return titles[static_cast<size_t>(category)];
}

std::string_view label(FileKind kind) {
    static constexpr std::array<std::string_view, 5> labels{"Image", "Video", "Document", "PDF", "File"};
    return labels[static_cast<size_t>(kind)];
}

// Goes by the text after the last dot of the last path component. "/a.b/readme" has no dot in its
// name and is other, "x.tar.gz" is looked up as gz and is other, and ".png" is an image.
FileKind fileKindOf(std::string_view path) {
    std::string_view name = path.substr(path.rfind('/') == std::string_view::npos ? 0 : path.rfind('/') + 1);
    auto dot = name.rfind('.');
    if (dot == std::string_view::npos) return FileKind::other;
    std::string extension(name.substr(dot + 1));
    // Lowers A to Z alone, whatever the locale: in "PDF", P is 80 and becomes 112, which is p. The
    // bytes of non-ASCII UTF-8 letters pass unchanged.
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : static_cast<char>(c);
    });
    static const std::set<std::string, std::less<>> images{"png",  "jpg", "jpeg", "gif", "webp",
                                                           "heic", "bmp", "tif",  "tiff"};
    static const std::set<std::string, std::less<>> videos{"mov", "mp4", "m4v", "webm", "mkv", "avi"};
    static const std::set<std::string, std::less<>> documents{
        "md",  "markdown", "txt",  "log",   "json", "jsonl", "csv", "tsv", "yaml", "yml", "xml", "html",
        "htm", "output",   "diff", "patch", "sh",   "py",    "js",  "jsx", "ts",   "tsx", "mts", "css"};
    if (images.contains(extension)) return FileKind::image;
    if (videos.contains(extension)) return FileKind::video;
    if (extension == "pdf") return FileKind::pdf;
    if (documents.contains(extension)) return FileKind::document;
    return FileKind::other;
}

// Drops the paths of an item whose level is not removable, so such an item built here carries
// nothing for a removal to act on, whatever paths the caller gave.
Item Item::make(Item fields) {
    if (!isRemovable(fields.level)) fields.paths.clear();
    return fields;
}

std::string FileEntry::url() const { return "file://" + Files::percentEncoded(path); }

// A project name wins over the Codex flag: with no project and isCodex set, the source "Images
// Codex made" gives "Codex · Images Codex made"; with a project, its name comes first instead.
std::string FileEntry::groupKey() const {
    std::string label = project ? *project : (isCodex ? "Codex" : "Claude Code");
    return label + " \u00b7 " + source;
}

// ---- JSON ---------------------------------------------------------------------------------

namespace {

// Reads the members of one record; any required member missing or of the wrong type, or an
// optional one of the wrong type, fails the whole record.
class Reader {
public:
    // Keeps a reference, so the JSON value must outlive the reader. The flag never goes back to
    // false once set, which lets callers read all members first and ask failed() once at the end.
    explicit Reader(const nlohmann::json& object) : object_(object) { failed_ = !object.is_object(); }
    bool failed() const { return failed_; }

    std::string text(const char* key) { return required(JsonFields::text(object_, key)); }
    bool flag(const char* key) { return required(JsonFields::flag(object_, key)); }
    double number(const char* key) { return required(JsonFields::number(object_, key)); }
    int64_t integer(const char* key) { return required(integerValue(key)); }
    Instant instant(const char* key) { return required(JsonFields::instant(object_, key)); }
    // An unknown name fails the record just as a missing one does, so a value this build doesn't
    // know is rejected instead of mapped to a default.
    template <typename E>
    E enumeration(const char* key) {
        auto raw = JsonFields::text(object_, key);
        return required(raw ? StoredJson::enumNamed<E>(*raw) : std::nullopt);
    }
    // An empty array is valid, a missing one is not. On the first element that isn't a string, the
    // texts read so far are thrown away.
    std::vector<std::string> texts(const char* key) {
        std::vector<std::string> out;
        auto member = JsonFields::member(object_, key);
        if (!member || !member->is_array()) {
            failed_ = true;
            return out;
        }
        for (const auto& element : *member) {
            if (!element.is_string()) {
                failed_ = true;
                return {};
            }
            out.push_back(element.get<std::string>());
        }
        return out;
    }
    // Record supplies its own fromJson, which makes its own Reader; its failure arrives here as an
    // empty optional and is passed up through this reader's flag. One bad file entry thus fails
    // the list and the Scan around it.
    template <typename Record>
    std::vector<Record> records(const char* key) {
        std::vector<Record> out;
        auto member = JsonFields::member(object_, key);
        if (!member || !member->is_array()) {
            failed_ = true;
            return out;
        }
        for (const auto& element : *member) {
            auto record = Record::fromJson(element);
            if (!record) {
                failed_ = true;
                return {};
            }
            out.push_back(std::move(*record));
        }
        return out;
    }
    std::optional<std::string> optionalText(const char* key) { return JsonFields::optionalText(object_, key, failed_); }
    std::optional<Instant> optionalInstant(const char* key) {
        return JsonFields::optionalInstant(object_, key, failed_);
    }
    // Missing and null both mean no value and leave the flag alone; a member that is there but not
    // a whole number, such as the text "12", sets it.
    std::optional<int64_t> optionalInteger(const char* key) {
        auto raw = JsonFields::member(object_, key);
        if (!raw || raw->is_null()) return std::nullopt;
        auto value = integerValue(key);
        if (!value) failed_ = true;
        return value;
    }

private:
    // Accepts a whole number written as a float: 12.0 gives 12, while 12.5 cuts to 12, differs
    // from it and gives nothing. It leaves the flag to its callers, since required and optional
    // members treat an empty result differently.
    std::optional<int64_t> integerValue(const char* key) {
        auto raw = JsonFields::member(object_, key);
        if (!raw) return std::nullopt;
        if (raw->is_number_integer()) return raw->get<int64_t>();
        if (raw->is_number_float()) {
            double value = raw->get<double>();
            if (value == static_cast<double>(static_cast<int64_t>(value))) return static_cast<int64_t>(value);
        }
        return std::nullopt;
    }
    // Returns a default value on failure so that the caller's initializer can carry on; that value
    // must not be used before failed() is checked.
    template <typename T>
    T required(std::optional<T> value) {
        if (!value) {
            failed_ = true;
            return T{};
        }
        return std::move(*value);
    }

    const nlohmann::json& object_;
    bool failed_ = false;
};

void writeTexts(StoredJson::Writer& out, std::string_view key, const std::vector<std::string>& texts) {
    out.key(key).beginArray();
    for (const auto& text : texts) out.value(text);
    out.endArray();
}

} // namespace

void Item::write(StoredJson::Writer& out) const {
    out.beginObject()
        .field("id", id)
        .field("category", StoredJson::nameOf(category))
        .field("group", StoredJson::nameOf(group));
    out.field("level", StoredJson::nameOf(level)).field("title", title).field("why", why);
    writeTexts(out, "paths", paths);
    out.field("bytes", static_cast<long long>(bytes)).field("files", static_cast<long long>(files));
    out.optionalField("modified", modified).optionalField("project", project).endObject();
}

std::optional<Item> Item::fromJson(const nlohmann::json& object) {
    // Braced initializers run in order and none stops at a failure, so the members after a bad one
    // are still read before the check below discards the item.
    Reader in(object);
    Item item{.id = in.text("id"),
              .category = in.enumeration<Category>("category"),
              .group = in.enumeration<Group>("group"),
              .level = in.enumeration<Level>("level"),
              .title = in.text("title"),
              .why = in.text("why"),
              .paths = in.texts("paths"),
              .bytes = in.integer("bytes"),
              .files = in.integer("files"),
              .modified = in.optionalInstant("modified"),
              .project = in.optionalText("project")};
    if (in.failed()) return std::nullopt;
    return item;
}

void FileEntry::write(StoredJson::Writer& out) const {
    out.beginObject().field("path", path).field("name", name).field("kind", StoredJson::nameOf(kind));
    out.field("bytes", static_cast<long long>(bytes))
        .field("modified", modified)
        .field("level", StoredJson::nameOf(level));
    out.field("source", source).optionalField("project", project).field("isCodex", isCodex).endObject();
}

std::optional<FileEntry> FileEntry::fromJson(const nlohmann::json& object) {
    Reader in(object);
    FileEntry entry{.path = in.text("path"),
                    .name = in.text("name"),
                    .kind = in.enumeration<FileKind>("kind"),
                    .bytes = in.integer("bytes"),
                    .modified = in.instant("modified"),
                    .level = in.enumeration<Level>("level"),
                    .source = in.text("source"),
                    .project = in.optionalText("project"),
                    .isCodex = in.flag("isCodex")};
    if (in.failed()) return std::nullopt;
    return entry;
}

void Project::write(StoredJson::Writer& out) const {
    out.beginObject().field("folder", folder).optionalField("cwd", cwd).field("name", name).field("isGone", isGone);
    out.field("memories", static_cast<long long>(memories)).field("historyBytes", static_cast<long long>(historyBytes));
    out.field("localBytes", static_cast<long long>(localBytes));
    writeTexts(out, "openSessions", openSessions);
    out.endObject();
}

std::optional<Project> Project::fromJson(const nlohmann::json& object) {
    Reader in(object);
    Project project{.folder = in.text("folder"),
                    .cwd = in.optionalText("cwd"),
                    .name = in.text("name"),
                    .isGone = in.flag("isGone"),
                    .memories = in.integer("memories"),
                    .historyBytes = in.integer("historyBytes"),
                    .localBytes = in.integer("localBytes"),
                    .openSessions = in.texts("openSessions")};
    if (in.failed()) return std::nullopt;
    return project;
}

// Writes three arrays into one object, so each needs its endArray before the next key. freeBytes
// is left out when unknown, which optionalInteger reads back as no value.
void Scan::write(StoredJson::Writer& out) const {
    out.beginObject().field("date", date).field("duration", duration);
    out.key("items").beginArray();
    for (const auto& item : items) item.write(out);
    out.endArray().key("files").beginArray();
    for (const auto& file : files) file.write(out);
    out.endArray().key("projects").beginArray();
    for (const auto& project : projects) project.write(out);
    out.endArray().field("totalBytes", static_cast<long long>(totalBytes));
    if (freeBytes) out.field("freeBytes", static_cast<long long>(*freeBytes));
    writeTexts(out, "roots", roots);
    out.field("isPartial", isPartial).endObject();
}

std::string Scan::json() const {
    StoredJson::Writer out;
    write(out);
    return out.take();
}

std::optional<Scan> Scan::fromJson(const nlohmann::json& object) {
    Reader in(object);
    Scan scan{.date = in.instant("date"),
              .duration = in.number("duration"),
              .items = in.records<Item>("items"),
              .files = in.records<FileEntry>("files"),
              .projects = in.records<Project>("projects"),
              .totalBytes = in.integer("totalBytes"),
              .freeBytes = in.optionalInteger("freeBytes"),
              .roots = in.texts("roots"),
              .isPartial = in.flag("isPartial")};
    if (in.failed()) return std::nullopt;
    return scan;
}

// ---- Filtering and totals ------------------------------------------------------------------

Scan Scan::only(std::optional<bool> codex) const {
    // No value means no filter, so the whole scan is returned; true keeps the Codex side and false
    // the rest. Date, duration, free bytes, roots and the partial flag carry over from the copy
    // unchanged.
    if (!codex) return *this;
    Scan out = *this;
    out.items.clear();
    for (const auto& item : items)
        if ((item.group == Group::codex) == *codex) out.items.push_back(item);
    out.files.clear();
    for (const auto& file : files)
        if (file.isCodex == *codex) out.files.push_back(file);
    out.projects.clear();
    // Items refer to a project by name, so the Codex side keeps the projects its remaining items
    // name. The other side goes by the folder prefix instead and also keeps projects that no item
    // names.
    std::set<std::string> names;
    for (const auto& item : out.items)
        if (item.project) names.insert(*item.project);
    for (const auto& project : projects) {
        bool keep = *codex ? names.contains(project.name) : !project.folder.starts_with("codex:");
        if (keep) out.projects.push_back(project);
    }
    // Recounted from the kept items: with a Codex item of 10 bytes and two others of 20 and 30,
    // false gives 50 and true gives 10.
    out.totalBytes = 0;
    for (const auto& item : out.items) out.totalBytes += item.bytes;
    return out;
}

// A level without items has no entry in the map, so a caller must treat a missing level as zero.
std::map<Level, int64_t> Scan::totals() const {
    std::map<Level, int64_t> out;
    for (const auto& item : items) out[item.level] += item.bytes;
    return out;
}

} // namespace ZovazozErar
