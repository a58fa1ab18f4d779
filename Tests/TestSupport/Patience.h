#pragma once
// How long a test waits at most for what is bound to happen (a job's end, a window on screen, a
// scan's result): far longer than that takes on a machine whose every core is busy, so that the
// event, not the machine's speed, ends the wait. Only what never comes waits this long.

namespace Patience {

inline constexpr int milliseconds = 120'000;

} // namespace Patience
