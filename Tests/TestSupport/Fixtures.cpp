/*
 * A function-local static makes the copy in its constructor at the first call and removes it in
 * its destructor at exit; a failed copy ends the program with status 2.
 */
#include "TestSupport/Fixtures.h"

#include "TestSupport/BuildPaths.h"

#include "Platform/Files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace {

struct FixturesCopy {
    std::string folder;
    pid_t maker = ::getpid();

    FixturesCopy() {
        const char* base = std::getenv("TMPDIR");
        std::string made = std::string(base && *base ? base : "/tmp") + "/tarrow-fixtures-XXXXXX";
        std::error_code error;
        // mkdtemp writes the unique name over the X's in `made`, so `folder` must be built after
        // it.
        if (::mkdtemp(made.data()) == nullptr) error.assign(errno, std::generic_category());
        folder = made + "/Fixtures";
        if (!error)
            std::filesystem::copy(BuildPaths::fixtures(), folder, std::filesystem::copy_options::recursive, error);
        if (error) {
            std::fprintf(stderr, "Copying the fixtures to %s: %s\n", folder.c_str(), error.message().c_str());
            std::exit(2);
        }
    }
    // A child a test forked that ends with exit() leaves the copy to the program.
    ~FixturesCopy() {
        // Cuts "/Fixtures" off, so the folder mkdtemp made goes too:
        // /tmp/tarrow-fixtures-Ab12Cd/Fixtures gives /tmp/tarrow-fixtures-Ab12Cd.
        if (::getpid() == maker) Files::removeAll(folder.substr(0, folder.rfind('/')));
    }
};

} // namespace

const std::string& fixturesFolder() {
    static const FixturesCopy copy;
    return copy.folder;
}
