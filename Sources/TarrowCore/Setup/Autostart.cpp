/*
 * Turns opening at login on and off by writing or deleting one desktop entry. The file's presence
 * is the whole state: set() writes or removes it, and isEnabled() only asks whether it exists. The
 * program's path goes through execValue() on its way into the entry, because Exec has quoting
 * rules of its own.
 */
#include "Setup/Autostart.h"

#include "Platform/Files.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace Autostart {

namespace {

// The program as the Exec key wants it: quoted when it holds a reserved character, with
// the quoting's own escapes, then the string escape of the key's value and "%" doubled.
std::string execValue(const std::string& executable) {
    constexpr std::string_view reserved = " \t\"'\\><~|&;$*?#()`";
    std::string quoted = executable;
    if (executable.find_first_of(reserved) != std::string::npos) {
        quoted.assign(1, '"');
        for (char c : executable) {
            if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
            quoted += c;
        }
        quoted += '"';
    }
    // A second pass over the quoted form, so the order matters: /opt/a$b is first quoted as
    // "/opt/a\$b" and then stored as "/opt/a\\$b". A single % would be read as a field code.
    std::string value;
    for (char c : quoted) {
        if (c == '\\') value += "\\\\";
        else if (c == '%') value += "%%";
        else value += c;
    }
    return value;
}

} // namespace

std::string standardFile(const std::string& home) {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string folder = config && config[0] == '/' ? std::string(config) : home + "/.config";
    return folder + "/autostart/tarrow.desktop";
}

std::string entry(const std::string& executable) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Tarrow?\n"
           "Comment=Watch your AI coding assistants' sessions and everything they started\n"
           "Exec=" +
           execValue(executable) +
           "\n"
           "Icon=tarrow\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

bool set(const std::string& file, bool on, const std::string& executable) {
    // remove() returns an error or nothing, so no value means success; `executable` is not looked
    // at here.
    if (!on) return !remove(file);
    // Refused before any folder is made; a line break would end the Exec line early.
    if (executable.empty() || executable.find_first_of("\n\r") != std::string::npos) return false;
    std::string folder = file.substr(0, file.rfind('/'));
    if (!Files::makeDirectories(folder)) return false;
    return !Files::writeAtomically(file, entry(executable));
}

bool isEnabled(const std::string& file) { return Files::exists(file); }

std::optional<std::string> remove(const std::string& file) {
    if (::unlink(file.c_str()) == 0 || errno == ENOENT) return std::nullopt;
    return std::strerror(errno);
}

} // namespace Autostart
