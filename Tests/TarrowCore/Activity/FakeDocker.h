#pragma once
// A stand-in `docker` for the volume tests, answering the scan's and the removal's commands
// from fixtures of a real engine's output, with the names and times those fixtures hold.

#include "Activity/Volumes.h"
#include "Environments/Environments.h"
#include "TestSupport/FakeTools.h"
#include "TestSupport/Fixtures.h"
#include "TestSupport/TempDir.h"

#include <map>
#include <string>
#include <vector>

inline const std::string shopDb = "shop_db";
inline const std::string anonymous = "5d41402abc4b2a76b9719d911017c592ae3b5f8e0c1d2e3f4a5b6c7d8e9f0a1b";
inline const std::string dbId = "3f1c2a9b8d7e6f5a4b3c2d1e0f9a8b7c6d5e4f3a2b1c0d9e8f7a6b5c4d3e2f1a";
inline const std::string jobId = "aa11bb22cc33dd44ee55ff6600778899aabbccddeeff00112233445566778899";

inline const std::string listCall = "volume ls --format {{json .}}";
inline const std::string usageCall = "system df -v --format {{json .}}";
inline const std::string idsCall = "ps -aq --no-trunc";

inline Instant at(const char* text) { return *Environments::rfc3339(text); }
inline const Instant scanEnd = at("2024-03-05T12:00:00Z");

// Patient enough for a loaded machine; a test that makes one step hang makes only that step
// quick, so the hang costs a fraction of a second and the other steps never time out.
inline const Volumes::Timeouts patient{10, 10, 10, 10, 10};
inline Volumes::Timeouts quickAt(double Volumes::Timeouts::*step) {
    Volumes::Timeouts timeouts = patient;
    timeouts.*step = 0.3;
    return timeouts;
}

// An answer that never comes in time, whatever the time-out.
inline const std::string hanging = "exec /bin/sleep 86400";
// The time-outs for a scan whose `step` answers `body`: quick at that step only when it hangs.
// An answer that does come keeps the patient time-out, as a crowded machine may take longer
// than a quick one to start even the stand-in.
inline Volumes::Timeouts timeoutsFor(const std::string& body, double Volumes::Timeouts::*step) {
    return body == hanging ? quickAt(step) : patient;
}

inline std::string fixture(const std::string& name) { return fixturePath("environments/" + name); }
inline std::string cat(const std::string& name) { return "cat '" + fixture(name) + "'"; }

// Answers the scan's and the removal's commands, by default from the fixtures, one per command.
class FakeDocker {
public:
    FakeDocker() : tools_(dir_) {
        answers_ = {{"volume ls", cat("docker-volume-ls.jsonl")},
                    {"system df", cat("docker-system-df.json")},
                    {"volume inspect", cat("docker-volume-inspect.json")},
                    {"volume rm", "true"},
                    {"ps -aq", cat("docker-ps-aq.txt")},
                    {"inspect", cat("docker-container-inspect.json")},
                    {"rm", "true"}};
        install();
    }

    // Answers the scan from what a real engine printed (Tests/Fixtures/environments/recorded).
    void recorded() {
        for (const auto& [command, file] :
             std::map<std::string, std::string>{{"volume ls", "docker-volume-ls.jsonl"},
                                                {"volume inspect", "docker-volume-inspect.json"},
                                                {"system df", "docker-system-df.json"},
                                                {"ps -aq", "docker-ps-aq.txt"},
                                                {"inspect", "docker-container-inspect.json"}})
            answers_[command] = cat("recorded/" + file);
        install();
    }

    void answer(const std::string& command, const std::string& body) {
        answers_[command] = body;
        install();
    }
    // The command prints `text` and exits with `status`.
    void print(const std::string& command, const std::string& text, int status = 0) {
        answer(command, "cat '" + dir_.write(command + ".out", text) + "'; exit " + std::to_string(status));
    }

    std::vector<std::string> calls() const { return tools_.calls("docker"); }
    Volumes::Scan scan(const Volumes::Timeouts& timeouts = patient) const {
        return Volumes::docker(timeouts, [] { return scanEnd; });
    }

private:
    void install() {
        // Two-word commands first, so that "inspect …" and "rm …" match only the bare ones.
        std::string body = "case \"$1 $2\" in\n";
        for (const auto& [command, answer] : answers_) {
            if (command.find(' ') != std::string::npos) body += "\"" + command + "\"*) " + answer + " ;;\n";
        }
        for (const auto& [command, answer] : answers_) {
            if (command.find(' ') == std::string::npos) body += command + "\\ *) " + answer + " ;;\n";
        }
        body += "*) exit 64 ;;\nesac\n";
        tools_.add("docker", body);
    }

    TempDir dir_;
    FakeTools tools_;
    std::map<std::string, std::string> answers_;
};
