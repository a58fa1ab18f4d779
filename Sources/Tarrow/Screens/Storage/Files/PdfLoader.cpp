#include "Screens/Storage/Files/PdfLoader.h"

#include "Model/OffGuiThread.h"

#include <QPdfDocument>
#include <QThread>

void PdfLoader::load(const QString& path) {
    OffGuiThread::run(
        this,
        [path, gui = thread()] {
            auto document = std::make_shared<QPdfDocument>();
            document->load(path);
            document->moveToThread(gui);
            return document;
        },
        [path](PdfLoader& loader, const std::shared_ptr<QPdfDocument>& document) {
            emit loader.loaded(path, document);
        });
}
