#pragma once
// Helpers shared by the benchmark programs.

#include "Support/Instant.h"

#include <string>

// A fresh folder under TMPDIR (or /tmp) for a benchmark's generated corpus.
std::string makeBenchmarkFolder(const std::string& name);

// Writes a generated file whole and dates it `modified`, as the tool that wrote it would
// have. Throws std::runtime_error when it cannot be written.
void writeDatedFile(const std::string& path, const std::string& content, Instant modified);
