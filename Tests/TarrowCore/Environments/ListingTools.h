#pragma once
// Stand-ins for the container and VM products' listing commands, on the shared fake tools:
// each answers the exact argument lists it was given with fixed output and exit status.

#include "Environments/Environments.h"
#include "System/ProcessTable.h"

#include "Platform/Files.h"
#include "TestSupport/FakeTools.h"
#include "TestSupport/Fixtures.h"
#include "TestSupport/TempDir.h"

#include <map>
#include <string>
#include <vector>

class ListingTools {
public:
    ListingTools() : tools_(dir_) {}

    // `name` prints `output` and exits with `status` when called with exactly `arguments`,
    // after sleeping `delay` seconds. A tool may be given several argument lists; any other
    // arguments make it exit 64, so a wrong command line shows up as a failure row.
    void add(const std::string& name, const std::vector<std::string>& arguments, const std::string& output,
             int status = 0, double delay = 0) {
        std::string outputFile = dir_.write("outputs/" + name + "." + std::to_string(++answers_), output);
        std::string& cases = cases_[name];
        cases += "if [ \"$*\" = " + quoted(joined(arguments)) + " ]; then\n";
        if (delay > 0) cases += "  sleep " + std::to_string(delay) + "\n";
        cases += "  cat " + quoted(outputFile) + "\n  exit " + std::to_string(status) + "\nfi\n";
        tools_.add(name, cases + "echo \"unexpected: $*\" >&2\nexit 64");
    }

    // `name` forgets its earlier answers and gives only this one from now on.
    void replace(const std::string& name, const std::vector<std::string>& arguments, const std::string& output) {
        cases_.erase(name);
        add(name, arguments, output);
    }

    // The same, answering with a file of Tests/Fixtures/environments.
    void addFixture(const std::string& name, const std::vector<std::string>& arguments, const std::string& fixture) {
        add(name, arguments, read(fixture));
    }

    // `name` never answers: it sleeps until it is ended.
    void addHanging(const std::string& name) { tools_.add(name, "exec sleep 60"); }

    // Finds and runs these tools only.
    ToolRunner& runner() { return tools_.runner(); }

    // The argument lines of every call of `name` so far.
    std::vector<std::string> calls(const std::string& name) const { return tools_.calls(name); }

    // A file of Tests/Fixtures/environments.
    static std::string read(const std::string& fixture) {
        return Files::read(fixturePath("environments/" + fixture)).value_or("");
    }

private:
    static std::string joined(const std::vector<std::string>& words) {
        std::string text;
        for (const auto& word : words) text += (text.empty() ? "" : " ") + word;
        return text;
    }
    static std::string quoted(const std::string& text) {
        std::string result = "'";
        for (char c : text) result += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return result + "'";
    }

    TempDir dir_;
    FakeTools tools_;
    std::map<std::string, std::string> cases_;
    int answers_ = 0;
};

// A process that cannot be alive: pids above 4,194,304 (the kernel's limit) have no /proc
// entry, so the name comes from the command line.
inline ProcessEntry fakeProcess(int32_t pid, std::string command, int64_t memory = 1 << 20, double cpu = 1.5) {
    ProcessEntry entry;
    entry.pid = pid;
    entry.ppid = 1;
    entry.uid = 1000;
    entry.cpu = cpu;
    entry.memory = memory;
    entry.started = Instant{1'800'000'000.0 + pid % 1000};
    entry.command = std::move(command);
    return entry;
}

inline ProcessTable fakeTable(const std::vector<ProcessEntry>& entries) {
    return ProcessTable(Instant{1'800'000'000.0}, entries);
}

// The ids of resources and the names of rows, in order.
inline std::vector<std::string> ids(const std::vector<Resource>& resources) {
    std::vector<std::string> result;
    for (const auto& resource : resources) result.push_back(resource.id);
    return result;
}
inline std::vector<std::string> names(const std::vector<Provider>& rows) {
    std::vector<std::string> result;
    for (const auto& row : rows) result.push_back(row.name);
    return result;
}
