/*
 * Finds the session whose shell command most likely started or used a resource. Tool calls are
 * chosen from several lists, sorted by start and parsed into words, verbs, segments and targets,
 * and `CommandCache` carries the parses over from one call to the next. `attribute` then searches
 * from the newest command back for one that could have started the resource. Failing that, a
 * process is judged by its context and any other resource by later commands that used it. The time
 * windows are found by binary search, so prepared commands must stay in ascending order of start.
 */
#include "Activity/CommandAttribution.h"

#include "Support/PathNames.h"
#include "Support/ClaudePaths.h"
#include "Support/Text.h"

#include <utf8proc.h>

#include <algorithm>
#include <array>

namespace Activity {

namespace {

using WordSet = std::unordered_set<std::string_view>;

// These outweigh a stopping word in the same command: `docker rm web; docker run --name web nginx`
// holds `rm` but may still have started the container.
const WordSet& reopeningWords() {
    static const WordSet words = {"start", "run", "up", "resume", "create", "boot"};
    return words;
}
// One of these keeps a command from counting as a use. `docker compose ps` holds the using word
// `compose`, yet it just looks.
const WordSet& lookingWords() {
    static const WordSet words = {"ps", "inspect", "logs", "stats", "list", "ls", "info"};
    return words;
}
// For these the process name says little about the program, so `processKeywords` adds the script's
// name.
const WordSet& interpreters() {
    static const WordSet words = {"node", "python", "python3", "ruby", "java", "bun",   "deno",
                                  "sh",   "bash",   "zsh",     "perl", "php",  "dotnet"};
    return words;
}
// Script names shared by too many programs to point at one command.
const WordSet& genericScriptNames() {
    static const WordSet words = {"index", "main", "server", "cli"};
    return words;
}

bool isUnicodeLetterOrNumber(utf8proc_int32_t codepoint) {
    switch (utf8proc_category(codepoint)) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO: return true;
    default: return false;
    }
}

bool isAsciiLetterOrDigit(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Calls `run` with every maximal run of word characters: Unicode letters and numbers,
// and with `extended` also "_", "-" and ".". Bytes that start no valid sequence separate.
template <typename Run>
void forEachRun(std::string_view text, bool extended, Run run) {
    // `docker-compose up` gives `docker`, `compose` and `up`, or with `extended` `docker-compose`
    // and `up`. The runs are views into `text`, so a caller that keeps them must copy.
    size_t start = std::string_view::npos;
    size_t at = 0;
    while (at < text.size()) {
        auto byte = static_cast<unsigned char>(text[at]);
        size_t length = 1;
        bool member;
        if (byte < 0x80) {
            member = isAsciiLetterOrDigit(byte) || (extended && (byte == '_' || byte == '-' || byte == '.'));
        } else {
            utf8proc_int32_t codepoint = -1;
            auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + at),
                                      static_cast<utf8proc_ssize_t>(text.size() - at), &codepoint);
            // On an invalid sequence `length` stays 1, so the scan moves on by a byte instead of
            // standing still.
            if (n > 0) length = static_cast<size_t>(n);
            member = n > 0 && isUnicodeLetterOrNumber(codepoint);
        }
        if (member && start == std::string_view::npos) start = at;
        if (!member && start != std::string_view::npos) {
            run(text.substr(start, at - start));
            start = std::string_view::npos;
        }
        at += length;
    }
    // A run that reaches the end of the text meets no separator, so it is handed over here.
    if (start != std::string_view::npos) run(text.substr(start));
}

bool containsAny(const std::unordered_set<std::string>& verbs, const WordSet& list) {
    for (const auto& verb : verbs)
        if (list.contains(verb)) return true;
    return false;
}

// Counts characters rather than bytes, so a short name in a non-Latin script isn't taken for a
// long one.
bool longerThanTwo(std::string_view text) { return Text::characterCount(text) > 2; }

// Time a command's recorded start may lag behind what it started.
constexpr double clockSlack = 1;
// Time after a command's recorded end in which a VM, container or volume it started may still
// appear (an engine's start time lags its command), and a process it started.
constexpr double machineSettling = 5;
constexpr double processSettling = 3;

