#pragma once
// One change to the hook's setup at a time, across every process of the user: the app
// installing, refreshing or removing the hook, and an uninstall (the app's or
// `tarrow-hook --uninstall`), which also deletes the data folder. Without it an uninstall
// run during an install can find no hook yet, delete the data folder, and leave the hook the
// install saves a moment later, with its program copy placed in the deleted folder again.

#include "Support/ClaudePaths.h"

#include <string>
#include <vector>

class SetupLock {
public:
    // Waits for the lock: an exclusive flock on the folder that holds the data folder, never on
    // a file inside it, which an uninstall deletes. A thread that holds it already has it at
    // once (the uninstall removes the hook through the installer). Where no lock can be had (a
    // folder that can't be made or a file system without flock), the work goes on unlocked.
    //
    // The folder is made when missing, and goes again as the lock ends when it is still empty
    // then, with the folders above it that this lock made: a setup change that wrote nothing
    // (an uninstall that found nothing) leaves nothing. A lock that waited for a holder which
    // removed the folder so is taken again, on the folder at that path now.
    explicit SetupLock(const ClaudePaths& paths);
    ~SetupLock();
    SetupLock(const SetupLock&) = delete;
    SetupLock& operator=(const SetupLock&) = delete;

private:
    std::string folder_;
    std::vector<std::string> made_; // the folders this lock made, the deepest first
    int fd_ = -1;
};
