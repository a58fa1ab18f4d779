#include "Storage/OpeningLines.h"

#include "Storage/HeldFile.h"

#include <QFile>

namespace OpeningLines {

QString read(const std::string& path) {
    const std::optional<HeldFile> held = HeldFile::open(path);
    QFile file(held ? held->path() : QString());
    if (!held || !file.open(QIODevice::ReadOnly)) return QStringLiteral("Can\u2019t read this file.");
    const QByteArray bytes = file.read(byteLimit);
    return decode(bytes);
}

QString decode(const QByteArray& bytes) {
    const QString text = QString::fromUtf8(bytes);
    // The end of the 200th line: the 200th line feed, when there is one.
    qsizetype at = -1;
    for (int line = 0; line < lineLimit; ++line) {
        at = text.indexOf(QLatin1Char('\n'), at + 1);
        if (at < 0) return text;
    }
    return text.left(at);
}

} // namespace OpeningLines
