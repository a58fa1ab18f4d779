#include "Setup/StatusLineCopies.h"

#include "Platform/Files.h"
#include "Setup/HookInstaller.h"
#include "Support/UserError.h"
#include "System/CommandRunner.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace StatusLineCopies {
namespace {

constexpr std::string_view wrapperScript = "/quenby-tarrow-connector/scripts/statusline.sh'";

// A copy holds one status line: anything far larger is not one.
constexpr size_t maxCopyBytes = 1 << 20;

std::vector<Copy> copiesIn(const std::string& folder) {
    std::vector<Copy> copies;
    for (const std::string& name : Files::list(folder)) {
        Copy copy{Files::join(folder, name), "", std::nullopt};
        if (name != "statusline.json") {
            if (!name.starts_with("statusline-") || !name.ends_with(".json")) continue;
            copy.key = name.substr(11, name.size() - 16);
            if (copy.key.empty() || copy.key.find_first_not_of("0123456789abcdef") != std::string::npos) continue;
        }
        // Read only when regular: a named pipe would hold the uninstall.
        auto item = Files::linkInfo(copy.file);
        auto text = item && item->isRegular ? Files::read(copy.file, maxCopyBytes) : std::nullopt;
        const nlohmann::json saved = nlohmann::json::parse(text.value_or(""), nullptr, false);
        if (saved.is_object() && saved.contains("settings") && saved["settings"].is_string())
            copy.settings = saved["settings"].get<std::string>();
        copies.push_back(std::move(copy));
    }
    return copies;
}

// The settings file's text: empty when there is no file, none when one can't be read.
std::optional<std::string> textOf(const std::string& settingsFile) {
    if (!Files::linkInfo(settingsFile)) return "";
    return Files::read(settingsFile, HookInstaller::maxSettingsBytes);
}

// Whether the settings file's `text` runs the wrapper for `key` (empty: the earlier versions'
// wrapper, whose command ends with the script's path); a file that can't be read may.
bool wrapperIn(const std::optional<std::string>& read, const std::string& key) {
    if (!read) return true;
    const std::string& text = *read;
    const std::string tail = key.empty() ? "\"" : " " + key;
    for (size_t at = text.find(wrapperScript); at != std::string::npos; at = text.find(wrapperScript, at + 1))
        if (text.compare(at + wrapperScript.size(), tail.size(), tail) == 0) return true;
    return false;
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

} // namespace

PutBack putEveryLineBack(const ClaudePaths& paths, const std::string& connectorDir,
                         const std::function<void(const std::string& settingsFile)>& restore) {
    PutBack result;
    std::vector<Copy> copies = copiesIn(connectorDir);
    const std::vector<std::string> files = candidates(paths, copies);
    bool earlierWrapperFound = false;
    for (const std::string& file : files) {
        const std::optional<std::string> text = textOf(file);
        if (!text || text->find(wrapperScript) == std::string::npos) continue;
        earlierWrapperFound = earlierWrapperFound || wrapperIn(text, "");
        try {
            restore(file);
        } catch (const UserError& failure) {
            // The plug-in's files missing fail every folder alike: said once.
            if (std::find(result.failures.begin(), result.failures.end(), failure.what()) == result.failures.end())
                result.failures.emplace_back(failure.what());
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
    for (Copy& copy : copies) {
        if (copy.key.empty()) {
            // The earlier versions' one copy served every folder: it is done with once the
            // wrapper it stood behind was found and none is left.
            const bool anyLeft = std::any_of(files.begin(), files.end(),
                                             [](const std::string& file) { return wrapperIn(textOf(file), ""); });
            if (!earlierWrapperFound || anyLeft) result.kept.push_back(copy);
        } else if (!copy.settings || wrapperIn(textOf(*copy.settings), copy.key)) {
            result.kept.push_back(copy);
        }
    }
    return result;
}

std::string whoseLine(const Copy& copy) {
    if (copy.settings) return "the status line of " + Folder::shortPath(*copy.settings);
    return "a status line whose settings file Tarrow couldn’t tell";
}

} // namespace StatusLineCopies
