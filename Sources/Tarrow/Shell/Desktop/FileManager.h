#pragma once
// Showing a file or folder to the user: selected in its folder by the desktop's file manager
// (org.freedesktop.FileManager1 on the session bus), else the folder itself opened; opening a
// file in its default application. Paths are bytes: a name that is not UTF-8 keeps them.

#include <QUrl>

#include <functional>
#include <string>

namespace FileManager {

// The file: URL of `path`, percent-encoded from its bytes, so that a name that is not UTF-8
// names that file and not a sibling whose name holds U+FFFD in their place.
QUrl fileUrl(const std::string& path);

// Where the URLs go. Tests hand in their own, so that nothing opens.
struct Desktop {
    using Unanswered = std::function<void()>;
    std::function<void(const QUrl& url)> open; // in its default application
    // Selected in its folder by the file manager service; `unanswered` runs when there is no
    // service or it fails.
    std::function<void(const QUrl& url, const Unanswered& unanswered)> showItem;
    static Desktop system();
};

// Each returns at once, false when there is no such file or folder; the desktop answers later.
// Without a file manager service, `reveal` opens the folder that holds the item, never the
// item itself.
bool reveal(const std::string& path, const Desktop& desktop = Desktop::system());
bool open(const std::string& path, const Desktop& desktop = Desktop::system());

} // namespace FileManager
