#pragma once
// What the pills and badges of sessions show: a session's state, how a resource is tied to a
// session, and which assistant a session belongs to.

#include "Kit/PillStyles.h"

#include "Activity/ActivityModel.h"

#include <optional>

namespace SessionStyles {

// A session's state with a dot: "Working", "Waiting for you", "Idle 2 min", "Background".
PillStyle state(SessionInfo::State state, double quietFor);
// How a resource is tied to a session; no link reads "Not Claude", or "Not an agent" while
// Codex is on. Only the link's `how` matters.
PillStyle link(const std::optional<Attribution>& link, bool codexEnabled);
// "Claude" or "Codex" in the assistant's colour.
BadgeStyle assistant(Assistant assistant);

} // namespace SessionStyles
