/*
 * Runs OpeningLines::read off the GUI thread and emits its text with the path, copied into both
 * lambdas.
 */
#include "Screens/Storage/Files/OpeningLinesReader.h"

#include "Screens/Storage/Files/OpeningLines.h"

#include "Model/OffGuiThread.h"

void OpeningLinesReader::read(const std::string& path) {
    OffGuiThread::run(
        this, [path] { return OpeningLines::read(path); },
        [path](OpeningLinesReader& reader, const QString& text) { emit reader.lines(path, text); });
}
