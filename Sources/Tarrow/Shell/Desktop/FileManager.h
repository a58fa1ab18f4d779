#pragma once
// Showing a file or folder to the user: selected in its folder by the desktop's file manager
// (org.freedesktop.FileManager1 on the session bus), else the folder itself opened.

#include <string>

namespace FileManager {

// Returns at once, false when there is no such file or folder; the file manager answers later.
bool reveal(const std::string& path);

} // namespace FileManager
