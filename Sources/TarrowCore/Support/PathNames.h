#pragma once
// Names read off a path's text alone: nothing on disk is looked at, so screens and view
// models may use them.

#include <string_view>

namespace PathNames {

// The last component of a path, trailing slashes ignored ("/a/b/" → "b", "b" → "b",
// "/" → ""). A view into `path`.
std::string_view baseName(std::string_view path);

} // namespace PathNames
