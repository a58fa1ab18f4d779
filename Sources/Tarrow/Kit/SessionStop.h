#pragma once
// How a screen offers to stop a Claude session. A session in a process of its own is stopped
// as a session; a process that holds several sessions is offered as that process, named with
// every session it ends; a Codex session, or one without a process, is offered no stop.

#include "Activity/ActivityModel.h"

#include <QString>

#include <optional>
#include <string>
#include <vector>

struct SessionStopOffer {
    QString menuText;                       // "Stop Session…", or the process and what it ends
    std::optional<TrackedResource> process; // set: stop this process with `title`
    QString title;
    bool operator==(const SessionStopOffer&) const = default;
};

namespace SessionStop {

// `sessions` are those that tell who else lives in the session's process; `names` those the
// snapshot read.
std::optional<SessionStopOffer> offer(const SessionInfo& info, const std::vector<SessionInfo>& sessions,
                                      const ProcessNames& names);

// The resource a stop of one process asks the model to stop.
TrackedResource processTarget(const ProcessEntry& process, const std::string& name);

} // namespace SessionStop
