#pragma once
// Runs the cleaner's check of one item away from the GUI thread and hands its report back on
// it. The storage model owns one; the views that show reports (the check sheet, the item pill)
// take a `CheckRunner`, so tests decide when, and in which order, reports come back.

#include "Model/SerialExecutor.h"

#include "ZovazozErar/Checker.h"

#include "Support/Instant.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

// Checks `item`, then calls `done` with its report on the GUI thread, unless `receiver` is
// gone by then.
using CheckRunner = std::function<void(QObject* receiver, const ZovazozErar::Item& item,
                                       std::function<void(ZovazozErar::CheckReport)> done)>;

// One check runs at a time (a worktree's check asks git several times), and the check shown
// goes first: waiting checks start newest first; a receiver's new check replaces the one it
// asked for before (the check sheet's previous page, the pill's previous opening), and the
// checks of a receiver that is gone are dropped.
class ItemChecks : public QObject {
public:
    using Check = std::function<ZovazozErar::CheckReport(
        const ZovazozErar::Item& item, const std::vector<ZovazozErar::FileEntry>& files, Instant now)>;

    // `check` runs on the worker, at the time `now` gave when it started; the cleaner's own
    // check unless a test hands in another.
    explicit ItemChecks(std::function<Instant()> now, Check check = standardCheck, QObject* parent = nullptr);
    // Checks against `files`, the scan's files, asked for when a check starts.
    CheckRunner runner(std::function<std::vector<ZovazozErar::FileEntry>()> files);

private:
    struct Waiting {
        QPointer<QObject> receiver;
        ZovazozErar::Item item;
        std::function<void(ZovazozErar::CheckReport)> done;
        std::function<std::vector<ZovazozErar::FileEntry>()> files;
    };

    static ZovazozErar::CheckReport standardCheck(const ZovazozErar::Item& item,
                                                  const std::vector<ZovazozErar::FileEntry>& files, Instant now);
    void ask(Waiting check);
    void startNext();

    std::function<Instant()> now_;
    Check check_;
    std::vector<Waiting> waiting_; // in the order asked; the last goes first
    bool running_ = false;
    SerialExecutor checks_{"storage-check"};
};
