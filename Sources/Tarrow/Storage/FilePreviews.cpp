/*
 * Hands out file content for previews: opening lines and PDF documents are read on a worker
 * through OffGuiThread::run and passed to the caller's callback, while hold opens its file
 * directly on the calling thread.
 */
#include "Storage/FilePreviews.h"

#include "Storage/OpeningLines.h"

#include "Model/OffGuiThread.h"

#include <QPdfDocument>
#include <QThread>

FilePreviews::FilePreviews(ThumbnailCache::Maker maker, QObject* parent)
    : QObject(parent), thumbnails_(std::move(maker)) {}

void FilePreviews::openingLines(QObject* receiver, const std::string& path,
                                std::function<void(const QString&)> done) const {
    OffGuiThread::run(
        receiver, [path] { return OpeningLines::read(path); },
        [done = std::move(done)](QObject&, const QString& text) { done(text); });
}

void FilePreviews::pdf(QObject* receiver, const std::string& path,
                       std::function<void(const std::shared_ptr<QPdfDocument>&)> done) const {
    OffGuiThread::run(
        receiver,
        [path, gui = thread()] {
            auto document = std::make_shared<QPdfDocument>();
            // The document opens a file of its own on the held one's path and keeps that.
            if (const std::optional<HeldFile> file = HeldFile::open(path)) document->load(file->path());
            // Only the thread an object lives in may move it to another, so the worker that made
            // the document must do this itself. A document whose file could not be opened is moved
            // too, simply never loaded.
            document->moveToThread(gui);
            return document;
        },
        [done = std::move(done)](QObject&, const std::shared_ptr<QPdfDocument>& document) { done(document); });
}

std::optional<HeldFile> FilePreviews::hold(const std::string& path) const { return HeldFile::open(path); }
