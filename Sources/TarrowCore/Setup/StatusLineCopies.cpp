#include "Setup/StatusLineCopies.h"

#include "Platform/Files.h"
#include "Setup/HookInstaller.h"
#include "Support/Text.h"
#include "Support/UserError.h"
#include "System/CommandRunner.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace StatusLineCopies {
namespace {

using Holds = Look::Holds;

// A copy holds one status line: anything far larger is not one.
constexpr size_t maxCopyBytes = 1 << 20;

constexpr std::string_view hexDigits = "0123456789abcdef";

std::vector<Copy> copiesIn(const std::string& folder) {
    std::vector<Copy> copies;
    for (const std::string& name : Files::list(folder)) {
        Copy copy{Files::join(folder, name), "", std::nullopt};
        if (name != "statusline.json") {
            if (!name.starts_with("statusline-") || !name.ends_with(".json")) continue;
            copy.key = name.substr(11, name.size() - 16);
            if (copy.key.empty() || copy.key.find_first_not_of(hexDigits) != std::string::npos) continue;
        }
        // Read only when regular: a named pipe would hold the uninstall.
        auto item = Files::linkInfo(copy.file);
        auto text = item && item->isRegular ? Files::read(copy.file, maxCopyBytes) : std::nullopt;
        const nlohmann::json saved = nlohmann::json::parse(text.value_or(""), nullptr, false);
        if (saved.is_object() && saved.contains("settings") && saved["settings"].is_string())
            copy.settings = saved["settings"].get<std::string>();
        if (saved.is_object() && saved.contains("file") && saved["file"].is_boolean())
            copy.hadFile = saved["file"].get<bool>();
        copies.push_back(std::move(copy));
    }
    return copies;
}

// The wrapper in the settings, as the script tells it: a "statusLine" whose command runs the
// plug-in's statusline.sh, with the key of the copy it stands in for at its end (none in the
// earlier versions' command).
Look wrapperIn(const HookInstaller::SettingsJson& settings) {
    const auto line = settings.find("statusLine");
    if (line == settings.end() || !line->is_object()) return {};
    const auto command = line->find("command");
    if (command == line->end() || !command->is_string()) return {};
    const std::string& text = command->get_ref<const std::string&>();
    if (text.find("/quenby-tarrow-connector/scripts/statusline.sh") == std::string::npos) return {};
    constexpr std::string_view keyed = "/scripts/statusline.sh' ";
    std::string key;
    if (const size_t at = text.rfind(keyed); at != std::string::npos) key = text.substr(at + keyed.size());
    if (key.find_first_not_of(hexDigits) != std::string::npos) key.clear();
    return {Holds::wrapper, key, ""};
}

Look unknown(std::string why) { return {Holds::unknown, "", std::move(why)}; }
Look outOfReach(std::string why) { return {Holds::outOfReach, "", std::move(why)}; }

// Why a regular file that Files::read refused can't be read.
std::string whyUnread(const std::string& file, const struct stat& item) {
    if (static_cast<size_t>(item.st_size) > HookInstaller::maxSettingsBytes) return "it’s larger than 4 MB";
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::string("it can’t be read (") + std::strerror(errno) + ")";
    ::close(fd);
    return "it can’t be read";
}

// The key the script gives a settings file, computed as it computes it (sha256sum, which it
// needs anyway); empty when it can't be.
std::string keyOf(const std::string& settingsFile) {
    auto folder = Files::realPath(Files::parent(settingsFile));
    if (!folder) return "";
    const std::string real = Files::join(*folder, settingsFile.substr(settingsFile.rfind('/') + 1));
    auto hashed = CommandRunner::run("/bin/sh", {"-c", "printf '%s' \"$1\" | sha256sum", "sh", real}, 10);
    return hashed.ok() && hashed.out.size() >= 16 ? hashed.out.substr(0, 16) : "";
}

// The settings files a wrapper may stand in, each once (by real path).
std::vector<std::string> candidates(const ClaudePaths& paths, const std::vector<Copy>& copies) {
    std::vector<std::string> files = {paths.settingsFile()};
    for (const Copy& copy : copies)
        if (copy.settings) files.push_back(*copy.settings);
    for (const std::string& name : Files::list(paths.home))
        if (name.starts_with(".claude") && Files::isDirectory(Files::join(paths.home, name)))
            files.push_back(Files::join(Files::join(paths.home, name), "settings.json"));
    std::vector<std::string> unique;
    std::vector<std::string> seen;
    for (const std::string& file : files) {
        const std::string real = Files::realPath(file).value_or(file);
        if (std::find(seen.begin(), seen.end(), real) != seen.end()) continue;
        seen.push_back(real);
        unique.push_back(file);
    }
    return unique;
}

void addOnce(std::vector<std::string>& list, std::string item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(std::move(item));
}

} // namespace

