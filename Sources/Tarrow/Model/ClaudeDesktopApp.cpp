#include "Model/DesktopServices.h"

#include "System/CommandRunner.h"

#include <QStandardPaths>

#include <thread>

namespace ClaudeDesktopApp {

std::optional<std::string> find() {
    // The names the desktop app's Linux packages give its entry.
    for (const char* name : {"claude-desktop.desktop", "claude.desktop", "Claude.desktop"}) {
        QString found = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, QString::fromUtf8(name));
        if (!found.isEmpty()) return std::string(name);
    }
    return std::nullopt;
}

void launch(const std::string& entry) {
    // gtk-launch starts the entry's program and returns; it is not waited for here.
    std::string id = entry.ends_with(".desktop") ? entry.substr(0, entry.size() - 8) : entry;
    std::thread([id] { CommandRunner::tool("gtk-launch", {id}, 30); }).detach();
}

} // namespace ClaudeDesktopApp
