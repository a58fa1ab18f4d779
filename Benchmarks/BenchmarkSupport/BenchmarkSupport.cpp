/*
 * Reads the running process's own counters from /proc and the POSIX clocks, and draws and writes
 * the files of a generated corpus. CorpusDraw takes its numbers from one seeded engine, so the
 * order of calls to next, unit and seed matters: one draw more or less changes what follows.
 * writeCorpusFile makes the folder, leaves the writing and dating to writeDatedFile, and throws if
 * either the folder or the file cannot be made.
 */
#include "BenchmarkSupport/BenchmarkSupport.h"

#include "Platform/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <stdexcept>

double residentBytes() {
    long pages = 0, resident = 0;
    if (FILE* file = std::fopen("/proc/self/statm", "r")) {
        // Only the second field, the resident pages, is used; a line that does not parse counts as
        // 0.
        if (std::fscanf(file, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(file);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

ThreadIo threadIo() {
    ThreadIo io;
    if (FILE* file = std::fopen("/proc/thread-self/io", "r")) {
        char name[32];
        double value = 0;
        // The space ending the format eats the newline, so the next name starts at its first
        // letter; 31 leaves room for the terminator.
        while (std::fscanf(file, "%31[^:]: %lf ", name, &value) == 2) {
            if (std::strcmp(name, "rchar") == 0) io.readBytes = value;
            if (std::strcmp(name, "wchar") == 0) io.writtenBytes = value;
            if (std::strcmp(name, "syscr") == 0 || std::strcmp(name, "syscw") == 0) io.calls += value;
        }
        std::fclose(file);
    }
    return io;
}

std::string makeBenchmarkFolder(const std::string& name) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/tarrow-bench-" + name + "-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

void writeDatedFile(const std::string& path, const std::string& content, Instant modified) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) throw std::runtime_error("cannot write " + path);
    bool ok = std::fwrite(content.data(), 1, content.size(), file) == content.size();
    // Buffered bytes may fail only at the close, and fclose stands first so that the file is
    // closed even after a short write.
    ok = std::fclose(file) == 0 && ok;
    if (!ok) throw std::runtime_error("cannot write " + path);
    // Rounding down keeps the nanoseconds from going negative: -0.25 becomes -1 s and 750000000
    // ns.
    double whole = std::floor(modified.seconds);
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(whole);
    times[0].tv_nsec = times[1].tv_nsec = static_cast<long>((modified.seconds - whole) * 1e9);
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// A log-normal's mean is exp(m + sigma²/2), so m = -sigma²/2 makes it 1; sigma 1 gives m = -0.5.
CorpusDraw::CorpusDraw(uint64_t seed, size_t meanBytes, Instant end, double spanSeconds, SizeSpread spread)
    : random_(seed),
      spread_(spread),
      size_(-spread.sigma * spread.sigma / 2, spread.sigma),
      mean_(static_cast<double>(meanBytes)),
      end_(end),
      spanSeconds_(spanSeconds) {}

CorpusSession CorpusDraw::next(char uuidVersion) {
    char id[40];
    uint64_t a = random_(), b = random_();
    std::snprintf(id, sizeof id, "%08x-%04x-%c%03x-8%03x-%012llx", static_cast<unsigned>(a >> 32),
                  static_cast<unsigned>(a & 0xffff), uuidVersion, static_cast<unsigned>((a >> 16) & 0xfff),
                  static_cast<unsigned>(b >> 52), static_cast<unsigned long long>(b & 0xffffffffffffULL));
    const auto target =
        static_cast<size_t>(std::clamp(mean_ * size_(random_), mean_ * spread_.smallest, mean_ * spread_.largest));
    // Sessions last up to a few hours; keep their last time stamp before the end.
    const double lead = std::min(4.0 * 3600, spanSeconds_ / 2);
    // With a span of 10 hours the lead is 4, so sessions start 10 to 4 hours before the end.
    const Instant start = end_ - lead - unit_(random_) * (spanSeconds_ - lead);
    return {id, target, start, random_()};
}

double CorpusDraw::unit() { return unit_(random_); }

uint64_t CorpusDraw::seed() { return random_(); }

void writeCorpusFile(const std::string& path, const std::string& content, Instant modified, size_t& files,
                     uint64_t& bytes) {
    const std::string folder = path.substr(0, path.rfind('/'));
    if (!Files::makeDirectories(folder)) throw std::runtime_error("cannot create " + folder);
    writeDatedFile(path, content, modified);
    // Reached only once the file is written, so a throw leaves both counts as they were.
    ++files;
    bytes += content.size();
}
