#pragma once
// The source tree this build was made from, for the app run from its build folder, where the
// files it carries are not yet beside it. The build writes the path into a generated source
// (SourceTree.cpp in the build folder) rather than a compile definition: an absolute path in a
// definition makes the file compiled with it differ between two checkouts, so the compiler
// cache could serve a fresh clone none of it.

namespace SourceTree {
const char* resources(); // Resources/ of this source tree
} // namespace SourceTree
