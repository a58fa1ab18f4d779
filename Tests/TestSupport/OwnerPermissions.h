#pragma once
// For the life of the object the calling thread is held to file permissions as any user is:
// root's power to read, write and search past them and to change what it doesn't own is set
// aside, so a test run as root (as in CI) sees what a read-only folder does to a user. It is a
// thread's own: other threads keep theirs, a child forked from this thread has none, a program
// it then executes gets them back. For a user other than root nothing changes.

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

class OwnerPermissions {
public:
    OwnerPermissions() {
        if (::syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct held[2] = {saved_[0], saved_[1]};
        for (int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            held[capability / 32].effective &= ~(1u << (capability % 32));
        changed_ = ::syscall(SYS_capset, &header_, held) == 0;
    }
    ~OwnerPermissions() {
        if (changed_) ::syscall(SYS_capset, &header_, saved_);
    }
    OwnerPermissions(const OwnerPermissions&) = delete;
    OwnerPermissions& operator=(const OwnerPermissions&) = delete;

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
    bool changed_ = false;
};
