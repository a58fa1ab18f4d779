// The whole app idle as users meet it: the app model over the real monitor and the main window
// on the offscreen platform, on a machine of 2,000 real sleeping processes with 20 Claude Code
// sessions among them, Docker's and Podman's tools installed. The stand-in tools count their
// runs and burn a fixed CPU cost each, as the real ones do. Measured over a period with the
// window shown, then closed: the app's CPU, its children's apart, tool runs per minute and
// resident memory; beside it, htop refreshing every 2 s over the same processes in the same
// period (the baseline the targets are ratios of). Twice: with no engine listening (there also
// on the System screen, which reads every process on every refresh), and with both engines'
// sockets listening (the tools then answer, and unchanged listings back off).
//
// The period is TARROW_IDLE_SECONDS (60 unless set); per-minute figures are scaled to it.

#include "BenchmarkSupport/BenchmarkSupport.h"
#include "BenchmarkSupport/RunningApp.h"
#include "Platform/Files.h"
#include "Shell/MainWindow/MainWindow.h"
#include "System/CommandRunner.h"

#include <QApplication>
#include <QEventLoop>
#include <QStandardPaths>
#include <QTimer>

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int processCount = 2000;
constexpr int sessionCount = 20;

double periodSeconds() {
    const char* set = std::getenv("TARROW_IDLE_SECONDS");
    double seconds = set ? std::atof(set) : 60;
    return seconds > 0 ? seconds : 60;
}

