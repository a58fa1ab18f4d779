#pragma once
// Putting a new install folder in place of the old one so that no kill, logout or power loss
// can leave the app missing: the two folders are exchanged in one step, the old one is removed
// afterwards from where the new one stood, and whatever a kill leaves behind (a staging folder,
// or an older copy's half-done swap) is tidied at the next start. One lock, on the folder that
// holds the install folder, keeps two copies of the app from updating at once (two copies run
// when they see different runtime folders).

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace FolderSwap {

// Staging folders beside the install folder: `<prefix>XXXXXX`.
inline constexpr std::string_view stagingPrefix = ".tarrow-update-";

// The lock for updating `installFolder`, held until the object goes away (or the process ends).
class Lock {
public:
    // None when another process holds it, or the folder holding the install folder can't be opened.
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
// `replacement`, and the emptied folders that held it. The caller holds the lock. Returns false,
// changing nothing, when the exchange can't be made.
bool swap(const std::string& dest, const std::string& replacement, const std::function<void(Step)>& reached = nullptr);

// At start: removes staging folders and the leftovers of an older copy's swap beside
// `installFolder` (`<folder>.old` beside a whole folder, or put back in its place when the
// folder is missing). Does nothing while another copy holds the lock.
void tidy(const std::string& installFolder);

// Whether `folder` holds an app (bin/tarrow): only such a folder is ever removed or moved back.
bool holdsApp(const std::string& folder);

// The swap program. `<pid> <dest> <replacement>`: takes the lock (which the app lets go as it
// quits), waits for `pid` to end, swaps, and starts `<dest>/bin/tarrow` in its place (the old
// folder's when the swap couldn't be made); returns only when that start fails.
// `<dest> <replacement>` (install.sh): takes the lock, swaps, and exits 0 when it did.
int finishUpdate(int argc, char** argv);

} // namespace FolderSwap
