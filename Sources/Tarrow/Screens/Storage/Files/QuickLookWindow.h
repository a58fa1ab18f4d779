#pragma once
// The quick preview of the Files screen: a window of its own, not modal, that shows one of the
// shown files at a time and steps through them with the arrow keys. Pictures and videos on the
// picture stage, PDFs through Qt PDF, anything else (and a PDF Qt PDF cannot open) as its
// opening lines. The previews read PDFs and opening lines off the GUI thread; a result for a
// file no longer shown is dropped. Space or Escape closes it; a video is paused
// when it closes. `shows` hears the shown file's path at every step and none when it closes.

#include "ZovazozErar/ScanModel.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class FilePreviews;
class PictureStage;
class QLabel;
class QPdfDocument;
class QPdfView;
class QPlainTextEdit;
class QStackedWidget;

class QuickLookWindow : public QWidget {
public:
    enum class Page { picture, text, pdf };

    using Shows = std::function<void(const std::optional<std::string>& path)>;

    QuickLookWindow(FilePreviews& previews, Shows shows, QWidget* parent = nullptr);
    ~QuickLookWindow() override;

    // Shows `files[index]` from now on and steps through `files`; `files` is never empty.
    void look(std::vector<ZovazozErar::FileEntry> files, int index);
    void step(int amount);

    // For tests and screenshots.
    const ZovazozErar::FileEntry& shown() const { return files_[index_]; }
    Page page() const;
    QString text() const;
    PictureStage* stage() const { return stage_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void showFile();
    void readLines(const std::string& path);
    void showPdf(const std::string& path, const std::shared_ptr<QPdfDocument>& document);
    QPdfView* pdfView();

    FilePreviews& previews_;
    Shows shows_;
    std::vector<ZovazozErar::FileEntry> files_;
    int index_ = 0;
    QLabel* name_;
    QLabel* caption_;
    QStackedWidget* pages_;
    PictureStage* stage_;
    QPlainTextEdit* text_;
    std::shared_ptr<QPdfDocument> pdf_; // the document the PDF view shows
    QPdfView* pdfView_ = nullptr;
};