// When a command stopped running: its recorded end, else a short while for a command sent to
// the background and a long one for any other.
Instant runEnd(const ToolEvent& event) { return event.end.value_or(event.start + (event.isBackground ? 15.0 : 600.0)); }

// Whether the command was running when something started at `started`: only then can it have
// started it.
bool ranAt(const ToolEvent& event, Instant started, double settling) {
    // For a command that ran from 100 to 160, a process may have started from 99 to 163, and a
    // container up to 165. With no recorded end the command counts as running until 700, or until
    // 115 if it was sent to the background.
    return event.start <= started + clockSlack && runEnd(event) >= started - settling;
}

// Strips every quote mark at both ends, paired or not.
std::string_view unquoted(std::string_view token) {
    while (!token.empty() && (token.front() == '\'' || token.front() == '"')) token.remove_prefix(1);
    while (!token.empty() && (token.back() == '\'' || token.back() == '"')) token.remove_suffix(1);
    return token;
}

// A volume name rather than a folder of the host.
bool isVolumeName(std::string_view text) {
    // `pgdata` passes, while `/srv/data`, `./data`, `~/data` and `$PWD` are taken for folders.
    return !text.empty() && text.find('/') == std::string_view::npos && text.front() != '.' && text.front() != '~' &&
           text.front() != '$';
}

// The value of an option given as "--option value" or "--option=value" at `tokens[at]`.
std::optional<std::string_view> optionValue(const std::vector<std::string_view>& tokens, size_t at,
                                            std::initializer_list<std::string_view> spellings) {
    // `--name web` and `--name=web` both give `web`. An option at the end of the command with
    // nothing after it, or a bare `--name=`, gives none.
    std::string_view token = tokens[at];
    for (std::string_view spelling : spellings) {
        if (token == spelling && at + 1 < tokens.size()) return unquoted(tokens[at + 1]);
        if (token.size() > spelling.size() + 1 && token.starts_with(spelling) && token[spelling.size()] == '=')
            return unquoted(token.substr(spelling.size() + 1));
    }
    return std::nullopt;
}

// The containers, volumes and compose projects one piece of a command names outright.
void collectTargets(std::string_view piece, std::unordered_set<std::string>& targets) {
    // The tokens are views into `piece`, split at blanks without regard to quotes, and are copied
    // once they become targets.
    std::vector<std::string_view> tokens;
    for (size_t at = 0; (at = piece.find_first_not_of(" \t", at)) != std::string_view::npos;) {
        size_t end = std::min(piece.find_first_of(" \t", at), piece.size());
        tokens.push_back(unquoted(piece.substr(at, end - at)));
        at = end;
    }
    bool compose = false;
    for (size_t at = 0; at < tokens.size(); ++at) {
        // Stays true for the rest of the piece, so `-p` is read as a project just after the word
        // `compose`: `docker compose -p shop up` gives `shop`.
        compose = compose || tokens[at] == "compose";
        if (auto name = optionValue(tokens, at, {"--name"}); name && !name->empty()) targets.emplace(*name);
        if (auto spec = optionValue(tokens, at, {"-v", "--volume"});
            spec && spec->find(':') != std::string_view::npos) {
            // `-v pgdata:/data` gives `pgdata`, and `-v /srv/data:/data` nothing. A value without
            // a colon names no source and was passed over above.
            std::string_view source = spec->substr(0, spec->find(':'));
            if (isVolumeName(source)) targets.emplace(source);
        }
        if (auto spec = optionValue(tokens, at, {"--mount"})) {
            // `type=volume,source=pgdata,target=/data` gives `pgdata`; the other fields are
            // ignored.
            for (std::string_view field : Text::split(*spec, ',')) {
                for (std::string_view key : {"source=", "src="})
                    if (field.starts_with(key) && isVolumeName(field.substr(key.size())))
                        targets.emplace(field.substr(key.size()));
            }
        }
        // "-p" is also the port option of `docker run`: a project name holds no ":".
        if (auto project = optionValue(tokens, at, {"-p", "--project-name"});
            compose && project && !project->empty() && project->find(':') == std::string_view::npos)
            targets.emplace(*project);
        if (tokens[at] == "create" && at > 0 && tokens[at - 1] == "volume") {
            static const WordSet withValue = {"-d", "--driver", "-o", "--opt", "--label"};
            // Takes the first word that is neither an option nor an option's value: `docker volume
            // create -d local pgdata` gives `pgdata`, not `local`.
            for (size_t next = at + 1; next < tokens.size(); ++next) {
                if (withValue.contains(tokens[next])) ++next;
                else if (!tokens[next].starts_with('-')) {
                    targets.emplace(tokens[next]);
                    break;
                }
            }
        }
    }
}

