#pragma once
// The per-core popover's readings: each call of a reader measures one cycle's load of every
// core, off the GUI thread.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// One cycle's per-core loads in percent; none or empty: unreadable.
using CoreLoadReader = std::function<std::optional<std::vector<double>>()>;
// A reader of this computer's cores (no `vmPID`), or of the `cores` cores of the virtual
// machine that process `vmPID` runs.
using CoreLoadSource = std::function<CoreLoadReader(std::optional<int32_t> vmPID, int cores)>;

namespace CoreLoads {

// The live readings: this computer's from /proc/stat, a virtual machine's from its process.
CoreLoadReader reader(std::optional<int32_t> vmPID, int cores);

} // namespace CoreLoads
