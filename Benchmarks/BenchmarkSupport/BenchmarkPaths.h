#pragma once
// Where the benchmarks find files of this source tree. The build writes the paths into one
// generated source (BenchmarkPaths.cpp in the build folder) rather than into compile definitions,
// which would make the files compiled with them differ between two checkouts and miss the
// compiler cache in a fresh clone.

namespace BenchmarkPaths {
const char* connector(); // Resources/connector, the companion plug-in's marketplace
} // namespace BenchmarkPaths
