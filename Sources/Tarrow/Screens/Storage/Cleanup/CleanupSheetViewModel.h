#pragma once
// The clean-up sheet, the last step before anything is removed: what the plan of the request
// removes (largest first), the memories that go with their projects, the files of sessions open
// now, what is skipped, how to remove, the acknowledgements the plan calls for and whether the
// confirm button may be pressed. The acknowledgements and the choice are the sheet's own state
// (`CleanupChoices`); the rest is worked out afresh from the plan.

#include "Storage/StorageChoices.h"

#include "ZovazozErar/RemovalPlan.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// What the user chose and ticked in one sheet.
struct CleanupChoices {
    ZovazozErar::RemovalAction action = ZovazozErar::RemovalAction::trash;
    bool understood = false;         // permanent deletion can't be undone
    bool openUnderstood = false;     // remove the files of open sessions anyway
    bool memoriesUnderstood = false; // remove these memories

    // A new choice of how to remove asks for the permanent acknowledgement again.
    void choose(ZovazozErar::RemovalAction next);
};

struct CleanupSheetViewModel {
    struct Row {
        QString title; // also the row's identity
        QString subtitle;
        int64_t bytes = 0;
        QString size;
        ZovazozErar::Level level = ZovazozErar::Level::safe;
        bool operator==(const Row&) const = default;
    };
    // A memory file that goes with its project.
    using Memory = PlanMemory;
    struct MemoriesBlock {
        QString heading; // "2 memories will go with their projects"
        QString lines;   // "project: name" lines, at most eight, then "and 3 more"
        QString note;
        bool operator==(const MemoriesBlock&) const = default;
    };
    struct OpenBlock {
        QString heading; // "1 file belongs to a session that’s open now (app)"
        QString explanation;
        QString checkbox; // "Remove it anyway"
        QString leaveOut; // "Leave it out"
        bool operator==(const OpenBlock&) const = default;
    };
    enum class Confirm { spinner, trash, permanent };

    bool empty = false; // no scan: only "Nothing to clean up."
    QString heading;
    QString subheading;
    std::vector<Row> rows;
    std::optional<MemoriesBlock> memories;
    std::optional<OpenBlock> open;
    std::optional<QString> skipped;
    std::optional<QString> permanentAcknowledgement;
    QString footnote;
    Confirm confirm = Confirm::trash;
    QString confirmTitle;
    bool confirmEnabled = false;
    std::string fingerprint; // of the plan shown: what a confirm acknowledges

    // Items in plan order, then one row per file group; all by size, largest first, stably.
    static std::vector<Row> summary(const ZovazozErar::RemovalPlan& plan, const std::string& locale = {});
    // The distinct projects of the plan's open files, in order.
    static QStringList openProjects(const ZovazozErar::RemovalPlan& plan);
    // The request without the plan's open files, under a new id (a fresh sheet).
    static CleanupRequest leaveOut(const CleanupRequest& request, const ZovazozErar::RemovalPlan& plan);

    struct Inputs {
        // The plan of the request against the scan of this moment; none without a scan.
        const ZovazozErar::RemovalPlan* plan = nullptr;
        // The memory files that go with the plan's memories-only projects.
        std::vector<Memory> memories;
        CleanupChoices choices; // the sheet's own
        // Whose files the screens speak of ("Claude", "Codex", "your AI agents").
        std::string agents = "Claude";
        bool isCleaning = false;
        std::string locale;
    };
    static CleanupSheetViewModel build(const Inputs& in);
};
