/*
 * Builds a made-up Codex folder from two fixed tables and reads it back through CodexIndex, so the
 * demo's figures come from files rather than being filled in by hand. Replies are generated per
 * thread, the week's replies are turned into rising percentages, and both go into one rollout file
 * per thread plus an index file. Instants are offsets from one `now`, which has to be the same
 * throughout a run. The files must be written before the store is opened, since writing begins by
 * emptying the folder that also holds the database.
 */
#include "Demo/DemoCodex.h"

#include "Demo/DemoPicture.h"

#include "Codex/CodexIndex.h"
#include "Codex/CodexPaths.h"
#include "Platform/Files.h"
#include "Store/IndexStore.h"
#include "Usage/PlanBudget.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

namespace DemoData {

namespace {

struct Thread {
    const char* id;
    const char* title;
    const char* folder;
    const char* originator;
    const char* model;
    double started;              // seconds before now
    std::optional<double> ended; // seconds before now; none while open
    bool working;                // a turn is under way
};
// Positions matter: Command::thread and TokenEvent::thread are indexes into this table, and
// `codex` pairs the first two entries with running processes. Adding or reordering threads means
// adjusting those as well. The texts go into JSON unescaped, so they must hold no quotes or
// backslashes.
const Thread threads[] = {
    {"019a7c10-2b4e-7f31-9a55-0c1d2e3f4a01", "Migrate billing webhooks", "payments-api", "Codex Desktop",
     "gpt-5.5-codex", 14400, std::nullopt, true},
    {"019a7c10-2b4e-7f31-9a55-0c1d2e3f4a02", "Tidy flaky end-to-end tests", "storefront", "codex_cli_rs",
     "gpt-5.5-codex", 4800, std::nullopt, false},
    {"019a7c10-2b4e-7f31-9a55-0c1d2e3f4a03", "Write the onboarding guide", "docs-site", "Codex Desktop", "gpt-5.5",
     1123200, 21600, false},
};

struct Command {
    int thread;
    double before; // seconds before now
    const char* text;
};
// Each command has to fall within its thread's life. Thread 2 ended 21600 s ago, so its command at
// 25200 s ago still fits.
const Command commands[] = {
    {0, 2115, "docker run -d --name billing-webhooks-mock -p 4010:4010 stoplight/prism:5 mock openapi.yaml"},
    {0, 1200, "npm test -- webhooks"},
    {0, 240, "git diff --stat"},
    {1, 4200, "npx playwright test --repeat-each 5"},
    {1, 2400, "npx playwright test checkout.spec.ts"},
    {2, 25200, "npm run build"},
};

// One made-up model reply of a thread.
struct TokenEvent {
    int thread;
    Instant at;
    int64_t output;
};

constexpr double weeklyLimit = 36; // percent used at the newest reading
constexpr double resetIn = 190800; // the weekly window resets 53 hours from now

Instant startOf(const Thread& t, Instant now) { return now - t.started; }
// An open thread ends at `now`, which also becomes its file's modification time and its
// updated_at.
Instant endOf(const Thread& t, Instant now) { return t.ended ? now - *t.ended : now; }

// Steps through each thread's life, every 10 minutes for an open thread and every hour for an
// ended one. The end itself is excluded: thread 0 gets 24 replies, from 14400 s to 600 s ago. The
// result is grouped by thread, not ordered by time.
std::vector<TokenEvent> tokenEvents(Instant now, const LocalCalendar& calendar) {
    std::vector<TokenEvent> events;
    for (int i = 0; i < static_cast<int>(std::size(threads)); ++i) {
        const Thread& thread = threads[i];
        const Instant start = startOf(thread, now);
        const Instant end = endOf(thread, now);
        const double step = thread.ended ? 3600 : 600;
        for (Instant at = start; at < end; at = at + step) {
            if (thread.ended) {
                const int hour = calendar.hour(at);
                const int weekday = calendar.weekday(at);
                // Hours 9 to 18 count, both included. Only the ended thread, which spans many
                // days, is thinned out this way.
                if (hour < 9 || hour > 18 || weekday == 1 || weekday == 7) continue;
            }
            // The running count over all threads varies the output without randomness, within 2000
            // to 10999: the first three replies of thread 0 get 2000, 9919 and 8838. Thread 2, the
            // only one that depends on the calendar, comes last, so the outputs of the other two
            // are the same on every run.
            const int64_t n = static_cast<int64_t>(events.size());
            events.push_back({i, at, 2000 + (n * 7919 + i * 104729) % 9000});
        }
    }
    return events;
}

// The weekly percentage after each event of the week, by instant: it climbs with the output
// and reaches the limit's reading at the newest event.
std::map<Instant, double> weeklyPercents(const std::vector<TokenEvent>& events, Instant weekStart) {
    std::vector<TokenEvent> week;
    std::copy_if(events.begin(), events.end(), std::back_inserter(week),
                 [&](const TokenEvent& e) { return e.at >= weekStart; });
    // The running sum below needs time order across threads, while the events arrive thread by
    // thread.
    std::stable_sort(week.begin(), week.end(), [](const TokenEvent& a, const TokenEvent& b) { return a.at < b.at; });
    int64_t total = 0;
    for (const TokenEvent& e : week) total += e.output;
    total = std::max<int64_t>(total, 1);
    std::map<Instant, double> percents;
    int64_t sum = 0;
    for (const TokenEvent& e : week) {
        sum += e.output;
        // Threads 0 and 1 start 9600 s apart, a multiple of their 600 s step, so their replies
        // share instants. The later one overwrites the entry with the larger sum, and both threads
        // then report the same percentage.
        percents[e.at] = static_cast<double>(sum) * weeklyLimit / static_cast<double>(total);
    }
    return percents;
}

// Writes each rollout line in Codex's own shape: the instant first, then a running line
// number, the envelope type and the payload.
class RolloutWriter {
public:
    // `payload` must be finished JSON, as it is inserted unchanged. Each call uses up a number, so
    // lines must be made in the order they are written.
    std::string line(Instant at, const char* type, const std::string& payload) {
        return R"({"timestamp":")" + at.iso8601(true) + R"(","n":)" + std::to_string(++number_) + R"(,"type":")" +
               type + R"(","payload":)" + payload + "}";
    }

