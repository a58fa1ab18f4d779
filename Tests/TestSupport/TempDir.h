#pragma once
// A temporary folder for one test, removed with everything in it when the test ends.

#include <string>
#include <string_view>

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // `path()` + "/" + `relative`.
    std::string operator/(std::string_view relative) const;
    // Writes a file below the folder, creating its parent folders; returns its full path.
    std::string write(std::string_view relative, std::string_view content) const;
    // `name` made this folder's own, its folder's name appended: for what a stand-in shows the
    // whole account (a session id, the name of a folder), which no other test, no second run
    // and no program of the account then shares.
    std::string own(std::string_view name) const;

private:
    std::string path_;
};

// Sets an environment variable for the life of the object, then restores it.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value); // value nullptr: unset
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string name_;
    bool hadValue_ = false;
    std::string oldValue_;
};