// CPU of the children this process has reaped: the tools the app ran.
double childrenCpu() {
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// CPU a running process has used so far, from its stat file.
double cpuOf(pid_t pid) {
    std::string stat = Files::read("/proc/" + std::to_string(pid) + "/stat").value_or("");
    size_t close = stat.rfind(')');
    if (close == std::string::npos) return 0;
    std::vector<std::string> fields;
    size_t at = close + 2;
    while (at < stat.size() && fields.size() < 15) {
        size_t end = stat.find(' ', at);
        fields.push_back(stat.substr(at, end - at));
        at = end == std::string::npos ? stat.size() : end + 1;
    }
    if (fields.size() < 15) return 0;
    return (std::stod(fields[11]) + std::stod(fields[12])) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

void wait(double seconds) {
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

// 2,000 sleeping processes started with a program of their own, ended and reaped at the end.
class SleepingProcesses {
public:
    explicit SleepingProcesses(int count) {
        for (int i = 0; i < count; ++i) {
            pid_t pid = 0;
            char program[] = "/bin/sleep", seconds[] = "7200";
            char* arguments[] = {program, seconds, nullptr};
            if (::posix_spawn(&pid, program, nullptr, nullptr, arguments, environ) == 0) pids_.push_back(pid);
        }
    }
    ~SleepingProcesses() {
        for (pid_t pid : pids_) ::kill(pid, SIGKILL);
        for (pid_t pid : pids_) ::waitpid(pid, nullptr, 0);
    }
    const std::vector<pid_t>& pids() const { return pids_; }

private:
    std::vector<pid_t> pids_;
};

// A listening Unix socket while the object lives.
class ListeningSocket {
public:
    explicit ListeningSocket(const std::string& path) {
        Files::makeDirectories(Files::parent(path));
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        if (::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(fd_, 64) != 0)
            std::fprintf(stderr, "cannot listen on %s\n", path.c_str());
    }
    ~ListeningSocket() { ::close(fd_); }

private:
    int fd_ = -1;
};

// htop on a terminal of its own, refreshing every 2 s. Its screen output is read and dropped
// by a `cat` of its own, so that the terminal's side is charged to neither htop nor the app.
class Htop {
public:
    Htop() {
        winsize size{};
        size.ws_row = 50;
        size.ws_col = 200;
        pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ == 0) {
            ::setenv("TERM", "xterm-256color", 1);
            ::execlp("htop", "htop", "-d", "20", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        if (pid_ > 0) {
            posix_spawn_file_actions_t actions;
            ::posix_spawn_file_actions_init(&actions);
            ::posix_spawn_file_actions_adddup2(&actions, master_, 0);
            ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
            // It reads until the terminal goes with htop, which it reports as an error.
            ::posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
            char program[] = "cat";
            char* arguments[] = {program, nullptr};
            if (::posix_spawnp(&drain_, program, &actions, nullptr, arguments, environ) != 0) drain_ = -1;
            ::posix_spawn_file_actions_destroy(&actions);
        }
    }
    ~Htop() {
        for (pid_t pid : {pid_, drain_}) {
            if (pid <= 0) continue;
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (master_ >= 0) ::close(master_);
    }
    double cpu() const { return pid_ > 0 ? cpuOf(pid_) : 0; }

private:
    pid_t pid_ = -1;
    pid_t drain_ = -1;
    int master_ = -1;
};

// A home with 20 live sessions on the first sleeping processes, and stand-in docker and podman
// in `tools` that count their runs in a file each and burn about a tenth of a second of CPU.
// The tools stay the same for every home: the app reads the search path once per run.
class Home {
public:
    Home(const std::string& root, const std::string& tools, const std::vector<pid_t>& sessionPids)
        : tools(tools), root_(Files::parent(tools)) {
        home = root + "/home";
        runtime = root + "/run";
        Files::makeDirectories(home + "/.claude/sessions");
        Files::makeDirectories(home + "/.claude/projects/-work-app");
        Files::makeDirectories(tools);
        Files::makeDirectories(runtime);
        const double now = Instant::now().seconds;
        auto ms = [](double seconds) { return std::to_string(static_cast<long long>(seconds * 1000)); };
        for (int i = 0; i < sessionCount && i < static_cast<int>(sessionPids.size()); ++i) {
            std::string pid = std::to_string(sessionPids[i]);
            std::string id = "idle-session-" + std::to_string(i);
            Files::writeAtomically(home + "/.claude/sessions/" + pid + ".json",
                                   R"({"pid":)" + pid + R"(,"sessionId":")" + id +
                                       R"(","cwd":"/work/app","startedAt":)" + ms(now - 3600) +
                                       R"(,"status":"idle","updatedAt":)" + ms(now - 600) + "}");
            Files::writeAtomically(home + "/.claude/projects/-work-app/" + id + ".jsonl",
                                   R"({"type":"user","sessionId":")" + id +
                                       R"(","cwd":"/work/app","message":{"role":"user","content":"hello"}})"
                                       "\n");
        }
        for (const char* tool : {"docker", "podman"}) {
            std::string answer = std::string(tool) == "podman" ? "echo '[]'" : "true";
            Files::writeAtomically(tools + "/" + tool,
                                   "#!/bin/sh\necho \"$*\" >> '" + runsFile(tool) +
                                       "'\ni=0\nwhile [ $i -lt 60000 ]; do i=$((i+1)); done\n" + answer + "\n",
                                   0755);
        }
    }

    std::string runsFile(const std::string& tool) const { return root_ + "/" + tool + ".runs"; }
    int runs(const std::string& tool) const {
        std::ifstream in(runsFile(tool));
        int lines = 0;
        for (std::string line; std::getline(in, line);) ++lines;
        return lines;
    }

    std::string home, runtime;
    const std::string tools;

private:
    std::string root_;
};

// One period's figures.
struct Period {
    double appCpu = 0, childrenCpu = 0, htopCpu = 0, seconds = 0;
    int dockerRuns = 0, podmanRuns = 0;
    double residentMb = 0;
};

Period measure(const Home& home, double seconds) {
    Htop htop;
    wait(2); // htop's start-up is not part of its steady cost
    Period period;
    double app = processCpuSeconds(), children = childrenCpu(), baseline = htop.cpu();
    int docker = home.runs("docker"), podman = home.runs("podman");
    auto started = Instant::now();
    wait(seconds);
    period.seconds = Instant::now() - started;
    period.appCpu = processCpuSeconds() - app;
    period.childrenCpu = childrenCpu() - children;
    period.htopCpu = htop.cpu() - baseline;
    period.dockerRuns = home.runs("docker") - docker;
    period.podmanRuns = home.runs("podman") - podman;
    period.residentMb = residentBytes() / 1e6;
    return period;
}

