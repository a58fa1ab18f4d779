#pragma once
// What a storage screen's header shows beside its title: the progress of a rescan (never of
// the first scan, which the scanning view shows instead) and, while Codex is on, the picker of
// whose storage the screens show.

#include "Storage/StorageChoices.h"

#include <QLocale>
#include <QString>

#include <cstdint>
#include <optional>

struct StorageHeaderParts {
    std::optional<QString> rescan; // "Rescanning…", "Rescanning · 12,345 looked at"
    bool picker = false;
    AssistantFilter filter = AssistantFilter::all;

    struct Inputs {
        bool isScanning = false;
        bool hasScan = false;
        int64_t progress = 0; // entries the running scan has looked at
        bool codexEnabled = false;
        AssistantFilter filter = AssistantFilter::all;
    };
    static StorageHeaderParts build(const Inputs& inputs, const QLocale& locale = QLocale());

    // The picker's segments, in the filter's case order: "All", "Claude", "Codex".
    static QString title(AssistantFilter filter);

    bool operator==(const StorageHeaderParts&) const = default;
};
