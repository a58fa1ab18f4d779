/*
 * Spawns helper processes that keep files open, and remembers their pids until the destructor
 * kills and reaps them. Both holding methods build a list of descriptor actions through
 * addHeldFiles and pass it to start; the changing holders also get a pipe as standard input, whose
 * write end stays in never_ and serves them as both clock and stop signal.
 */
#include "BenchmarkSupport/BesideProcesses.h"

#include "Platform/Files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

BesideProcesses::~BesideProcesses() {
    for (pid_t pid : pids_) ::kill(pid, SIGKILL);
    // Reaping waits for an exit, so the kill has to come first.
    for (pid_t pid : pids_) ::waitpid(pid, nullptr, 0);
    if (never_ >= 0) ::close(never_);
}

void BesideProcesses::start(std::vector<std::string> arguments, const posix_spawn_file_actions_t* actions) {
    std::vector<char*> argv;
    // The pointers lead into the by-value strings, which must stay unchanged until the spawn.
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // A spawn that fails is passed over silently: no pid is kept, and fewer processes run.
    if (::posix_spawn(&pid, argv[0], actions, nullptr, argv.data(), environ) == 0) pids_.push_back(pid);
}

void BesideProcesses::addHeldFiles(posix_spawn_file_actions_t& actions, const std::string& files, int filesEach) {
    Files::makeDirectories(files);
    for (int f = 0; f < filesEach; ++f) {
        const std::string path = files + "/f" + std::to_string(f);
        // A file left from an earlier call is held as it is.
        if (!Files::exists(path)) {
            const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
            if (fd >= 0) {
                (void)!::write(fd, "held", 4);
                ::close(fd);
            }
        }
        ::posix_spawn_file_actions_addopen(&actions, 3 + f, path.c_str(), O_RDONLY, 0);
    }
}

void BesideProcesses::holdFiles(const std::string& folder, int processes, int filesEach) {
    for (int p = 0; p < processes; ++p) {
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        addHeldFiles(actions, folder + "/p" + std::to_string(p), filesEach);
        start({"/bin/sleep", "600"}, &actions);
        ::posix_spawn_file_actions_destroy(&actions);
    }
}

void BesideProcesses::holdChangingFiles(const std::string& folder, int processes, int filesEach) {
    int never[2] = {-1, -1};
    if (::pipe2(never, O_CLOEXEC) != 0) return;
    // The first number above the held files: with 20 files they take 3 to 22, and the changing one
    // is 23.
    const std::string number = std::to_string(3 + filesEach);
    for (int p = 0; p < processes; ++p) {
        const std::string files = folder + "/p" + std::to_string(p);
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        // First: the files take the numbers from 3 on, whatever this program holds there.
        ::posix_spawn_file_actions_adddup2(&actions, never[0], 0);
        addHeldFiles(actions, files, filesEach);
        // Waits 10 ms at each tick, and ends once the pipe's other end closes.
        start({"/bin/bash", "-c",
               "tick() { read -t 0.01; [ $? -gt 128 ] || exit; }; i=0; while :; do exec " + number +
                   "<\"$1/f$i\"; tick; exec " + number + "<&-; tick; i=$(( (i + 1) % " + std::to_string(filesEach) +
                   " )); done",
               "holder", files},
              &actions);
        ::posix_spawn_file_actions_destroy(&actions);
    }
    ::close(never[0]);
    // Closing the previous write end lets the holders of an earlier call read end of file and
    // exit.
    if (never_ >= 0) ::close(never_);
    never_ = never[1];
}
