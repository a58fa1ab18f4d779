#pragma once
// Starting a program the way a hook is started: standard input from a file, standard
// output and error collected in a file beside it, a chosen environment.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

// This process's environment with the named variables replaced or added ("NAME=value").
inline std::vector<std::string> environmentWith(const std::vector<std::string>& overrides) {
    std::vector<std::string> out;
    for (char** e = environ; *e; ++e) {
        std::string_view entry = *e;
        bool replaced = false;
        for (const auto& o : overrides)
            if (entry.substr(0, o.find('=') + 1) == std::string_view(o).substr(0, o.find('=') + 1)) replaced = true;
        if (!replaced) out.emplace_back(entry);
    }
    out.insert(out.end(), overrides.begin(), overrides.end());
    return out;
}

// Starts `program` with `args` (argv[0] included); both outputs are appended to
// `outputFile`. The process id, or -1.
inline pid_t startProgram(const std::string& program, const std::vector<std::string>& args,
                          const std::string& inputFile, const std::string& outputFile,
                          const std::vector<std::string>& environment) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, inputFile.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> env = environment;
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Whether the program started has ended; it is left for `waitForProgram` to collect.
inline bool programEnded(pid_t pid) {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

// The exit status, 128 + the signal, or -1.
inline int waitForProgram(pid_t pid) {
    int status = 0;
    if (pid <= 0 || ::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

struct ProgramRun {
    int status = -1;
    std::string output; // standard output and error together
};

inline ProgramRun runProgram(const std::string& program, const std::vector<std::string>& args,
                             const std::string& inputFile, const std::vector<std::string>& environment) {
    const std::string outputFile = inputFile + ".out";
    ::unlink(outputFile.c_str());
    ProgramRun run;
    run.status = waitForProgram(startProgram(program, args, inputFile, outputFile, environment));
    std::ifstream in(outputFile);
    std::stringstream text;
    text << in.rdbuf();
    run.output = text.str();
    return run;
}