private:
    int64_t number_ = 0;
};

std::string percentText(double percent) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f", percent);
    return buffer;
}

// Puts the lines together by kind, not by instant: the session's head, its replies, its commands,
// then the state of its last turn. A command from 2115 s ago thus follows a reply from 600 s ago,
// each with its own timestamp.
std::string rolloutOf(int i, const std::vector<TokenEvent>& events, const std::map<Instant, double>& percents,
                      Instant reset, Instant now, RolloutWriter& writer) {
    const Thread& thread = threads[i];
    const Instant start = startOf(thread, now);
    const std::string cwd = projectFolder(thread.folder);
    std::vector<std::string> lines;
    lines.push_back(writer.line(start, "session_meta",
                                R"({"id":")" + std::string(thread.id) + R"(","timestamp":")" + start.iso8601(true) +
                                    R"(","cwd":")" + cwd + R"(","originator":")" + thread.originator +
                                    R"(","cli_version":"0.164.0","source":"vscode","model_provider":"openai"})"));
    lines.push_back(writer.line(start, "turn_context",
                                R"({"turn_id":"t0","cwd":")" + cwd + R"(","model":")" + thread.model + R"("})"));
    const std::string resetSeconds = std::to_string(static_cast<int64_t>(std::floor(reset.seconds)));
    for (const TokenEvent& e : events) {
        if (e.thread != i) continue;
        // The other counts derive from the output so that they stay consistent: an output of 2000
        // gives 66000 input, 56000 of it cached, and 666 reasoning tokens. Cached stays below
        // input for every output.
        const int64_t o = e.output;
        lines.push_back(writer.line(e.at, "token_usage_record",
                                    R"({"usage":{"input_tokens":)" + std::to_string(3 * o + 60000) +
                                        R"(,"cached_input_tokens":)" + std::to_string(2 * o + 52000) +
                                        R"(,"cache_write_input_tokens":0,"output_tokens":)" + std::to_string(o) +
                                        R"(,"reasoning_output_tokens":)" + std::to_string(o / 3) + "}}"));
        // Replies from before the weekly window have no percentage and write only their usage
        // record.
        if (auto percent = percents.find(e.at); percent != percents.end())
            lines.push_back(writer.line(
                e.at, "event_msg",
                R"({"type":"token_count","info":{},"rate_limits":{"limit_id":"codex","primary":{"used_percent":)" +
                    percentText(percent->second) + R"(,"window_minutes":10080,"resets_at":)" + resetSeconds +
                    R"(},"secondary":null,"credits":{"has_credits":false},"plan_type":"plus"}})"));
    }
    // `j` counts only this thread's commands, so the call ids of thread 0 are c00, c01 and c02,
    // and that of thread 2 is c20.
    for (int j = 0; const Command& command : commands) {
        if (command.thread != i) continue;
        const Instant at = now - command.before;
        const std::string callId = "c" + std::to_string(i) + std::to_string(j++);
        // The input is source code inside a JSON string, hence the escaped quotes. The last piece
        // contains `)"`, which would end a plain raw string early, so it uses the delimiter x.
        lines.push_back(writer.line(at, "response_item",
                                    R"({"type":"custom_tool_call","call_id":")" + callId +
                                        R"(","name":"exec","input":"await tools.exec_command({ cmd: \")" +
                                        command.text + R"(\", workdir: \")" + cwd + R"x(\" })"})x"));
        // The same call id ties the output to its call. The newest command is 240 s old, so an
        // answer 12 s later still lies in the past.
        lines.push_back(writer.line(at + 12, "response_item",
                                    R"({"type":"custom_tool_call_output","call_id":")" + callId +
                                        R"(","output":[{"type":"input_text","text":"ok"}]})"));
    }
    // A start with no completion after it leaves the turn open; the other threads finish theirs 60
    // s before their end.
    if (thread.working)
        lines.push_back(writer.line(now - 30, "event_msg", R"({"type":"task_started","turn_id":"t9"})"));
    else
        lines.push_back(
            writer.line(endOf(thread, now) - 60, "event_msg", R"({"type":"task_complete","turn_id":"t9"})"));
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    return text;
}

