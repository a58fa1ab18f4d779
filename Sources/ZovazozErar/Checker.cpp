/*
 * Builds the report shown before an item is removed. The item's level is looked at first: three of
 * the levels settle the verdict by themselves, and an item left for review is judged by its
 * category, which may lead to reading transcripts or asking git. Histories go through the chat
 * summaries, which take each title from the transcript's own text; worktrees go through a few git
 * calls whose failures are kept apart from clean answers. Nothing is shared between calls, so each
 * report reflects the disk and the item as they are at that moment.
 */
#include "ZovazozErar/Checker.h"

#include "ZovazozErar/Format.h"
#include "ZovazozErar/LiveSessions.h"
#include "ZovazozErar/Paths.h"

#include "Platform/Files.h"
#include "Support/Text.h"
#include "System/CommandRunner.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>

namespace ZovazozErar::Checker {

namespace {

using Verdict = CheckReport::Verdict;

// In bytes, from the start of a transcript (512 KiB). A first user message that begins further in
// is not found, and a line cut by the limit no longer parses and is passed over.
constexpr size_t titleReadLimit = 524288;
// In characters, not bytes, and without the ellipsis: a shortened title is 91 characters long.
constexpr size_t titleLength = 90;
// Holds for one git call. A worktree report makes up to four of them one after another, so it can
// wait four times this long.
constexpr double gitTimeout = 10;

// An empty string comes back as a value, not as none. The title search relies on that difference:
// a custom title that is present but empty still keeps the summary from being used.
std::optional<std::string> stringMember(const nlohmann::json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

// The text of a user message line, or none.
std::optional<std::string> userText(const nlohmann::json& object) {
    // Both forms of content are read: a plain string, or an array of parts, such as a text part
    // beside an image. The type is compared as JSON, so a type that is not a string simply fails
    // to match.
    auto type = object.find("type");
    auto message = object.find("message");
    if (type == object.end() || *type != "user" || message == object.end() || !message->is_object())
        return std::nullopt;
    auto content = message->find("content");
    if (content == message->end()) return std::nullopt;
    if (content->is_string()) return content->get<std::string>();
    if (!content->is_array()) return std::nullopt;
    // The first part of type "text" decides. Parts of other types before it are skipped, but if
    // its own text is missing or not a string, later parts are not tried.
    for (const auto& part : *content) {
        if (!part.is_object()) continue;
        auto partType = part.find("type");
        if (partType == part.end() || *partType != "text") continue;
        auto text = part.find("text");
        if (text != part.end() && text->is_string()) return text->get<std::string>();
        return std::nullopt;
    }
    return std::nullopt;
}

std::string sizeFact(const Item& item, std::string_view locale) {
    return Format::count(item.files, "file", std::nullopt, locale) + ", " + Format::bytes(item.bytes, locale) + ".";
}

// Keeps the order of the scan's files and lists a file once even when several of the item's paths
// cover it. An item without paths gets an empty list.
std::vector<FileEntry> filesUnder(const Item& item, const std::vector<FileEntry>& files) {
    std::vector<FileEntry> out;
    for (const auto& file : files)
        if (std::any_of(item.paths.begin(), item.paths.end(),
                        [&](const auto& p) { return Paths::isUnder(file.path, p); }))
            out.push_back(file);
    return out;
}

// The whole text must be the number: "12" and "+12" give 12, while "12a", "12\n", an empty text
// and a value beyond 64 bits give none. Callers therefore trim git's output first.
std::optional<int64_t> wholeNumber(std::string_view text) {
    // std::from_chars takes a minus sign but no plus sign, so the plus is removed beforehand.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

// Counts the conversations found, not the item's files, as a history folder can hold other files
// too. The size in the same sentence is still the whole item's.
CheckReport historiesReport(const Item& item, bool gone, std::string_view locale) {
    CheckReport report;
    report.chats = chatSummaries(item.paths);
    report.verdict = gone ? Verdict::looksSafe : Verdict::yourCall;
    report.headline = gone ? "The project they belong to has been deleted."
                           : "Old conversations: keep any you might want to look back on or continue.";
    report.facts.push_back(
        Format::count(static_cast<int64_t>(report.chats.size()), "conversation", std::nullopt, locale) + ", " +
        Format::bytes(item.bytes, locale) + " in all.");
    // The summaries come sorted newest first, so the front one holds the latest use. With no
    // conversations there is no front to read, hence the test.
    if (!report.chats.empty())
        report.facts.push_back("Last used " + Format::date(report.chats.front().date, locale) + ".");
    report.facts.push_back(
        "Removing them deletes these conversations from Claude Code. Your code and files aren’t touched.");
    if (gone) {
        report.facts.push_back("The project’s folder no longer exists, so these chats can’t be continued there.");
        // Matches both "memory" and "memories" in the reason the scan gave. Rewording that reason
        // without this stem would drop the fact from the report.
        if (item.why.find("memor") != std::string::npos)
            report.facts.push_back("Its memories stay: only the conversations go.");
    }
    return report;
}

// Categories not listed here fall back to the reason the scan gave, so a new category still gets a
// headline.
std::string safeHeadline(const Item& item) {
    switch (item.category) {
    case Category::appCache: return "Web caches the Claude app rebuilds when it starts.";
    case Category::versions:
        return "An older Claude Code version. The newest, and any version an open session runs, are kept.";
    case Category::emptyProjects:
        return "A project folder with no chats or memories left in it. Claude Code makes it again if you work in that "
               "project.";
    case Category::temp: return "Scratch folders, tool output and images from sessions that have closed.";
    case Category::codeScratch: return "Shell snapshots, pasted text and logs that Claude Code makes again as needed.";
    case Category::fileHistory:
        return "Undo points for edits in sessions that have closed. Afterwards those edits can’t be undone from Claude "
               "Code; your files themselves aren’t touched.";
    case Category::workspace: return "Output from Claude’s browser tool, made again the next time it runs.";
    default: return item.why;
    }
}

} // namespace

// The braces fill the report in the order its fields are declared: verdict, headline, facts,
// chats, files. Reordering those fields would break each return here. The time passed in is not
// used.
CheckReport check(const Item& item, const std::vector<FileEntry>& files, Instant, std::string_view locale) {
    std::string size = sizeFact(item, locale);
    switch (item.level) {
    case Level::safe:
        return {Verdict::looksSafe,
                safeHeadline(item),
                {size, "Selected for you in a clean-up. Moved to the Trash first, so you can put it back."},
                {},
                filesUnder(item, files)};
    case Level::keep:
        return {Verdict::protected_, item.why, {size, "The cleaner never removes this, whatever is selected."}, {}, {}};
    case Level::inUse:
        // Comes before the general case because the advice differs: these caches wait for the app
        // to quit, not for a session to close.
        if (item.category == Category::appCache)
            return {
                Verdict::inUse, item.why, {size, "Quit the Claude app, then scan again: these become Safe."}, {}, {}};
        // Told apart by the exact text of the reason, so whatever sets it must use this same
        // constant. Such an item would otherwise be said to belong to an open session, which is
        // not what is known about it.
        if (item.why == mayBeInUseWhy)
            return {Verdict::inUse,
                    item.why,
                    {size,
                     "A program that hides which files it has open works in this project. Once it ends, it’s offered "
                     "again at the next scan."},
                    {},
                    {}};
        return {Verdict::inUse,
                item.why,
                {size,
                 "It belongs to a Claude session that’s open now. Once that session closes, it’s offered again at the "
                 "next scan."},
                {},
                {}};
    case Level::review: break;
    }
    // Worked out after the level switch, as this walk over all the scan's files is needed for
    // items under review alone; the first level that lists files makes its own call.
    auto matched = filesUnder(item, files);
    auto matchedFact = [&](std::string_view unit) {
        // The number comes from the files matched in the scan, the size from the item itself.
        return Format::count(static_cast<int64_t>(matched.size()), unit, std::nullopt, locale) + ", " +
               Format::bytes(item.bytes, locale) + ".";
    };
    switch (item.category) {
    case Category::oldHistories: return historiesReport(item, false, locale);
    case Category::goneHistories: return historiesReport(item, true, locale);
    case Category::workspace:
        return {Verdict::looksSafe,
                "Test and browser output, made again the next time the tests or browser run.",
                {size, "Nothing here is source code."},
                {},
                matched};
    // A worktree item is judged by its first path. Its report lists branch and commit facts in
    // place of the size and the files.
    case Category::worktrees: return worktree(item.paths.empty() ? std::string() : item.paths.front(), locale);
    case Category::plans:
        return {Verdict::yourCall,
                "Plans Claude wrote with you. Keep any you still refer to.",
                {matchedFact("plan")},
                {},
                matched};
    case Category::uploads:
        return {Verdict::yourCall,
                "Files you uploaded to Claude. Copies of your own files, usually kept elsewhere too.",
                {matchedFact("file")},
                {},
                matched};
    default: return {Verdict::yourCall, item.why, {size}, {}, matched};
    }
}

CheckReport worktree(const std::string& path, std::string_view locale) {
    // Git prints nothing here when HEAD is detached. That empty answer and a failed call both end
    // up as a report without a branch line.
    auto branch = git({"-C", path, "branch", "--show-current"});
    auto status = git({"-C", path, "status", "--porcelain"});
    // No answer is not the same as an empty one: empty output means nothing is uncommitted,
    // whereas none means git could not tell. Treating the two alike would present an unreadable
    // worktree as having no changes.
    if (!status)
        return {Verdict::yourCall,
                "Couldn’t ask git about this worktree.",
                {"It may not be a git worktree any more, or git isn’t installed."},
                {},
                {}};
    int64_t changed = 0;
    for (auto line : Text::split(*status, '\n'))
        if (!line.empty()) ++changed;
    std::optional<int64_t> unpushed;
    // Counts the commits reachable from HEAD but from no remote-tracking branch, going by what the
    // repository last fetched, as no network is asked. Three commits ahead print "3\n", which is
    // trimmed to 3; without a remote, every commit of HEAD counts.
    if (auto count = git({"-C", path, "rev-list", "--count", "HEAD", "--not", "--remotes"}))
        unpushed = wholeNumber(Text::trimmed(*count));
    // Without a first commit there is nothing to push; any other failure leaves it unknown.
    if (!unpushed && !git({"-C", path, "rev-parse", "--verify", "--quiet", "HEAD"})) unpushed = 0;

    CheckReport report;
    std::string branchName(branch ? Text::trimmed(*branch) : "");
    if (!branchName.empty()) report.facts.push_back("Branch: " + branchName + ".");
    report.facts.push_back(changed ? Format::count(changed, "file", std::nullopt, locale) + " with uncommitted changes."
                                   : "No uncommitted changes.");
    if (!unpushed) report.facts.push_back("Couldn’t count the commits that aren’t pushed to a remote.");
    else
        report.facts.push_back(*unpushed ? Format::count(*unpushed, "commit", std::nullopt, locale) +
                                               " not pushed to any remote."
                                         : "Every commit is on a remote.");
    report.facts.push_back(
        "A worktree is a separate copy of the project Claude worked in; the main project folder isn’t touched.");
    // The order matters. Known work to lose wins even when the commit count is unknown: 2 changed
    // files and no count give keep, 0 changed files and no count give yourCall, and looksSafe
    // needs both to be known as zero.
    if (changed || unpushed.value_or(0)) {
        report.verdict = Verdict::keep;
        report.headline = "This worktree has work that isn’t saved anywhere else.";
    } else if (!unpushed) {
        report.verdict = Verdict::yourCall;
        report.headline = "Couldn’t tell whether every commit is pushed.";
    } else {
        report.verdict = Verdict::looksSafe;
        report.headline = "No uncommitted changes and nothing unpushed: everything here is saved elsewhere.";
    }
    return report;
}

// Transcripts named directly are read first, then folders one level deep. The call to itself
// passes transcript paths alone, so it goes no deeper and subfolders are not searched.
std::vector<ChatSummary> chatSummaries(const std::vector<std::string>& paths) {
    std::vector<ChatSummary> out;
    for (const auto& path : paths) {
        if (!path.ends_with(".jsonl")) continue;
        // The date and size are placeholders until the file's details are read. If that fails the
        // conversation is still listed, and it sorts last.
        ChatSummary chat{path, title(path).value_or("Untitled conversation"), distantPast, 0};
        if (auto info = Files::info(path)) {
            chat.date = Instant{info->modified};
            chat.bytes = info->size;
        }
        out.push_back(std::move(chat));
    }
    for (const auto& path : paths) {
        if (path.ends_with(".jsonl")) continue;
        auto names = Files::listFolder(path);
        // A path that cannot be listed, such as one gone since the scan, adds nothing and does not
        // stop the others.
        if (!names) continue;
        std::vector<std::string> transcripts;
        for (const auto& name : *names)
            if (name.ends_with(".jsonl")) transcripts.push_back(path + "/" + name);
        auto found = chatSummaries(transcripts);
        out.insert(out.end(), found.begin(), found.end());
    }
    // Sorts the merged list again, since each folder was sorted by itself. Being stable, it keeps
    // conversations with equal dates in the order they were found.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.date > b.date; });
    return out;
}

std::optional<std::string> title(const std::string& transcript) {
    std::string_view stem = transcript;
    // Drops the extension only when the last dot is in the file name. "/a/b.jsonl" gives "/a/b",
    // so its title file is "/a/b/custom-title.json"; in "/a.d/b" the dot belongs to a folder and
    // the path stays whole.
    if (auto dot = stem.rfind('.'); dot != std::string_view::npos && stem.find('/', dot) == std::string_view::npos)
        stem = stem.substr(0, dot);
    if (auto custom = Files::read(std::string(stem) + "/custom-title.json")) {
        // With exceptions turned off, broken JSON yields a discarded value. The search then goes
        // on in the transcript, as it does for an empty title.
        auto object = nlohmann::json::parse(*custom, nullptr, false);
        if (!object.is_discarded() && object.is_object()) {
            auto value = object.contains("title") ? object["title"] : object.value("customTitle", nlohmann::json());
            if (value.is_string() && !value.get<std::string>().empty()) return value.get<std::string>();
        }
    }
    // Opened without following a link or waiting on a FIFO named like a transcript.
    auto file = Files::OwnedFile::open(transcript);
    if (!file) return std::nullopt;
    std::string text = Text::validUtf8(file->read(0, titleReadLimit).value_or(""));
    for (auto line : Text::split(text, '\n')) {
        // A cheap test on the text that spares parsing the other lines, which can be long. It can
        // match anywhere in the line, so the type is still checked after parsing.
        if (line.find("\"user\"") == std::string_view::npos) continue;
        auto object = nlohmann::json::parse(line, nullptr, false);
        if (object.is_discarded() || !object.is_object()) continue;
        // A string "customTitle" decides, even when empty; otherwise a string "summary".
        auto named = stringMember(object, "customTitle");
        if (!named) named = stringMember(object, "summary");
        if (named && !named->empty()) return named;
        auto message = userText(object);
        if (!message) continue;
        std::string cleaned(Text::trimmed(*message));
        // A message that begins with "<" is taken as markup, not as something the user typed, and
        // the search moves on to the next line.
        if (cleaned.empty() || cleaned.front() == '<') continue;
        std::replace(cleaned.begin(), cleaned.end(), '\n', ' ');
        // Compares and cuts by characters so that a multi-byte one is not split: 90 characters
        // stay as they are, 91 become the first 90 and an ellipsis.
        if (Text::characterCount(cleaned) > titleLength) return std::string(Text::prefix(cleaned, titleLength)) + "…";
        return cleaned;
    }
    return std::nullopt;
}

std::optional<std::string> git(const std::vector<std::string>& arguments) {
    // These are options of git itself and must stand before the subcommand. The caller's "-C" and
    // path may follow them, as they too come before it.
    std::vector<std::string> full{"--no-optional-locks", "-c", "core.fsmonitor=false"};
    full.insert(full.end(), arguments.begin(), arguments.end());
    auto result = CommandRunner::tool("git", full, gitTimeout);
    if (!result || !result->ok()) return std::nullopt;
    // Returned untrimmed, with the final line break. An empty string is a successful answer, so
    // callers test for none, not for emptiness.
    return result->out;
}

} // namespace ZovazozErar::Checker
