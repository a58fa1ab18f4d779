#pragma once
// The Codex block of the Monitoring tab: what the app has read of Codex's own files (how many
// session histories, where the plan-limit figures come from, how what Codex starts is linked,
// and whether the files' format is recognised) and the folder they are read from. Codex has
// no hook, so there is nothing to install or remove.

#include "Codex/CodexSession.h"

#include <QString>

#include <string>
#include <vector>

struct CodexMonitoringViewModel {
    struct Row {
        QString label;
        QString value;
        bool operator==(const Row&) const = default;
    };

    QString header;        // "Codex", followed by the beta tag
    std::vector<Row> rows; // histories, plan limits, linking
    QString versionLabel;  // "Codex version"
    QString version;       // the newest session's command-line version
    QString recognition;   // in the accent colour when recognised, else amber
    bool recognised = true;
    QString footer;

    struct Inputs {
        std::vector<CodexSession> sessions;
        QString planNote;
        bool recognised = true;
        std::string codexHome; // Codex's folder
        std::string home;      // written as "~" in it
    };

    static CodexMonitoringViewModel build(const Inputs& in);

    bool operator==(const CodexMonitoringViewModel&) const = default;
};
