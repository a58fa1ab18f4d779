#pragma once
// Claude Code sessions for tests, made from the files the real Claude Code wrote.

#include "Platform/Files.h"
#include "Support/ClaudePaths.h"
#include "Support/Instant.h"
#include "TestSupport/Fixtures.h"

#include <nlohmann/json.hpp>

#include <sys/time.h>
#include <sys/types.h>

#include <algorithm>
#include <optional>
#include <regex>
#include <string>

// A transcript's text with every time stamp moved by the same span, so that its newest line
// was written at `newest`: recorded sessions then count as recent whenever the test runs.
inline std::string movedTranscript(const std::string& text, Instant newest) {
    static const std::regex stamp(R"re("timestamp":"([^"]+)")re");
    std::optional<double> last;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), stamp); it != std::sregex_iterator(); ++it)
        if (auto t = Instant::fromIso8601((*it)[1].str())) last = last ? std::max(*last, t->seconds) : t->seconds;
    if (!last) return text;
    const double shift = newest.seconds - *last;
    std::string out;
    auto copied = text.cbegin();
    for (auto it = std::sregex_iterator(text.begin(), text.end(), stamp); it != std::sregex_iterator(); ++it) {
        const auto t = Instant::fromIso8601((*it)[1].str());
        if (!t) continue;
        out.append(copied, (*it)[0].first);
        out += R"("timestamp":")" + Instant{t->seconds + shift}.iso8601(true) + "\"";
        copied = (*it)[0].second;
    }
    out.append(copied, text.cend());
    return out;
}

// Copies a recorded transcript into the projects folder, its newest line and the file itself
// written at `newest`.
inline void writeRecordedTranscript(const ClaudePaths& paths, const std::string& id, Instant newest) {
    Files::makeDirectories(paths.projectsDir() + "/-home-dev-app");
    const std::string transcript = "/-home-dev-app/" + id + ".jsonl";
    const std::string text = Files::read(recordedClaudeDir() + "/.claude/projects" + transcript).value_or("");
    const std::string path = paths.projectsDir() + transcript;
    Files::writeAtomically(path, movedTranscript(text, newest), 0600);
    const auto whole = static_cast<time_t>(newest.seconds);
    const timeval written{whole, static_cast<suseconds_t>((newest.seconds - static_cast<double>(whole)) * 1e6)};
    const timeval times[2] = {written, written};
    ::utimes(path.c_str(), times);
}

// A live session for a process of the test's own: its session file, with the pid, id and
// status given, and its transcript, last written 20 seconds ago.
inline void writeRecordedSession(const ClaudePaths& paths, pid_t pid, const std::string& id, const std::string& status,
                                 Instant now) {
    auto session = nlohmann::json::parse(
        Files::read(recordedClaudeDir() + "/.claude/sessions/11671.busy.json.example").value_or("{}"));
    session["pid"] = pid;
    session["sessionId"] = id;
    session["status"] = status;
    session.erase("procStart");
    session.erase("pidDomain");
    session["startedAt"] = (now - 1500).milliseconds();
    session["updatedAt"] = session["statusUpdatedAt"] = (now - 20).milliseconds();
    Files::makeDirectories(paths.sessionsDir());
    Files::writeAtomically(paths.sessionsDir() + "/" + std::to_string(pid) + ".json", session.dump(), 0600);
    writeRecordedTranscript(paths, id, now - 20);
}
