#pragma once
// Everything under a folder, to compare before and after a run: each entry's path, type and
// mode, a file's bytes and a link's target. Equal states: nothing was made, removed, rewritten
// or re-permissioned.

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

// Relative path → "d 755", "f 644 <bytes>" or "l <target>".
inline std::map<std::string, std::string> folderState(const std::string& root) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> state;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        const std::string path = it->path().string();
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0) continue;
        std::ostringstream entry;
        entry << std::oct << (info.st_mode & 07777) << ' ';
        if (S_ISLNK(info.st_mode)) {
            entry << "l " << fs::read_symlink(it->path(), error).string();
        } else if (S_ISDIR(info.st_mode)) {
            entry << "d";
        } else {
            std::ifstream in(path, std::ios::binary);
            entry << "f " << in.rdbuf();
        }
        // By the entry's own name: `relative` would follow a link and file it as its target.
        state[it->path().lexically_relative(root).string()] = entry.str();
    }
    return state;
}
