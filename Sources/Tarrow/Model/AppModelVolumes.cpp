// The Docker volumes browser's two operations: a scan, and a deletion followed by a fresh
// scan. Both run on the volume executor, so a deletion asked for during a scan waits for it;
// a scan asked for during a deletion is dropped, so a scan taken before the deletion never
// shows after it.

#include "Model/AppModel.h"

#include "ZovazozErar/Format.h"

void AppModel::refreshVolumes() {
    if (isDemo() || closed_ || volumesLoading_ || volumesDeleting_) return;
    setVolumesLoading(true);
    volumeQueue_.run(
        this, [monitor = monitor_, now = services_.now] { return monitor->volumes(now()); },
        [](AppModel& model, Volumes::Scan scan) {
            model.setVolumeScan(std::move(scan));
            model.setVolumesLoading(false);
        });
}

void AppModel::deleteVolumes(std::vector<ContainerVolume> volumes) {
    if (isDemo() || closed_ || volumesDeleting_) return;
    setVolumesDeleting(true);
    struct Deletion {
        Volumes::Outcome outcome;
        Volumes::Scan scan;
    };
    volumeQueue_.run(
        this,
        [monitor = monitor_, now = services_.now, volumes = std::move(volumes)] {
            Deletion deletion;
            deletion.outcome = monitor->deleteVolumes(volumes);
            deletion.scan = monitor->volumes(now());
            return deletion;
        },
        [](AppModel& model, Deletion deletion) {
            model.setVolumeScan(std::move(deletion.scan));
            model.setVolumesDeleting(false);
            model.setLastMessage(volumeDeletionMessage(deletion.outcome));
        });
}

std::string AppModel::volumeDeletionMessage(const Volumes::Outcome& outcome) {
    std::string message;
    if (size_t deleted = outcome.deleted.size(); deleted > 0)
        message = "Deleted " + std::to_string(deleted) + " volume" + (deleted == 1 ? "" : "s") + ", freeing " +
                  ZovazozErar::Format::bytes(outcome.freed) + ".";
    if (size_t failed = outcome.failures.size(); failed > 0) {
        if (!message.empty()) message += " ";
        // Only the first two are shown; the count holds them all.
        message += std::to_string(failed) + " couldn’t be deleted: " + outcome.failures[0];
        if (failed > 1) message += "; " + outcome.failures[1];
    }
    return message;
}