void report(const char* name, const Period& p) {
    double perMinute = 60 / p.seconds;
    double app = p.appCpu / p.seconds * 100;
    double children = p.childrenCpu / p.seconds * 100;
    double htop = p.htopCpu / p.seconds * 100;
    std::printf(
        "%-34s app %5.2f %% + children %5.2f %% = %5.2f %% of one core | htop %5.2f %% | ratio %4.2f | "
        "docker %4.1f/min podman %4.1f/min | resident %4.0f MB\n",
        name, app, children, app + children, htop, htop > 0 ? (app + children) / htop : 0, p.dockerRuns * perMinute,
        p.podmanRuns * perMinute, p.residentMb);
    std::fflush(stdout);
}

// The app over the given home, measured once `settle` seconds after its start; with
// `systemScreen`, also a period on the System screen, whose lists of the busiest processes
// have every process read on every refresh.
void runApp(const Home& home, const char* label, double seconds, double settle, bool systemScreen) {
    ::setenv("HOME", home.home.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", home.runtime.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home.home + "/.config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home.home + "/.local/share").c_str(), 1);
    ::unsetenv("DOCKER_HOST");
    ::unsetenv("CLAUDE_CONFIG_DIR");
    RunningApp app;
    app.start();
    wait(settle);

    report((std::string(label) + ", window shown").c_str(), measure(home, seconds));
    if (systemScreen) {
        app.model().setSection(AppSection::system);
        wait(2);
        report((std::string(label) + ", System screen").c_str(), measure(home, seconds));
        app.model().setSection(AppSection::activity);
        wait(2);
    }
    // Closed as the user closes it; the tray icon keeps the app running then, but the offscreen
    // platform has no tray, so the benchmark keeps it running in its place.
    QApplication::setQuitOnLastWindowClosed(false);
    // From inside the event loop, as a click closes it: its widgets go when the loop takes over.
    QTimer::singleShot(0, app.shell().window(), &QWidget::close);
    wait(2);
    if (app.shell().window()) std::printf("the closed window is still there\n");
    report((std::string(label) + ", window closed").c_str(), measure(home, seconds));
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // htop is the baseline every ratio is of: without it each ratio would read 0.
    if (QStandardPaths::findExecutable("htop").isEmpty()) {
        std::fprintf(stderr,
                     "htop is not installed; it is this benchmark's baseline (Scripts/dev bench installs it)\n");
        return 1;
    }
    const double seconds = periodSeconds();
    SleepingProcesses sleepers(processCount);
    std::vector<pid_t> sessionPids(sleepers.pids().begin(),
                                   sleepers.pids().begin() + std::min<size_t>(sessionCount, sleepers.pids().size()));
    std::printf("%zu sleeping processes, %d sessions, periods of %.0f s\n", sleepers.pids().size(), sessionCount,
                seconds);

    std::string root = makeBenchmarkFolder("app-idle");
    std::string tools = root + "/tools";
    // The stand-ins first, where the app looks for the products' tools.
    CommandRunner::SearchPathOverride searchPath({tools, "/usr/local/bin", "/usr/bin", "/bin"});
    {
        Home home(root + "/no-engine", tools, sessionPids);
        runApp(home, "no engine listening", seconds, 12, true); // the first refreshes and reads are done
    }
    {
        Home home(root + "/engines", tools, sessionPids);
        ListeningSocket docker(home.runtime + "/docker.sock");
        ListeningSocket podman(home.runtime + "/podman/podman.sock");
        // Idle means the scans of the unchanged listings have backed off to once a minute
        // (after 10, 20 and 40 s).
        runApp(home, "both engines listening", seconds, 80, false);
    }
    Files::removeAll(root);
    return 0;
}
