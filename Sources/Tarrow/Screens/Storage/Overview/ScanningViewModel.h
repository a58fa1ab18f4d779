#pragma once
// What the storage screens show while the first scan runs: whose folders are scanned and how
// many files and folders it has looked at so far.

#include <QLocale>
#include <QString>

#include <cstdint>

struct ScanningViewModel {
    QString heading; // "Scanning Claude’s folders"
    QString count;   // "1,500 files and folders looked at so far", "Getting started…"
    QString note;

    static ScanningViewModel build(bool codexEnabled, int64_t progress, const QLocale& locale = QLocale());

    bool operator==(const ScanningViewModel&) const = default;
};
