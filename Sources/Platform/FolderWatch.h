#pragma once
// Tells which entries of a few folders were written, made, removed, renamed or had their
// status changed since it was last asked (inotify), without looking at each entry: for small
// files asked about very often that change seldom, such as the session files a clean-up looks
// at before each path. Every write through this machine's kernel is told, in place too and
// whatever the file system's clock made of the file's times.

#include <sys/types.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

class FolderWatch {
public:
    FolderWatch();
    ~FolderWatch();
    FolderWatch(FolderWatch&& other) noexcept;
    FolderWatch& operator=(FolderWatch&&) = delete;
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // Starts telling what happens to `folder`'s entries (links followed to it); true when it
    // is watched, now or already. False when it can't be (no folder there, the account's
    // watches used up): what is in it must then be looked at entry by entry.
    bool watch(const std::string& folder);
    bool watches(const std::string& folder) const { return folders_.contains(folder); }

    struct Changes {
        // Anything in every folder that was watched may have changed: the kernel dropped what
        // it had to tell, or a watched folder was removed, moved, or its path now leads to
        // another. Those folders are watched no more (`watch` may take them up again).
        bool lost = false;
        // The entries each folder, as given to `watch`, told of; a name may come more than once.
        std::vector<std::pair<std::string, std::string>> named;
    };
    // How far `changes` makes sure of what it tells.
    enum class Check {
        // Each folder's path is looked at too (a stat each): a parent renamed or replaced
        // is told by nothing else.
        paths,
        // What the kernel told alone: one call however many folders are watched, for where
        // it is asked very often and the paths are checked now and then.
        told,
    };
    // What happened since the last call (since `watch`, for a folder watched since).
    Changes changes(Check check = Check::paths);

private:
    struct Watched {
        int descriptor = -1;
        dev_t device = 0;
        ino_t inode = 0;
    };
    void forgetAll();

    int fd_ = -1;
    std::map<std::string, Watched> folders_;
};
