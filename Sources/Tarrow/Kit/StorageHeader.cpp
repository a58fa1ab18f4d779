/*
 * Derives the header's parts from the scan state and the Codex setting, and makes segment titles
 * from the filters' stored names.
 */
#include "Kit/StorageHeader.h"

StorageHeaderParts StorageHeaderParts::build(const Inputs& inputs, const QLocale& locale) {
    StorageHeaderParts parts;
    if (inputs.isScanning && inputs.hasScan)
        parts.rescan = inputs.progress <= 0 ? QStringLiteral("Rescanning…")
                                            : QStringLiteral("Rescanning · %1 looked at")
                                                  .arg(locale.toString(static_cast<qlonglong>(inputs.progress)));
    parts.picker = inputs.codexEnabled;
    parts.filter = inputs.filter;
    return parts;
}

QString StorageHeaderParts::title(AssistantFilter filter) {
    const std::string_view raw = StoredJson::nameOf(filter);
    // The view's length is passed along because a string_view need not end in a null character.
    // The next step needs a name of at least one character.
    QString name = QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
    name[0] = name[0].toUpper();
    return name;
}
