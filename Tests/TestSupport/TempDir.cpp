/*
 * Each object here changes something in its constructor, a new folder on disk or an environment
 * variable, and undoes it in its destructor, so the change lasts as long as the object.
 */
#include "TestSupport/TempDir.h"

#include "Platform/Files.h"

#include <cstdlib>
#include <stdexcept>

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/tarrow-test-XXXXXX";
    // mkdtemp replaces the X's in place, so `pattern` then holds the real folder's path.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() { Files::removeAll(path_); }

std::string TempDir::operator/(std::string_view relative) const { return Files::join(path_, relative); }

std::string TempDir::write(std::string_view relative, std::string_view content) const {
    std::string full = *this / relative;
    Files::makeDirectories(Files::parent(full));
    if (auto error = Files::writeAtomically(full, content)) throw std::runtime_error("write failed: " + *error);
    return full;
}

std::string TempDir::own(std::string_view name) const {
    // With the folder /tmp/tarrow-test-Ab12Cd, "session" becomes "session-tarrow-test-Ab12Cd".
    return std::string(name) + "-" + path_.substr(path_.rfind('/') + 1);
}

ScopedEnvironment::ScopedEnvironment(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) {
        hadValue_ = true;
        // Copied because setenv or unsetenv may invalidate getenv's pointer; `hadValue_` tells an
        // empty old value from none.
        oldValue_ = old;
    }
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
}

ScopedEnvironment::~ScopedEnvironment() {
    if (hadValue_) ::setenv(name_.c_str(), oldValue_.c_str(), 1);
    else ::unsetenv(name_.c_str());
}
