#include "BenchmarkSupport/BesideProcesses.h"

#include "Platform/Files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

BesideProcesses::~BesideProcesses() {
    for (pid_t pid : pids_) ::kill(pid, SIGKILL);
    for (pid_t pid : pids_) ::waitpid(pid, nullptr, 0);
}

void BesideProcesses::start(std::vector<std::string> arguments, const posix_spawn_file_actions_t* actions) {
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, argv[0], actions, nullptr, argv.data(), environ) == 0) pids_.push_back(pid);
}

void BesideProcesses::holdFiles(const std::string& folder, int processes, int filesEach) {
    for (int p = 0; p < processes; ++p) {
        const std::string files = folder + "/p" + std::to_string(p);
        Files::makeDirectories(files);
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        for (int f = 0; f < filesEach; ++f) {
            const std::string path = files + "/f" + std::to_string(f);
            if (!Files::exists(path)) {
                const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
                if (fd >= 0) {
                    (void)!::write(fd, "held", 4);
                    ::close(fd);
                }
            }
            ::posix_spawn_file_actions_addopen(&actions, 3 + f, path.c_str(), O_RDONLY, 0);
        }
        start({"/bin/sleep", "600"}, &actions);
        ::posix_spawn_file_actions_destroy(&actions);
    }
}
