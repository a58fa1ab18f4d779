#pragma once
// The app's command line, read before anything else starts: `--help` and `--version` print
// and end, as does an option the app does not know (with the usage, status 2), `--snapshot`
// without a folder after it (a following option is no folder), or `--demo` on a build without
// demonstration data. Qt's own options (-platform, -style, …) pass through
// to the application object.

#include <QString>
#include <QStringList>

#include <optional>

namespace CommandLine {

struct Answer {
    std::optional<int> exitStatus; // none: go on and start the app
    QString out;                   // for standard output
    QString err;                   // for standard error
    // The screenshot tour's folder, as given (the first `--snapshot` wins); none: no tour.
    std::optional<QString> snapshotFolder;
    // Demo mode, however the option was spelt ("--demo", "-demo"): the one answer the app,
    // its model and the tour follow.
    bool demo = false;
    // For standard error when another Tarrow runs: empty for a plain start, which brings that
    // one forward instead; the demo and the tour are runs of their own, which need it closed.
    QString whenRunning;
};

// `arguments` as the program got them, its own name first.
Answer read(const QStringList& arguments, const QString& version, bool hasDemoData);

} // namespace CommandLine
