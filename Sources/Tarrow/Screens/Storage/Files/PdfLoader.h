#pragma once
// Opens PDF documents on a worker thread for quick look: Qt PDF's load reads and parses the
// whole file before it returns, which on a large document would stall the window. Each
// document is made and loaded on the worker, moved to the GUI thread and handed back with the
// path it was loaded for, so the receiver can drop one for a file it no longer shows (the
// document goes with the last reference to it). Qt PDF guards its PDF library with one lock
// and renders pages on threads of its own, so a document loaded on one thread is used safely
// on another. A load is not stopped when its loader goes; its document is then dropped. The
// document is read from the file held open by the bytes of its path, so a name that is not
// UTF-8 opens that file and no other.

#include <QObject>

#include <memory>
#include <string>

class QPdfDocument;

class PdfLoader : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    void load(const std::string& path);

signals:
    // `document` is loaded, or failed to (its status says which).
    void loaded(const std::string& path, const std::shared_ptr<QPdfDocument>& document);
};
