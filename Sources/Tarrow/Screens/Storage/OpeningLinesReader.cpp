/*
 * Reads a file's opening lines on Qt's global thread pool, then emits them from the application's
 * thread.
 */
#include "Screens/Storage/OpeningLinesReader.h"

#include "Screens/Storage/OpeningLines.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

void OpeningLinesReader::read(const QString& path) {
    ++reads_;
    QPointer<OpeningLinesReader> self(this);
    QThreadPool::globalInstance()->start([self, path] {
        QString text = OpeningLines::read(path);
        // Handed over through the application, which outlives the reader: the reader may be gone.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, path, text = std::move(text)] {
                if (!self) return;
                // Lowered before the signal, so a slot that calls `settle` does not wait for the
                // read it is handling.
                --self->reads_;
                emit self->lines(path, text);
            },
            Qt::QueuedConnection);
    });
}

// Events are processed while waiting because the count falls in a queued call.
void OpeningLinesReader::settle() {
    while (reads_ > 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}
