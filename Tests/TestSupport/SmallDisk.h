#pragma once
// A small tmpfs mounted on a temporary folder for the life of the object, to see what a full
// disk does. Mounting needs root (as in CI); elsewhere `mounted()` is false and the test skips.

#include "TestSupport/TempDir.h"

#include <sys/mount.h>

#include <string>

class SmallDisk {
public:
    // Mounted on a folder of its own, or on the existing folder `at` (which it hides meanwhile).
    explicit SmallDisk(long bytes, const std::string& at = {})
        : path_(at.empty() ? dir_.path() : at),
          mounted_(::mount("tarrow-test", path_.c_str(), "tmpfs", 0,
                           ("size=" + std::to_string(bytes) + ",mode=0755").c_str()) == 0) {}
    ~SmallDisk() {
        if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& path() const { return path_; }
    std::string operator/(std::string_view relative) const { return path_ + "/" + std::string(relative); }
    // Makes the disk read-only (true when done).
    bool makeReadOnly() const { return ::mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0; }

private:
    TempDir dir_;
    std::string path_;
    bool mounted_;
};
