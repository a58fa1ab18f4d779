#pragma once
// Where this build put the programs the tests start, and where the checked-in fixtures are.
// The build writes the values into one generated source (BuildPaths.cpp in the build folder)
// rather than into compile definitions: a definition that holds an absolute path makes every
// file compiled with it differ between two checkouts, so the compiler cache could serve a
// fresh clone none of them.

namespace BuildPaths {
const char* fixtures();           // Tests/Fixtures of this source tree
const char* hookProgram();        // tarrow-hook as this build made it
const char* releaseHookProgram(); // the optimised, statically linked tarrow-hook that ships
const char* swapProgram();        // tarrow-swap
const char* appProgram();         // the app, Tarrow
} // namespace BuildPaths