std::optional<Attribution> attributionFrom(const Command& command, bool started) {
    // The command must already have its event. The constructor of `Command` parses text alone, and
    // its callers set the event afterwards.
    const ToolEvent& event = *command.event;
    return Attribution{event.sessionId,
                       event.source == ToolEvent::Source::hook ? Attribution::How::hook : Attribution::How::history,
                       started, event.summary, event.start};
}

bool anyKeyMatches(const Command& command, const std::vector<std::string>& keys) {
    for (const auto& key : keys)
        if (command.matches(key)) return true;
    return false;
}

// A process that was running when the command ran, in the command's session or folder.
std::optional<Attribution> contextSearch(const Resource& resource, std::span<const Command> prepared,
                                         std::string_view home) {
    if (!resource.started || !resource.context) return std::nullopt;
    Instant started = *resource.started;
    const std::string& context = *resource.context;
    const Command* newest = nullptr;
    const std::string* session = nullptr;
    // Looks back a whole day, because a command with a recorded end may have run for hours before
    // it started the process. `ranAt` then drops those that were over by then.
    for (const auto& command : window(prepared, started - 86400, started + 1)) {
        const ToolEvent& event = *command.event;
        if (!ranAt(event, started, processSettling)) continue;
        bool tied = context.find(event.sessionId) != std::string::npos;
        if (!tied && event.cwd) {
            const std::string& cwd = *event.cwd;
            // The home folder and the root would tie a process to nearly any command, so they
            // don't count as a shared folder.
            tied =
                Text::characterCount(cwd) >= 2 && cwd != home && cwd != "/" && context.find(cwd) != std::string::npos;
        }
        if (!tied) continue;
        if (session && *session != event.sessionId) return std::nullopt; // two sessions: no one to name
        session = &event.sessionId;
        // The window ascends by start, so the last one assigned is the newest.
        newest = &command;
    }
    if (!newest) return std::nullopt;
    return attributionFrom(*newest, true);
}

} // namespace

// A piece that begins with one of these is left out of the segments. `ps aux | grep postgres`
// therefore leaves no segment, and its mention of `postgres` links nothing.
const WordSet& inspectingWords() {
    static const WordSet words = {"ps",   "grep", "egrep", "rg",   "pgrep", "pkill", "kill",  "killall",
                                  "lsof", "top",  "cat",   "tail", "head",  "echo",  "which", "type",
                                  "man",  "less", "awk",   "sed",  "wc",    "sort",  "uniq",  "printf"};
    return words;
}
// A command needs one of these to count as the starter of a VM, container or volume. A process can
// be started by any command, so none is asked for there.
const WordSet& startingWords() {
    static const WordSet words = {"run",  "start",  "up",   "create", "restart", "resume",
                                  "boot", "launch", "open", "deploy", "serve"};
    return words;
}
// Accepted beside the starting words when looking for a command that used a resource.
const WordSet& usingWords() {
    static const WordSet words = {"exec", "cp",   "attach", "compose", "build", "migrate", "reset",
                                  "seed", "push", "pull",   "ssh",     "shell", "test"};
    return words;
}
// In the search for a starter, one of these rules a command out unless a reopening word stands
// beside it.
const WordSet& stoppingWords() {
    static const WordSet words = {"stop",  "suspend",  "kill", "pkill",     "rm",     "down",
                                  "pause", "shutdown", "halt", "savestate", "destroy"};
    return words;
}
// As keys these fit nearly every command for an engine, so a match on them alone can't tell one
// container from another.
const WordSet& engineWords() {
    static const WordSet words = {"docker", "compose", "volume", "podman", "container"};
    return words;
}

