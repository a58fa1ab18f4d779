#pragma once
// The app model's actions on a session and on what sessions started: opening a session from
// anywhere, the two kinds of stop request and carrying one out once confirmed, opening a
// session where it runs, and the Docker volumes browser's scan
// and deletion. Results reach the model through its setters.

#include "Model/ModelTypes.h"

#include "Activity/ActivityModel.h"
#include "Activity/Volumes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class AppModel;
class RefreshLoops;
struct ModelServices;

class SessionActions {
public:
    SessionActions(AppModel& model, const ModelServices& services, RefreshLoops& loops);

    void show(const std::string& sessionId);
    void requestStop(const SessionInfo& session);
    void requestStop(const std::vector<TrackedResource>& targets, const std::optional<std::string>& title);
    void perform(const StopRequest& request);
    void openInClaude(const SessionInfo& session);
    void showFolder(const std::string& folder);
    void openFile(const std::string& path);
    std::optional<int32_t> dockerVMPID() const;

    // Both run on the volume executor, so a deletion asked for during a scan waits for it; a
    // scan asked for during a deletion is dropped, so a scan taken before the deletion never
    // shows after it.
    void refreshVolumes();
    void deleteVolumes(std::vector<ContainerVolume> volumes);
    static std::string volumeDeletionMessage(const Volumes::Outcome& outcome);

private:
    AppModel& model_;
    const ModelServices& services_;
    RefreshLoops& loops_;
};
