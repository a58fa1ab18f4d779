#pragma once
// The quick preview of the Files screen: a window of its own, not modal, that shows one of the
// shown files at a time and steps through them with the arrow keys. Pictures and videos on the
// picture stage, PDFs through Qt PDF, anything else as its opening lines (read on a worker;
// a read for a file no longer shown is dropped). Space or Escape closes it; a video is paused
// when it closes.

#include "ZovazozErar/ScanModel.h"

#include <QWidget>

#include <functional>
#include <vector>

class OpeningLinesReader;
class PictureStage;
class QLabel;
class QPdfDocument;
class QPdfView;
class QPlainTextEdit;
class QStackedWidget;
class ThumbnailCache;

class QuickLookWindow : public QWidget {
public:
    enum class Page { picture, text, pdf };

    QuickLookWindow(ThumbnailCache& cache, std::function<void()> closed, QWidget* parent = nullptr);

    // Shows `files[index]` from now on and steps through `files`; `files` is never empty.
    void look(std::vector<ZovazozErar::FileEntry> files, int index);
    void step(int amount);

    // For tests and screenshots.
    const ZovazozErar::FileEntry& shown() const { return files_[index_]; }
    Page page() const;
    QString text() const;
    PictureStage* stage() const { return stage_; }
    OpeningLinesReader* reader() const { return reader_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void showFile();
    QPdfView* pdfView();

    std::function<void()> closed_;
    std::vector<ZovazozErar::FileEntry> files_;
    int index_ = 0;
    QLabel* name_;
    QLabel* caption_;
    QStackedWidget* pages_;
    PictureStage* stage_;
    QPlainTextEdit* text_;
    QPdfDocument* pdf_;
    QPdfView* pdfView_ = nullptr;
    OpeningLinesReader* reader_;
};
