#include "Screens/Storage/Files/PdfLoader.h"

#include "Kit/HeldFile.h"
#include "Model/OffGuiThread.h"

#include <QPdfDocument>
#include <QThread>

void PdfLoader::load(const std::string& path) {
    OffGuiThread::run(
        this,
        [path, gui = thread()] {
            auto document = std::make_shared<QPdfDocument>();
            // The document opens a file of its own on the held one's path and keeps that.
            if (const std::optional<HeldFile> file = HeldFile::open(path)) document->load(file->path());
            document->moveToThread(gui);
            return document;
        },
        [path](PdfLoader& loader, const std::shared_ptr<QPdfDocument>& document) {
            emit loader.loaded(path, document);
        });
}
