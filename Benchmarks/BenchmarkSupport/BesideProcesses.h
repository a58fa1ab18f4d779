#pragma once
// Processes a benchmark starts to run beside what it measures, as the account's other programs
// run beside the app; ended (SIGKILL) and reaped with this.

#include <spawn.h>
#include <sys/types.h>

#include <string>
#include <vector>

class BesideProcesses {
public:
    BesideProcesses() = default;
    ~BesideProcesses();
    BesideProcesses(const BesideProcesses&) = delete;
    BesideProcesses& operator=(const BesideProcesses&) = delete;

    // Starts `arguments` (the first a path) with `actions` done on its descriptors first.
    void start(std::vector<std::string> arguments, const posix_spawn_file_actions_t* actions = nullptr);
    // `processes` processes of this account holding `filesEach` files each open, as a browser, an
    // editor and its language servers hold thousands: copies of sleep given the files (in
    // `folder`, made where missing) as descriptors from 3 on. They hold them once this returns.
    void holdFiles(const std::string& folder, int processes, int filesEach);
    // The same, but shells that each open or close one more file every 10 ms under one descriptor
    // number, as a log reopened, an editor's swap file or a viewer moving on do, without starting
    // anything: they wait on a pipe nothing is written to, and end once this goes.
    void holdChangingFiles(const std::string& folder, int processes, int filesEach);

private:
    // Adds to `actions` the opening of `filesEach` files in `files` (made where missing) at the
    // descriptors from 3 on.
    static void addHeldFiles(posix_spawn_file_actions_t& actions, const std::string& files, int filesEach);

    std::vector<pid_t> pids_;
    int never_ = -1; // the end of the pipe the changing holders wait on
};
