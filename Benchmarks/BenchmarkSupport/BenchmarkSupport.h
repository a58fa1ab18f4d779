#pragma once
// Helpers shared by the benchmark programs.

#include <string>

// A fresh folder under TMPDIR (or /tmp) for a benchmark's generated corpus.
std::string makeBenchmarkFolder(const std::string& name);
