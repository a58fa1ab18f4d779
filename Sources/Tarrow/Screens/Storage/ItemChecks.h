#pragma once
// Runs the cleaner's check of one item away from the GUI thread and hands its report back on
// it. The views that show reports (the check sheet, the item pill) take a `CheckRunner`, so
// tests decide when, and in which order, reports come back.

#include "Model/SerialExecutor.h"

#include "ZovazozErar/Checker.h"

#include <QObject>

#include <functional>
#include <vector>

// Checks `item`, then calls `done` with its report on the GUI thread, unless `receiver` is
// gone by then.
using CheckRunner = std::function<void(QObject* receiver, const ZovazozErar::Item& item,
                                       std::function<void(ZovazozErar::CheckReport)> done)>;

class ItemChecks : public QObject {
public:
    explicit ItemChecks(QObject* parent = nullptr) : QObject(parent) {}
    // Checks against `files`, the scan's files, asked for when a check starts.
    CheckRunner runner(std::function<std::vector<ZovazozErar::FileEntry>()> files);

private:
    SerialExecutor checks_{"storage-check"};
};
