#pragma once
// Putting a new install folder in place of the old one so that no kill, logout or power loss
// can leave the app missing: the two folders are exchanged in one step, the old one is removed
// afterwards from where the new one stood, and the staging folders a kill leaves behind (the
// app's and install.sh's) are tidied at the next start. Nothing else beside the install folder
// is ever touched: a `tarrow.old` there is the user's. One lock, on the folder that holds the
// install folder, keeps two copies of the app, or the app and install.sh, from updating at once
// (two copies run when they see different runtime folders).

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace FolderSwap {

// Staging folders beside the install folder: `<prefix>XXXXXX`, the app's and install.sh's.
inline constexpr std::string_view stagingPrefix = ".tarrow-update-";
inline constexpr std::string_view installStagingPrefix = ".tarrow-install-";

// Set for the app the swap program starts when the swap failed: why, in the system's words.
inline constexpr const char* failureVariable = "TARROW_UPDATE_SWAP_FAILED";

// The lock for updating `installFolder`, held until the object goes away (or the process ends).
class Lock {
public:
    // None when another process holds it (errno EWOULDBLOCK), or the folder holding the install
    // folder can't be opened or locked (errno says why).
    static std::optional<Lock> tryTake(const std::string& installFolder);
    // Waits for it; none when the folder can't be opened.
    static std::optional<Lock> take(const std::string& installFolder);
    Lock(Lock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Lock& operator=(Lock&& other) noexcept;
    Lock(const Lock&) = delete;
    ~Lock();

private:
    static std::optional<Lock> lock(const std::string& installFolder, int how);
    explicit Lock(int fd) : fd_(fd) {}
    int fd_;
};

// The points a swap passes; a test stops it at each to see what a kill there leaves.
enum class Step { started, exchanged, removed };

// Exchanges `dest` and `replacement` (a folder beside it), then removes the old folder, now at
// `replacement`, and the emptied folders that held it. The caller holds the lock. Returns 0, or
// the error number, changing nothing, when the exchange can't be made (ENOENT: no app at
// `replacement`). An old folder that stays (`removeStaging` failed) is told on standard error
// and left to the next tidy: the swap itself was made.
int swap(const std::string& dest, const std::string& replacement, const std::function<void(Step)>& reached = nullptr);

// Removes a staging folder of ours whole, also when it holds an old install folder with a
// folder the user made read-only: every folder in it is made the owner's to change first (links
// are never followed). Returns 0, or the error number of what stopped the removal.
int removeStaging(const std::string& folder);

// A staging folder a tidy couldn't remove, and the error number of why.
struct Leftover {
    std::string folder;
    int error = 0;
};

// At start: removes the staging folders beside `installFolder` that a kill left, and tells of the
// first one that stays. Does nothing while another copy or install.sh holds the lock: its staging
// is in use.
std::optional<Leftover> tidy(const std::string& installFolder);

// Whether `folder` holds an app (bin/tarrow): only such a folder is swapped in.
bool holdsApp(const std::string& folder);

// The swap program. `<pid> <dest> <replacement>`: takes the lock (which the app lets go as it
// quits), waits for `pid` to end (a zombie has ended), swaps, and starts `<dest>/bin/tarrow` in
// its place (the old folder's when the swap couldn't be made, with `failureVariable` set);
// returns only when that start fails.
// `<dest> <replacement>` (install.sh, which holds the lock): swaps, and exits 0 when it did.
int finishUpdate(int argc, char** argv);

} // namespace FolderSwap
