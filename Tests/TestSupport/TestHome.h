#pragma once
// Points HOME, CLAUDE_CONFIG_DIR, CODEX_HOME and the XDG folders (the runtime one too) at a
// fresh temporary folder, so no test can read or write the real home, and the session bus at an
// address nothing listens on. Every test program's main() starts with it.

#include <string>

class TestHome {
public:
    TestHome();  // exits the program when the folder cannot be made
    ~TestHome(); // removes the folder with everything in it
    TestHome(const TestHome&) = delete;
    TestHome& operator=(const TestHome&) = delete;

private:
    std::string root_;
};
