#pragma once
// A small tmpfs mounted on a temporary folder for the life of the object, to see what a full
// disk does. Mounting needs root (as in CI); elsewhere `mounted()` is false and the test skips.

#include "TestSupport/TempDir.h"

#include <sys/mount.h>

#include <string>

class SmallDisk {
public:
    explicit SmallDisk(long bytes)
        : mounted_(::mount("tarrow-test", dir_.path().c_str(), "tmpfs", 0,
                           ("size=" + std::to_string(bytes) + ",mode=0755").c_str()) == 0) {}
    ~SmallDisk() {
        if (mounted_) ::umount2(dir_.path().c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& path() const { return dir_.path(); }
    std::string operator/(std::string_view relative) const { return dir_ / relative; }

private:
    TempDir dir_;
    bool mounted_;
};
