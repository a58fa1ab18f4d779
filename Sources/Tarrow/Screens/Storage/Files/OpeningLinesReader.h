#pragma once
// Reads the opening lines of files on a worker thread and hands each result back on the GUI
// thread with the path it was read for, so the preview pane and quick look can drop a result
// for a file they no longer show. A read is not stopped when its reader goes; its result is
// then dropped.

#include <QObject>
#include <QString>

#include <string>

class OpeningLinesReader : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    void read(const std::string& path);

signals:
    void lines(const std::string& path, const QString& text);
};
