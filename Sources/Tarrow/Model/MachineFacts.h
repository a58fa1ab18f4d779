#pragma once
// What the screens need to know of this computer, read once by the model so that no screen
// asks the system itself and tests can hand in a machine of their own.

#include <string>

struct MachineFacts {
    int processorCount = 1;
    std::string home;      // the user's home folder: HOME, else the account record's; empty when unknown
    std::string codexHome; // Codex's folder, as the monitor reads it

    // This computer's.
    static MachineFacts current();
};
