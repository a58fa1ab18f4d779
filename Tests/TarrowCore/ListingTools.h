#pragma once
// Stand-ins for the container and VM products' listing commands: small scripts in a
// temporary folder that becomes the whole tool search path for the life of the object.

#include "TarrowCore/ProcessTable.h"
#include "TarrowCore/Shell.h"

#include "Support/Fixtures.h"
#include "Support/TempDir.h"

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

class ListingTools {
public:
    ListingTools() : override_({dir_.path()}) {}

    // `name` prints `output` and exits with `status` when called with exactly `arguments`,
    // after sleeping `delay` seconds. A tool may be given several argument lists; any other
    // arguments make it exit 64, so a wrong command line shows up as a failure row.
    void add(const std::string& name, const std::vector<std::string>& arguments, const std::string& output,
             int status = 0, double delay = 0) {
        std::string& cases = cases_[name];
        std::string outputFile = dir_.write(name + "." + std::to_string(++answers_) + ".out", output);
        std::ostringstream answer;
        answer << "if [ \"$*\" = " << quoted(joined(arguments)) << " ]; then\n";
        if (delay > 0) answer << "  /bin/sleep " << delay << "\n";
        answer << "  /bin/cat " << quoted(outputFile) << "\n"
               << "  exit " << status << "\n"
               << "fi\n";
        cases += answer.str();
        install(name, "#!/bin/sh\n" + cases + "echo \"unexpected: $*\" >&2\nexit 64\n");
    }

    // The same, answering with a file of Tests/Fixtures/environments.
    void addFixture(const std::string& name, const std::vector<std::string>& arguments, const std::string& fixture) {
        add(name, arguments, read(fixturePath("environments/" + fixture)));
    }

    // `name` never answers: it sleeps until it is ended.
    void addHanging(const std::string& name) { install(name, "#!/bin/sh\nexec /bin/sleep 60\n"); }

    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream content;
        content << in.rdbuf();
        return content.str();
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
    void install(const std::string& name, const std::string& script) {
        ::chmod(dir_.write(name, script).c_str(), 0755);
    }

    TempDir dir_;
    Shell::SearchPathOverride override_;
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

inline ProcessTable fakeTable(const std::vector<ProcessEntry>& entries) { return ProcessTable(Instant{1'800'000'000.0}, entries); }
