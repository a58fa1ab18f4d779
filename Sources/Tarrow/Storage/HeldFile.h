#pragma once
// A file opened by the bytes of its path and held open for Qt's readers that take a path only
// as text or a URL (QImageReader, QFile, QPdfDocument, QMediaPlayer): Qt text turns a name that
// is not UTF-8 into U+FFFD, which names a sibling with that name, or nothing. They are given
// the open file's own path instead. Anything but a regular file is refused without waiting
// on it.

#include "Platform/Files.h"

#include <QString>
#include <QUrl>

#include <optional>
#include <string>

class HeldFile {
public:
    static std::optional<HeldFile> open(const std::string& path);

    // Name this file for as long as this object lives.
    QString path() const { return QString::fromStdString(file_.openPath()); }
    QUrl url() const { return QUrl::fromLocalFile(path()); }

private:
    explicit HeldFile(Files::ReadOnlyFile file) : file_(std::move(file)) {}
    Files::ReadOnlyFile file_;
};