// The words and verbs come from the whole text, words as written and verbs in lower case. Segments
// and targets come just from the pieces whose program isn't an inspecting one.
Command::Command(std::string_view text) {
    auto parsed = std::make_shared<Parsed>();
    parsed->text = std::string(text);
    forEachRun(text, false, [&](std::string_view word) {
        parsed->words.emplace(word);
        parsed->verbs.insert(Text::lower(word));
    });

    size_t start = 0;
    // A start equal to the size is still valid and gives an empty last piece, which is skipped, as
    // is the empty piece between the two signs of `&&`.
    while (start <= text.size()) {
        size_t end = text.find_first_of("|;&\n()", start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view piece = text.substr(start, end - start);
        start = end + 1;

        std::string_view first;
        size_t at = 0;
        while (at < piece.size()) {
            at = piece.find_first_not_of(" \t", at);
            if (at == std::string_view::npos) break;
            size_t tokenEnd = piece.find_first_of(" \t", at);
            if (tokenEnd == std::string_view::npos) tokenEnd = piece.size();
            std::string_view token = piece.substr(at, tokenEnd - at);
            at = tokenEnd;
            // Assignments before the program are stepped over: in `PORT=80 node app.js` the
            // program is `node`. A word that begins with `-` is no assignment even if it holds
            // `=`.
            bool assignment = token.find('=') != std::string_view::npos && token.front() != '-';
            if (!assignment) {
                first = token;
                break;
            }
        }
        // Compares the file name, so `/usr/bin/grep` counts as `grep`. A piece made up of
        // assignments alone has no program and is skipped too.
        if (first.empty() || inspectingWords().contains(PathNames::baseName(first))) continue;
        Segment segment{std::string(piece), {}};
        // Uses the extended runs, so that a name such as `shop-web.1` stays one word.
        forEachRun(piece, true, [&](std::string_view word) { segment.words.emplace(word); });
        collectTargets(piece, parsed->targets);
        parsed->segments.push_back(std::move(segment));
    }
    parsed_ = std::move(parsed);
}

// Compares whole words with their case: `web` is not found in a command that names just `web-1`.
bool Command::names(const std::string& name) const {
    return std::any_of(parsed_->segments.begin(), parsed_->segments.end(),
                       [&](const Segment& segment) { return segment.words.contains(name); });
}

// A key with a space can't equal a single word, so it is looked for as text within one segment.
// Any other key must be a whole word.
bool Command::matches(const std::string& key) const {
    bool phrase = key.find(' ') != std::string::npos;
    for (const auto& segment : parsed_->segments) {
        if (phrase ? segment.text.find(key) != std::string::npos : segment.words.contains(key)) return true;
    }
    return false;
}

namespace {

// A shell command chosen from one of several lists.
struct Chosen {
    // Borrowed from one of the lists, with `list` telling which, so that `commands` can keep the
    // right one alive.
    const ToolEvent* event;
    size_t list;
};

// The shell commands of the lists (a null list is skipped), each tool call once — the copy of
// a later list wins — in ascending order of start.
std::vector<Chosen> chooseCommands(std::span<const std::vector<ToolEvent>* const> lists) {
    std::vector<Chosen> chosen;
    std::unordered_map<std::string_view, size_t> index;
    for (size_t list = 0; list < lists.size(); ++list) {
        if (!lists[list]) continue;
        for (const auto& event : *lists[list]) {
            if (!event.isCommand()) continue;
            // The index holds the position in `chosen`, so a later copy of a call takes over the
            // earlier one's slot. Calls that start together keep the order in which their ids were
            // first met.
            auto [found, added] = index.try_emplace(event.id, chosen.size());
            if (added) chosen.push_back({&event, list});
            else chosen[found->second] = {&event, list};
        }
    }
    // Sorted as pointers: moving whole events about costs more than the sort itself.
    std::stable_sort(chosen.begin(), chosen.end(),
                     [](const Chosen& a, const Chosen& b) { return a.event->start < b.event->start; });
    return chosen;
}

} // namespace

std::vector<ToolEvent> shellCommands(std::initializer_list<const std::vector<ToolEvent>*> sources) {
    std::vector<Chosen> chosen = chooseCommands({sources.begin(), sources.size()});
    std::vector<ToolEvent> events;
    events.reserve(chosen.size());
    // Copies the events, so the result doesn't depend on the source lists afterwards.
    for (const Chosen& command : chosen) events.push_back(*command.event);
    return events;
}

// The events must come in ascending order of start, as `shellCommands` returns them; they are not
// sorted here.
std::vector<Command> CommandCache::prepare(std::vector<ToolEvent> events) {
    auto kept = std::make_shared<const std::vector<ToolEvent>>(std::move(events));
    std::vector<Shared> shared;
    shared.reserve(kept->size());
    // Each pointer refers to one event but shares ownership of the whole list, so no event is
    // copied and the list lives as long as any command made from it.
    for (const ToolEvent& event : *kept) shared.emplace_back(kept, &event);
    std::lock_guard guard(lock_);
    std::vector<Command> prepared = prepareLocked(std::move(shared));
    last_ = std::make_shared<const std::vector<Command>>(prepared);
    // This result came from no known sources, so the next call of `commands` must not return it as
    // unchanged.
    fromSources_ = false;
    sources_.clear();
    return prepared;
}

std::shared_ptr<const std::vector<Command>> CommandCache::commands(std::initializer_list<Calls> sources) {
    static const std::vector<ToolEvent> none;
    std::lock_guard guard(lock_);
    // The same shared list is recognised by its pointer. Others are compared event by event, with
    // a null list equal to an empty one.
    auto same = [&] {
        if (!fromSources_ || sources.size() != sources_.size()) return false;
        size_t i = 0;
        for (const Calls& source : sources) {
            const auto& known = sources_[i++];
            if (source.shared && source.shared == known) continue;
            if ((source.events ? *source.events : none) != (known ? *known : none)) return false;
        }
        return true;
    };
    if (last_ && same()) return last_;

    std::vector<std::shared_ptr<const std::vector<ToolEvent>>> kept;
    std::vector<const std::vector<ToolEvent>*> lists;
    for (const Calls& source : sources) {
        // A shared list is kept by its pointer, while a borrowed one is copied because it may
        // change or go away. A null source still takes a slot, so that `command.list` points at
        // the right entry of `kept`.
        if (source.shared) kept.push_back(source.shared);
        else if (source.events) kept.push_back(std::make_shared<const std::vector<ToolEvent>>(*source.events));
        else kept.emplace_back();
        lists.push_back(kept.back().get());
    }
    std::vector<Chosen> chosen = chooseCommands(lists);
    std::vector<Shared> events;
    events.reserve(chosen.size());
    for (const Chosen& command : chosen) events.emplace_back(kept[command.list], command.event);
    // `prepareLocked` reads the old `last_` for parses to reuse, and the assignment replaces it
    // after that.
    last_ = std::make_shared<const std::vector<Command>>(prepareLocked(std::move(events)));
    fromSources_ = true;
    sources_ = std::move(kept);
    return last_;
}

// Needs `lock_` held and both lists in ascending order of start. It walks them side by side, and
// `from` just moves forward, so the old list is passed through once.
std::vector<Command> CommandCache::prepareLocked(std::vector<Shared> events) const {
    // Calls that start at the same moment are few; beyond this many, a tie is parsed afresh.
    constexpr size_t tiesLooked = 16;
    static const std::vector<Command> none;
    const std::vector<Command>& before = last_ ? *last_ : none;
    std::vector<Command> out;
    out.reserve(events.size());
    size_t from = 0; // the first of `before` that starts no earlier than the event
    for (auto& event : events) {
        while (from < before.size() && before[from].event->start < event->start) ++from;
        const Command* same = nullptr;
        for (size_t i = from; !same && i < before.size() && i < from + tiesLooked; ++i) {
            const ToolEvent& known = *before[i].event;
            if (known.start != event->start) break;
            // The text must match as well as the id, because the parse depends on it.
            if (known.id == event->id && known.summary == event->summary) same = &before[i];
        }
        if (same) {
            // Joins the old parse with the new event, so an end time recorded since the last call
            // takes effect without parsing again.
            out.emplace_back(*same, std::move(event));
        } else {
            Command command(event->summary);
            command.event = std::move(event);
            out.push_back(std::move(command));
        }
    }
    return out;
}

// Both bounds are included, `to` by way of the added millisecond. The result is a view into
// `commands` and is empty when nothing falls inside.
std::span<const Command> window(std::span<const Command> commands, Instant from, Instant to) {
    auto notBefore = [](const Command& command, Instant bound) { return command.event->start < bound; };
    auto first = std::lower_bound(commands.begin(), commands.end(), from, notBefore);
    auto last = std::lower_bound(commands.begin(), commands.end(), to + 0.001, notBefore);
    if (last <= first) return {};
    return commands.subspan(static_cast<size_t>(first - commands.begin()), static_cast<size_t>(last - first));
}

std::optional<Attribution> attribute(const Resource& resource, std::span<const Command> prepared,
                                     std::string_view home) {
    // True for everything that isn't a process, volumes included.
    bool machine = resource.kind != Resource::Kind::process;
    std::vector<std::string> names;
    if (longerThanTwo(resource.name)) names.push_back(resource.name);
    if (resource.group && longerThanTwo(*resource.group)) names.push_back(*resource.group);
    std::vector<std::string> keys;
    std::vector<std::string> telling; // the keys besides the engines' own words
    for (const auto& keyword : resource.keywords) {
        if (keyword.empty()) continue;
        // A VM's or container's own names are matched as names instead.
        if (machine && std::find(names.begin(), names.end(), keyword) != names.end()) continue;
        // For a process the name itself stays a key, since no separate match by name is asked of
        // it.
        keys.push_back(keyword);
        if (!engineWords().contains(keyword)) telling.push_back(keyword);
    }
    // Compose takes the project's name from the folder it runs in unless told another.
    auto namesResource = [&](const Command& command) {
        if (std::any_of(names.begin(), names.end(), [&](const std::string& name) { return command.names(name); }))
            return true;
        // `docker compose up` run in `/srv/shop` thus fits a container whose group is `shop`. A
        // command with a target of its own named something outright, so its folder proves nothing.
        const auto& cwd = command.event->cwd;
        return resource.group && cwd && command.targets().empty() && command.words().contains("compose") &&
               PathNames::baseName(*cwd) == *resource.group;
    };

    if (resource.started && !keys.empty()) {
        Instant started = *resource.started;
        // A coarse cut that keeps the loop short. For a process started at 1000 it takes commands
        // that began from 400 to 1005, and `ranAt` then asks for a start by 1001 and an end no
        // earlier than 997.
        auto candidates = window(prepared, started - (machine ? 1200.0 : 600.0), started + 5);
        const Command* unnamed = nullptr; // the newest that qualifies by a telling key alone
        // From the newest back, so the latest command that qualifies wins.
        for (auto command = candidates.rbegin(); command != candidates.rend(); ++command) {
            const auto& verbs = command->verbs();
            if (machine && !containsAny(verbs, startingWords())) continue;
            if (!ranAt(*command->event, started, machine ? machineSettling : processSettling)) continue;
            if (!anyKeyMatches(*command, keys)) continue;
            if (containsAny(verbs, stoppingWords()) && !containsAny(verbs, reopeningWords())) continue;
            if (!machine || namesResource(*command)) return attributionFrom(*command, true);
            // Covers a container whose name the engine made up: `docker run postgres` names no
            // target but holds the key `postgres`. It is held back, because an older command that
            // names the resource is better proof.
            if (!unnamed && command->targets().empty() && anyKeyMatches(*command, telling)) unnamed = &*command;
        }
        if (unnamed) return attributionFrom(*unnamed, true);
    }
    // A process gets no link for mere use, so its search ends here.
    if (!machine) return contextSearch(resource, prepared, home);

    if (names.empty() || keys.empty()) return std::nullopt;
    std::span<const Command> after = prepared;
    // Begins a millisecond after the resource's start, leaving earlier commands out; a resource
    // with no known start is compared with all of them.
    if (resource.started) after = window(prepared, *resource.started + 0.001, Instant{1e18});
    for (auto command = after.rbegin(); command != after.rend(); ++command) {
        const auto& verbs = command->verbs();
        // A use must name the resource, not just share a key: `docker exec web sh` is a use of
        // `web`, and `docker exec db sh` is not.
        if (!namesResource(*command)) continue;
        if (!containsAny(verbs, startingWords()) && !containsAny(verbs, usingWords())) continue;
        if (containsAny(verbs, lookingWords())) continue;
        if (!anyKeyMatches(*command, keys)) continue;
        return attributionFrom(*command, false);
    }
    return std::nullopt;
}

std::optional<Attribution> attribute(const Resource& resource, const std::vector<ToolEvent>& events,
                                     std::string_view home) {
    // Sorts a copy, since the search relies on ascending starts and the caller's list may be in
    // any order.
    std::vector<ToolEvent> ordered = events;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const ToolEvent& a, const ToolEvent& b) { return a.start < b.start; });
    std::vector<Command> commands;
    commands.reserve(ordered.size());
    for (auto& event : ordered) {
        // Parsed before the event is moved away, because the move may empty its summary.
        Command command(event.summary);
        command.event = std::make_shared<const ToolEvent>(std::move(event));
        commands.push_back(std::move(command));
    }
    return attribute(resource, commands, home);
}