void setModified(const std::string& path, Instant at) {
    // Rounding down keeps the nanoseconds from going negative: 100.25 becomes 100 s and 250000000
    // ns.
    const double whole = std::floor(at.seconds);
    const timespec time{static_cast<time_t>(whole), static_cast<long>((at.seconds - whole) * 1e9)};
    const timespec times[2] = {time, time};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

} // namespace

void writeRollouts(const std::string& folder, Instant now, const LocalCalendar& calendar) {
    if (folder.empty()) return;
    // Everything in the folder goes, an earlier run's database included, so it must be one that
    // belongs to the demo alone.
    Files::removeAll(folder);
    const CodexPaths paths{folder};
    const Instant reset = now + resetIn;
    const std::vector<TokenEvent> events = tokenEvents(now, calendar);
    // 604800 s is the 10080 minutes written as the window's length, and the two must agree. With
    // the reset 190800 s ahead, the week began 414000 s ago, after thread 2 started.
    const std::map<Instant, double> percents = weeklyPercents(events, reset - 604800);
    // Shared by all threads, so line numbers run on from one file to the next.
    RolloutWriter writer;
    std::string index;
    for (int i = 0; i < static_cast<int>(std::size(threads)); ++i) {
        const Thread& thread = threads[i];
        const Instant start = startOf(thread, now);
        const std::string day = calendar.localDate(start);
        char dayFolder[16];
        // Slices a YYYY-MM-DD date into year, month and day folders: 2026-03-09 becomes
        // /2026/03/09.
        std::snprintf(dayFolder, sizeof dayFolder, "/%.4s/%.2s/%.2s", day.c_str(), day.c_str() + 5, day.c_str() + 8);
        const std::string dir = paths.sessionsDir() + dayFolder;
        Files::makeDirectories(dir, 0700);
        // The time in the name is the same for every thread; the id keeps the names apart.
        const std::string file = dir + "/rollout-2026-01-01T00-00-00-" + thread.id + ".jsonl";
        Files::writeAtomically(file, rolloutOf(i, events, percents, reset, now, writer), 0600);
        // Has to follow the write, which would set the time to the present.
        setModified(file, endOf(thread, now));
        index += R"({"id":")" + std::string(thread.id) + R"(","thread_name":")" + thread.title + R"(","updated_at":")" +
                 endOf(thread, now).iso8601(true) + "\"}\n";
    }
    Files::writeAtomically(paths.indexFile(), index, 0600);
}

std::optional<Codex> codex(const std::string& folder, Instant now, const LocalCalendar& calendar,
                           const std::vector<int32_t>& openPIDs) {
    // An empty folder would put the database at /index.sqlite.
    if (folder.empty()) return std::nullopt;
    writeRollouts(folder, now, calendar);
    auto store = IndexStore::open(folder + "/index.sqlite");
    if (!store) return std::nullopt;
    CodexIndex reader(store, now);
    reader.refresh(CodexPaths{folder}, now, 0, 300'000'000);

    Codex codex;
    codex.sessions = reader.allSessions();
    for (const CodexSession& session : codex.sessions)
        if (auto title = reader.title(session.id)) codex.titles[session.id] = *title;
    if (auto limits = reader.limits()) codex.plan = limits->asPlan();
    codex.snapshots = reader.snapshots();
    // The plan must be filled in before this, as it sets where the week starts; without limits it
    // keeps its default value.
    codex.agg = reader.summarize(now, PlanMath::weekStart(codex.plan), std::nullopt, calendar);
    codex.commands = reader.allCommands();

    codex.activity.sessions = codex.sessions;
    codex.activity.titles.insert(codex.titles.begin(), codex.titles.end());
    // These are the two threads without an end. `openPIDs` needs at least two entries, or at()
    // throws std::out_of_range.
    codex.activity.open = {{threads[0].id, openPIDs.at(0)}, {threads[1].id, openPIDs.at(1)}};
    codex.activity.commands = codex.commands;
    return codex;
}

} // namespace DemoData
