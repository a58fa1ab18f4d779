/*
 * Chooses the heading by whether Codex is enabled and words the progress count in the given
 * locale.
 */
#include "Screens/Storage/Overview/ScanningViewModel.h"

ScanningViewModel ScanningViewModel::build(bool codexEnabled, int64_t progress, const QLocale& locale) {
    ScanningViewModel vm;
    vm.heading =
        codexEnabled ? QStringLiteral("Scanning your AI agents’ folders") : QStringLiteral("Scanning Claude’s folders");
    // At 0 or below there is no count to show yet, so a starting text stands in.
    vm.count = progress > 0 ? QStringLiteral("%1 files and folders looked at so far")
                                  .arg(locale.toString(static_cast<qlonglong>(progress)))
                            : QStringLiteral("Getting started…");
    vm.note = QStringLiteral("The first scan takes 10 to 30 seconds. Nothing is changed while scanning.");
    return vm;
}
