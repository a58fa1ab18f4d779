#include "BenchmarkSupport/BenchmarkSupport.h"

#include <cstdlib>
#include <stdexcept>

std::string makeBenchmarkFolder(const std::string& name) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/tarrow-bench-" + name + "-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    return pattern;
}
