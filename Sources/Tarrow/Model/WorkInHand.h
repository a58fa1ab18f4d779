#pragma once
// The app's work in hand: each job posted to an executor and each piece of work off the GUI
// thread, numbered as it begins and counted until it is done (the job has run; the result has
// been handed back, or dropped). With it a caller on the GUI thread waits for the work begun up
// to a moment and not for the work that keeps beginning after it, the refresh loops' next
// rounds: the screenshot tour, before each picture.

#include <cstdint>
#include <memory>

namespace WorkInHand {

// Counts one piece of work as in hand for as long as a copy of it lives, on any thread.
using Held = std::shared_ptr<void>;
Held begin();
// The number of the latest piece of work begun; 0 before any.
uint64_t latest();
// Whether every piece of work numbered `number` or lower is done.
bool doneUpTo(uint64_t number);

} // namespace WorkInHand
