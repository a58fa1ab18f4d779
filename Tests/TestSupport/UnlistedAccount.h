#pragma once
// An account /etc/passwd and /etc/group do not list, as for a systemd-homed, LDAP or SSSD
// account, a DynamicUser or a container started with --user (often with no HOME either), and
// running a program as it. Running as it needs root.

#include "Platform/Files.h"
#include "TestSupport/RunProgram.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/types.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

// Its user id and group.
inline constexpr uid_t unlistedAccount = 4242;

// Whether `file` (/etc/passwd, /etc/group) has an entry whose id is `id`.
inline bool listedIn(const std::string& file, unsigned id) {
    std::istringstream lines(Files::read(file).value_or(""));
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::istringstream parts(line);
        for (std::string field; std::getline(parts, field, ':');) fields.push_back(field);
        if (fields.size() > 2 && fields[2] == std::to_string(id)) return true;
    }
    return false;
}

// Runs `program` as `runProgram` does, as user and group `unlistedAccount` with no other
// groups, in `folder` when one is given. Needs root.
inline ProgramRun runUnlisted(const std::string& program, const std::vector<std::string>& args,
                              const std::string& inputFile, const std::vector<std::string>& environment,
                              const std::string& folder = {}) {
    const std::string outputFile = inputFile + ".out";
    ::unlink(outputFile.c_str());
    std::vector<std::string> env = environment;
    std::vector<char*> argv, envp;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        // Only calls that are safe in the child of a program with threads.
        const int in = ::open(inputFile.c_str(), O_RDONLY);
        const int out = ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (in < 0 || out < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0) ::_exit(126);
        if (::setgroups(0, nullptr) != 0 || ::setresgid(unlistedAccount, unlistedAccount, unlistedAccount) != 0 ||
            ::setresuid(unlistedAccount, unlistedAccount, unlistedAccount) != 0)
            ::_exit(126);
        if (!folder.empty() && ::chdir(folder.c_str()) != 0) ::_exit(126);
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    ProgramRun run;
    run.status = waitForProgram(child);
    run.output = Files::read(outputFile).value_or("");
    return run;
}