bool looksLikeTool(const ProcessEntry& entry, const std::optional<std::string>& executablePath) {
    // Services of the system and of the desktop, and packaged desktop applications (snaps,
    // Flatpaks, mounted AppImages), are never a session's tools.
    static constexpr std::array<std::string_view, 12> systemPrefixes = {"/usr/lib/systemd/",
                                                                        "/lib/systemd/",
                                                                        "/usr/libexec/",
                                                                        "/usr/lib/libexec/",
                                                                        "/usr/sbin/",
                                                                        "/sbin/",
                                                                        "/snap/",
                                                                        "/var/lib/snapd/",
                                                                        "/var/lib/flatpak/",
                                                                        "/usr/lib/flatpak/",
                                                                        "/app/",
                                                                        "/tmp/.mount_"};
    // Without a known executable the command line is tested instead. A bare `node` begins with
    // none of the prefixes and so counts as a tool.
    std::string_view path = executablePath ? std::string_view(*executablePath) : std::string_view(entry.command);
    return std::none_of(systemPrefixes.begin(), systemPrefixes.end(),
                        [&](std::string_view prefix) { return path.starts_with(prefix); });
}

bool looksLikeTool(const ProcessEntry& entry) { return looksLikeTool(entry, entry.executablePath()); }

std::vector<std::string> processKeywords(const ProcessEntry& entry, const std::string& name) {
    std::vector<std::string> candidates = {name};
    if (name.find('-') != std::string::npos) {
        // `next-server` also gives `next server`, which `matches` looks for as a phrase.
        std::string spaced = name;
        std::replace(spaced.begin(), spaced.end(), '-', ' ');
        candidates.push_back(std::move(spaced));
    }
    if (interpreters().contains(name)) {
        auto parts = Text::split(entry.command, ' ');
        // Takes the first argument that isn't an option: `node --inspect /srv/app/worker.js` gives
        // `worker`. The search stops there even if that name turns out too short or too general,
        // as with `index.js`.
        for (size_t i = 1; i < parts.size(); ++i) {
            if (parts[i].starts_with('-')) continue;
            std::string_view script = PathNames::baseName(parts[i]);
            // Cuts just the last extension, so `app.test.js` gives `app.test`. A name whose single
            // dot comes first is left whole.
            if (size_t dot = script.rfind('.'); dot != std::string_view::npos && dot > 0)
                script = script.substr(0, dot);
            if (Text::characterCount(script) >= 3 && !genericScriptNames().contains(script))
                candidates.emplace_back(script);
            break;
        }
    }
    std::vector<std::string> keys;
    for (auto& candidate : candidates)
        if (longerThanTwo(candidate)) keys.push_back(std::move(candidate));
    return keys;
}

std::vector<std::string> processKeywords(const ProcessEntry& entry) { return processKeywords(entry, entry.name()); }

} // namespace Activity
