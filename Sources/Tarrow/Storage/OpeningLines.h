#pragma once
// The opening lines of a file as the inspector shows them: at most 65,536 bytes read in one
// go, decoded as UTF-8 with every invalid or cut sequence replaced by U+FFFD, and at most 200
// lines of that. Any file may be read this way, binary ones included; paths are bytes, so a
// name that is not UTF-8 is read as itself. Blocking: callers run it off the GUI thread.

#include <QString>

#include <string>

namespace OpeningLines {

inline constexpr qint64 byteLimit = 65'536;
inline constexpr int lineLimit = 200;

// "Can’t read this file." when the file cannot be opened.
QString read(const std::string& path);
// The lines of already read bytes.
QString decode(const QByteArray& bytes);

} // namespace OpeningLines
