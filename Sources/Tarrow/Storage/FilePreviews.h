#pragma once
// What the Files screen shows of a file's content, read for it by the storage model: the
// thumbnails (one cache a model, its pictures made with that model's video frames), a file's
// opening lines and a PDF document, both read off the GUI thread, and the held file a video
// player reads. A read hands its result back to its receiver on the GUI thread and is dropped
// when the receiver is gone by then; it is not stopped. Paths are bytes: a name that is not
// UTF-8 reaches that file and no other.

// Qt first: moc reads the standard headers the others bring in only after Qt's own.
#include <QObject>
#include <QString>

#include "Storage/HeldFile.h"
#include "Storage/ThumbnailCache.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QPdfDocument;

class FilePreviews : public QObject {
public:
    explicit FilePreviews(ThumbnailCache::Maker maker = ThumbnailMaker::maker({}), QObject* parent = nullptr);

    ThumbnailCache& thumbnails() { return thumbnails_; }

    // The file's opening lines as OpeningLines::read gives them.
    void openingLines(QObject* receiver, const std::string& path, std::function<void(const QString&)> done) const;
    // The PDF document, made and loaded on a worker (Qt PDF's load reads and parses the whole
    // file before it returns) and moved to the GUI thread; loaded, or failed to (its status
    // says which). Qt PDF guards its PDF library with one lock and renders pages on threads of
    // its own, so a document loaded on one thread is used safely on another.
    void pdf(QObject* receiver, const std::string& path,
             std::function<void(const std::shared_ptr<QPdfDocument>&)> done) const;
    // The file held open for a player that takes a URL; none for anything but a regular file.
    std::optional<HeldFile> hold(const std::string& path) const;

private:
    ThumbnailCache thumbnails_;
};
