/*
 * Cuts out a path's last component without copying, so the result depends on the path's text
 * staying alive.
 */
#include "Support/PathNames.h"

namespace PathNames {

std::string_view baseName(std::string_view path) {
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

} // namespace PathNames
