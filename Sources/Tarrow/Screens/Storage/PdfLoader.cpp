/*
 * Loads a PDF on a pool thread and emits it on the loader's own thread, counting pending loads in
 * loads_ so that settle can wait for them.
 */
#include "Screens/Storage/PdfLoader.h"

#include <QCoreApplication>
#include <QPdfDocument>
#include <QPointer>
#include <QThread>
#include <QThreadPool>

void PdfLoader::load(const QString& path) {
    ++loads_;
    QPointer<PdfLoader> self(this);
    QThread* gui = thread();
    QThreadPool::globalInstance()->start([self, path, gui] {
        auto document = std::make_shared<QPdfDocument>();
        document->load(path);
        // An object can be pushed to another thread only from the one it lives in, so the worker
        // does this.
        document->moveToThread(gui);
        // Handed over through the application, which outlives the loader: the loader may be gone.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, path, document] {
                if (!self) return;
                --self->loads_;
                emit self->loaded(path, document);
            },
            Qt::QueuedConnection);
    });
}

// The decrement arrives as a queued event, so waiting has to keep processing events.
void PdfLoader::settle() {
    while (loads_ > 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}
