#pragma once
// Which session's shell commands started or used a virtual machine, container or process
// that is not below the session's own process: the resource's names and keywords are
// matched against the commands around its start time.

#include "Activity/ActivityModel.h"

#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace Activity {

// One shell command ready for matching. The parsed form and the tool call are shared between
// copies: neither changes once made, so a prepared list costs two pointers per command to hand
// around.
class Command {
public:
    struct Segment {
        std::string text;                      // one piece of the command between | ; & ( ) and line breaks
        std::unordered_set<std::string> words; // runs of letters, digits, "_", "-" and "."
    };

    explicit Command(std::string_view text);
    // `other`'s parsed form, carrying `event`.
    Command(const Command& other, std::shared_ptr<const ToolEvent> event)
        : event(std::move(event)), parsed_(other.parsed_) {}

    // The tool call it came from, often a part of the list it was prepared from; set by whoever
    // prepares.
    std::shared_ptr<const ToolEvent> event;

    const std::string& text() const { return parsed_->text; }
    // Runs of Unicode letters and digits, case kept; `verbs` the same lower-cased.
    const std::unordered_set<std::string>& words() const { return parsed_->words; }
    const std::unordered_set<std::string>& verbs() const { return parsed_->verbs; }
    // The pieces that can name a resource: pieces that only inspect (ps, grep, cat, …) or
    // hold nothing but variable assignments are left out.
    const std::vector<Segment>& segments() const { return parsed_->segments; }

    // The containers, volumes and compose projects the command names outright (`--name web`,
    // `-v data:/d`, `--mount source=data`, `volume create data`, `compose -p shop`).
    const std::unordered_set<std::string>& targets() const { return parsed_->targets; }

    // A key with a blank matches a segment's text; any other key one of its words.
    bool matches(const std::string& key) const;
    // Whether one of the segments holds `name` as a whole word.
    bool names(const std::string& name) const;

private:
    struct Parsed {
        std::string text;
        std::unordered_set<std::string> words;
        std::unordered_set<std::string> verbs;
        std::vector<Segment> segments;
        std::unordered_set<std::string> targets;
    };
    std::shared_ptr<const Parsed> parsed_;
};

// The shell commands of the sources (a null source is skipped), each tool call once — the
// copy of a later source wins — in ascending order of start.
std::vector<ToolEvent> shellCommands(std::initializer_list<const std::vector<ToolEvent>*> sources);

// One list of tool calls for `CommandCache::commands`. A shared list is never changed (a hook
// reading's calls): the cache keeps it instead of a copy, knows it again by its address and
// prepares commands that point into it. Any other list is copied once it changed.
struct Calls {
    Calls() = default;
    Calls(const std::vector<ToolEvent>* events) : events(events) {}
    Calls(std::shared_ptr<const std::vector<ToolEvent>> shared) : events(shared.get()), shared(std::move(shared)) {}

    const std::vector<ToolEvent>* events = nullptr; // none: no calls
    std::shared_ptr<const std::vector<ToolEvent>> shared;
};

// Parses each tool call once for as long as its text and its start stay the same. After each
// call it holds exactly the commands of that call.
class CommandCache {
public:
    // One command per event, in the same order, each carrying its event. Events in ascending
    // order of start (as `shellCommands` gives them) are matched with the last call's commands
    // in one walk; in any other order, fewer of their parses are reused.
    std::vector<Command> prepare(std::vector<ToolEvent> events);
    // The prepared `shellCommands` of the sources. While every source holds the same events as
    // at the last call, that call's list is handed out again: a refresh that brought nothing
    // new neither sorts nor copies the thousands of calls of a busy day, and a changed shared
    // source is not copied at all.
    std::shared_ptr<const std::vector<Command>> commands(std::initializer_list<Calls> sources);

private:
    using Shared = std::shared_ptr<const ToolEvent>;
    std::vector<Command> prepareLocked(std::vector<Shared> events) const;

    std::mutex lock_;
    std::shared_ptr<const std::vector<Command>> last_; // the last call's
    bool fromSources_ = false;                         // whether `commands` made `last_`
    // Those it was made of, the lists given shared as they were, the others copied.
    std::vector<std::shared_ptr<const std::vector<ToolEvent>>> sources_;
};

// The commands whose event started at or after `from` and before `to` + 1 ms. `commands`
// are in ascending order of start and every one carries its event.
std::span<const Command> window(std::span<const Command> commands, Instant from, Instant to);

// The session whose command started (or, for a VM or container, used) the resource, from
// commands in ascending order of start; none when no session can be named. A command can
// only have started a resource that started while it ran. For a VM or container a command
// that names it wins, one that names another container, volume or compose project never
// counts, and the engines' own words alone link nothing. A working folder equal to `home` or
// "/" never ties a command to a process.
std::optional<Attribution> attribute(const Resource& resource, std::span<const Command> prepared,
                                     std::string_view home);
// The same from unparsed events in any order, without the cache.
std::optional<Attribution> attribute(const Resource& resource, const std::vector<ToolEvent>& events,
                                     std::string_view home);

// Whether a process is a tool a session could have run rather than part of the system or
// of a desktop application, judged by its executable's path (the command line without one).
bool looksLikeTool(const ProcessEntry& entry, const std::optional<std::string>& executablePath);
bool looksLikeTool(const ProcessEntry& entry);

// The words that name a process in a command: its name, the name with "-" as blanks, and
// for an interpreter the script it runs. `name` is `ProcessEntry::name()`.
std::vector<std::string> processKeywords(const ProcessEntry& entry, const std::string& name);
std::vector<std::string> processKeywords(const ProcessEntry& entry);

// The fixed word lists, compared exactly.
const std::unordered_set<std::string_view>& inspectingWords();
const std::unordered_set<std::string_view>& startingWords();
const std::unordered_set<std::string_view>& usingWords();
const std::unordered_set<std::string_view>& stoppingWords();
// The container engines' own words: every container and volume carries them, so they tell
// nothing about which one a command meant.
const std::unordered_set<std::string_view>& engineWords();

} // namespace Activity
