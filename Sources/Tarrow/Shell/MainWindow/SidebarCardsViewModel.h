#pragma once
// The status cards under the sidebar's list: an update on offer, whether every tool call is
// linked to its session for certain (the hook is installed), and how much of the computer's
// memory Claude and what it started take.

#include "Kit/Theme.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

// Shown while the updater offers a version (also while it downloads); a click brings up the
// update sheet.
struct UpdateCardViewModel {
    bool shown = false;
    QString title;
    QString detail; // "Version 1.3 · Install…"

    // The version on offer; none: no card.
    static UpdateCardViewModel build(const std::optional<QString>& version);
};

struct MonitoringCardViewModel {
    Theme::Paint dot = Theme::Token::gray;
    QString title;
    QString status;
    QString explanation;

    static MonitoringCardViewModel build(bool hookInstalled);
};

struct MemoryCardViewModel {
    struct Inputs {
        uint64_t machineMemory = 0;
        int64_t claudeMemory = 0;    // the sessions and the desktop app
        int64_t vmMemory = 0;        // virtual machines Claude's sessions started
        int64_t containerMemory = 0; // containers and processes they started
        int64_t totalMemory = 0;     // Claude's share: all of the above
    };

    QString title;
    QString memory;                                     // "16 GB memory"
    std::vector<std::pair<double, Theme::Paint>> parts; // Claude, VMs, containers, the rest
    QString caption;

    static MemoryCardViewModel build(const Inputs& inputs);
};