Look look(const std::string& settingsFile) {
    // Links followed, as the script changes a linked file where it lives.
    struct stat item {};
    if (::stat(settingsFile.c_str(), &item) != 0) {
        const int error = errno;
        if (error != ENOENT && error != ENOTDIR)
            return outOfReach(std::string("its folder can’t be read (") + std::strerror(error) + ")");
        if (Files::linkInfo(settingsFile)) return unknown("it’s a link to a file that isn’t there");
        // No file, in a folder that is there; where the folder isn't either, the file may be
        // anywhere: the folder moved away, or on a disk not mounted.
        if (!Files::isDirectory(Files::parent(settingsFile)))
            return outOfReach("its folder isn’t there (moved away, or on a disk that isn’t mounted)");
        return {Holds::noFile, "", ""};
    }
    if (!S_ISREG(item.st_mode)) return unknown("it isn’t a regular file");
    const std::optional<std::string> text = Files::read(settingsFile, HookInstaller::maxSettingsBytes);
    if (!text) return unknown(whyUnread(settingsFile, item));
    // Claude Code reads an empty file as {}.
    if (Text::trimmed(*text).empty()) return {};
    // Bytes that are not UTF-8 elsewhere in the file don't hide the command.
    const auto settings = HookInstaller::parseSettings(Text::validUtf8(*text));
    if (!settings) return unknown("it isn’t a JSON object");
    return wrapperIn(*settings);
}

std::vector<std::string> settingsFiles(const ClaudePaths& paths, const std::string& connectorDir) {
    return candidates(paths, copiesIn(connectorDir));
}

PutBack putEveryLineBack(const ClaudePaths& paths, const std::string& connectorDir,
                         const std::function<void(const std::string& settingsFile)>& restore,
                         const PutBack& lookBefore) {
    PutBack result;
    result.earlierWrapperFound = lookBefore.earlierWrapperFound;
    std::vector<Copy> copies = copiesIn(connectorDir);
    const std::vector<std::string> files = candidates(paths, copies);
    for (const std::string& file : files) {
        const Look before = look(file);
        if (before.holds != Holds::wrapper) continue;
        result.earlierWrapperFound = result.earlierWrapperFound || before.key.empty();
        try {
            restore(file);
        } catch (const UserError& failure) {
            // The plug-in's files missing fail every folder alike: said once.
            addOnce(result.failures, failure.what());
        }
    }
    // An older copy names no settings file: its key tells which, when one of them has it.
    const bool unnamed =
        std::any_of(copies.begin(), copies.end(), [](const Copy& copy) { return !copy.key.empty() && !copy.settings; });
    if (unnamed) {
        for (const std::string& file : files) {
            const std::string key = keyOf(file);
            for (Copy& copy : copies)
                if (!copy.settings && !key.empty() && copy.key == key) copy.settings = file;
        }
    }
    std::vector<std::pair<std::string, Look>> after;
    for (const std::string& file : files) {
        after.emplace_back(file, look(file));
        if (after.back().second.holds == Holds::wrapper) addOnce(result.standing, file);
    }
    for (Copy& copy : copies) {
        if (copy.key.empty()) {
            // The earlier versions' one copy served every folder: it is done with once the
            // wrapper it stood behind was found and none is left, nor may be.
            const bool anyLeft = std::any_of(after.begin(), after.end(), [](const auto& file) {
                return file.second.mayHoldWrapper() && file.second.key.empty();
            });
            if (!result.earlierWrapperFound || anyLeft) result.kept.push_back(copy);
            continue;
        }
        if (!copy.settings) {
            result.kept.push_back(copy);
            continue;
        }
        const Look now = look(*copy.settings);
        std::string why = now.why;
        // A file that was there when the wrapper stood in and is gone now, while nothing of
        // ours removes such a file: its folder may be a disk that isn't mounted.
        if (now.holds == Holds::noFile && copy.hadFile)
            why = "it isn’t there, though it was when the plugin stood in (is its disk mounted?)";
        if (now.holds == Holds::wrapper && now.key != copy.key) continue;
        if (now.holds == Holds::nothing || (now.holds == Holds::noFile && why.empty())) continue;
        result.kept.push_back(copy);
        addOnce(result.standing, *copy.settings);
        if (!why.empty())
            addOnce(result.failures,
                    "Couldn’t put your status line back in " + Folder::shortPath(*copy.settings) + ": " + why + ".");
    }
    return result;
}

bool PutBack::mayStandIn(const std::string& settingsFile) const {
    const std::string real = Files::realPath(settingsFile).value_or(settingsFile);
    return std::any_of(standing.begin(), standing.end(),
                       [&](const std::string& file) { return Files::realPath(file).value_or(file) == real; });
}

std::string whoseLine(const Copy& copy) {
    if (copy.settings) return "the status line of " + Folder::shortPath(*copy.settings);
    return "a status line whose settings file Tarrow couldn’t tell";
}

} // namespace StatusLineCopies
