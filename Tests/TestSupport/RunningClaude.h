#pragma once
// A live stand-in for a Claude Code process of this account: a copy of sleep named "claude",
// started with the config folder or home given in its environment, and the session file Claude
// Code keeps for it there. For tests of what counts as open whatever the config folder.

#include "Platform/Files.h"
#include "TestSupport/ProcessChain.h"
#include "TestSupport/TempDir.h"

#include <memory>
#include <optional>
#include <string>

class RunningClaude {
public:
    // Runs from `bin` (the copy is made there once) with CLAUDE_CONFIG_DIR set to `configDir`;
    // with none, CLAUDE_CONFIG_DIR unset and HOME set to `home`, as a second login profile has it.
    RunningClaude(const std::string& bin, const std::optional<std::string>& configDir, const std::string& home = "") {
        const std::string program = bin + "/claude";
        if (!Files::exists(program)) {
            Files::makeDirectories(bin);
            sleepCopy(program);
        }
        ScopedEnvironment config("CLAUDE_CONFIG_DIR", configDir ? configDir->c_str() : nullptr);
        std::optional<ScopedEnvironment> homeVariable;
        if (!configDir) homeVariable.emplace("HOME", home.c_str());
        chain_ = std::make_unique<ProcessChain>(std::vector<std::string>{"claude"}, program);
    }

    pid_t pid() const { return chain_->bottom(); }

    // Writes the session file Claude Code keeps for this process in `configDir`.
    void session(const std::string& configDir, const std::string& id, const std::string& cwd = "/") const {
        Files::makeDirectories(configDir + "/sessions");
        Files::writeAtomically(configDir + "/sessions/" + std::to_string(pid()) + ".json",
                               R"({"pid":)" + std::to_string(pid()) + R"(,"sessionId":")" + id + R"(","cwd":")" + cwd +
                                   R"(","version":"2.1.346","status":"idle"})");
    }

private:
    std::unique_ptr<ProcessChain> chain_;
};
