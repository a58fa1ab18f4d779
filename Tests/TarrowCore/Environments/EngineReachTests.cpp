#include "Environments/EngineReach.h"

#include "Platform/Files.h"
#include "ListingTools.h"
#include "TestSupport/TempDir.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>

using Environments::EnginePlaces;
using Environments::EngineReach;

namespace {

// A Unix socket at `path`: listening while the object lives, or, with `listening` false, a
// socket file nobody listens on (the engine stopped without removing it).
class SocketFile {
public:
    SocketFile(const std::string& path, bool listening) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        bound_ = ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                 (!listening || ::listen(fd_, 4) == 0);
        if (!listening) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~SocketFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool bound() const { return bound_; }

private:
    int fd_ = -1;
    bool bound_ = false;
};

// Places inside `dir` only: no variable set, the system sockets and the config in `dir`.
EnginePlaces placesIn(const TempDir& dir) {
    EnginePlaces places;
    places.dockerConfig = dir / "docker-config";
    places.runtimeFolder = dir / "run-user";
    places.systemDocker = dir / "var-run-docker.sock";
    places.systemPodman = dir / "run-podman.sock";
    Files::makeDirectories(dir / "run-user/podman");
    Files::makeDirectories(places.dockerConfig);
    return places;
}

// The docker tool keeps a context's metadata under the SHA-256 of its name.
std::string contextFolderName(const std::string& name) {
    if (name == "remote") return "b71199ebd070b36beab7317920c2c2f1d777df8d05e5527d8458fda57cb17a7a";
    if (name == "far") return "512eea46ceb3921dff4363c7069d89d4964d1d9fccaa0f411851a7aa60a5c868";
    return name;
}

} // namespace

TEST(EngineReach, DockerSocketAbsentRefusingNotASocketOrListening) {
    TempDir dir;
    EnginePlaces places = placesIn(dir);
    // Nothing anywhere.
    EXPECT_EQ(Environments::dockerReach(places), EngineReach::down);
    // A regular file where the socket should be.
    Files::writeAtomically(places.systemDocker, "not a socket");
    EXPECT_EQ(Environments::dockerReach(places), EngineReach::down);
    ::unlink(places.systemDocker.c_str());
    // A socket file left behind by an engine that stopped.
    {
        SocketFile stale(places.systemDocker, false);
        ASSERT_TRUE(stale.bound());
        EXPECT_EQ(Environments::dockerReach(places), EngineReach::down);
    }
    ::unlink(places.systemDocker.c_str());
    // The system engine listening; then the rootless one alone.
    {
        SocketFile engine(places.systemDocker, true);
        ASSERT_TRUE(engine.bound());
        EXPECT_EQ(Environments::dockerReach(places), EngineReach::answers);
    }
    ::unlink(places.systemDocker.c_str());
    SocketFile rootless(dir / "run-user/docker.sock", true);
    ASSERT_TRUE(rootless.bound());
    EXPECT_EQ(Environments::dockerReach(places), EngineReach::answers);
}

TEST(EngineReach, DockerHostAndContextsNameTheOnlySocketToTry) {
    TempDir dir;
    EnginePlaces places = placesIn(dir);
    SocketFile engine(places.systemDocker, true);
    SocketFile other(dir / "other.sock", true);
    ASSERT_TRUE(engine.bound() && other.bound());

    struct Case {
        std::optional<std::string> host;
        std::optional<std::string> context; // DOCKER_CONTEXT
        EngineReach reach;
    };
    // The context "remote" points at a missing socket; "far" at a TCP address.
    std::string meta = places.dockerConfig + "/contexts/meta/";
    Files::makeDirectories(meta + contextFolderName("remote"));
    Files::writeAtomically(
        meta + contextFolderName("remote") + "/meta.json",
        R"({"Name":"remote","Endpoints":{"docker":{"Host":"unix://)" + dir / "gone.sock" + R"("}}})");
    Files::makeDirectories(meta + contextFolderName("far"));
    Files::writeAtomically(meta + contextFolderName("far") + "/meta.json",
                           R"({"Name":"far","Endpoints":{"docker":{"Host":"tcp://10.0.0.5:2376"}}})");
    const Case cases[] = {
        {std::nullopt, std::nullopt, EngineReach::answers},
        // DOCKER_HOST wins over the system socket that listens.
        {"unix://" + dir / "gone.sock", std::nullopt, EngineReach::down},
        {"unix://" + dir / "other.sock", std::nullopt, EngineReach::answers},
        // A TCP or SSH engine cannot be checked without a connection of its own: the tool says.
        {"tcp://127.0.0.1:1", std::nullopt, EngineReach::answers},
        {"ssh://me@host", std::nullopt, EngineReach::answers},
        {std::nullopt, "remote", EngineReach::down},
        {std::nullopt, "far", EngineReach::answers},
        {std::nullopt, "default", EngineReach::answers},
        // A context without readable metadata: the tool says.
        {std::nullopt, "unknown", EngineReach::answers},
        // DOCKER_HOST over the context.
        {"unix://" + dir / "other.sock", "remote", EngineReach::answers},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host.value_or("-") + " / " + c.context.value_or("-"));
        EnginePlaces set = places;
        set.dockerHost = c.host;
        set.dockerContext = c.context;
        EXPECT_EQ(Environments::dockerReach(set), c.reach);
    }

    // The current context of the config file counts as DOCKER_CONTEXT does.
    Files::writeAtomically(places.dockerConfig + "/config.json", R"({"currentContext":"remote"})");
    EXPECT_EQ(Environments::dockerReach(places), EngineReach::down);
}

TEST(EngineReach, DockerSocketThisAccountMayNotUse) {
    if (::geteuid() == 0) GTEST_SKIP() << "root may use every socket";
    TempDir dir;
    EnginePlaces places = placesIn(dir);
    SocketFile engine(places.systemDocker, true);
    ASSERT_TRUE(engine.bound());
    ASSERT_EQ(::chmod(places.systemDocker.c_str(), 0), 0);
    EXPECT_EQ(Environments::dockerReach(places), EngineReach::denied);
}

TEST(EngineReach, PodmanAnswersWithItsSocketOrARunningContainer) {
    TempDir dir;
    EnginePlaces places = placesIn(dir);
    ProcessTable quiet = fakeTable({fakeProcess(4'194'501, "/usr/bin/bash")});
    EXPECT_EQ(Environments::podmanReach(places, quiet), EngineReach::down);
    // Every running container has its conmon.
    ProcessTable running = fakeTable({fakeProcess(4'194'502, "/usr/bin/conmon --api-version 1 -c 4f2a")});
    EXPECT_EQ(Environments::podmanReach(places, running), EngineReach::answers);
    {
        SocketFile stale(dir / "run-user/podman/podman.sock", false);
        EXPECT_EQ(Environments::podmanReach(places, quiet), EngineReach::down);
    }
    ::unlink((dir / "run-user/podman/podman.sock").c_str());
    {
        SocketFile service(dir / "run-user/podman/podman.sock", true);
        EXPECT_EQ(Environments::podmanReach(places, quiet), EngineReach::answers);
    }
    SocketFile system(places.systemPodman, true);
    EXPECT_EQ(Environments::podmanReach(places, quiet), EngineReach::answers);
    places.systemPodman = dir / "missing.sock";
    places.containerHost = "ssh://core@machine/run/podman/podman.sock";
    EXPECT_EQ(Environments::podmanReach(places, quiet), EngineReach::answers);
}
