/*
 * Shows one file of a list under a header with its name, place and size. look and step settle
 * index_ and lead to showFile, which clears what the last file left behind and picks the page.
 * PDFs and opening lines arrive later through callbacks that carry their path, and showPdf and
 * readLines compare it with the file shown by then. pdf_ shares ownership of the document while
 * the view has a bare pointer to it, so the view must let go before pdf_ does.
 */
#include "Screens/Storage/Files/QuickLookWindow.h"

#include "Screens/Storage/Files/PictureStage.h"

#include "Kit/Typography.h"
#include "Kit/Widgets/Texts.h"

#include "Storage/FilePreviews.h"

#include "ZovazozErar/Format.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QLabel>
#include <QPdfDocument>
#include <QPdfView>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QStackedWidget>

#include <algorithm>

using ZovazozErar::FileEntry;
using ZovazozErar::FileKind;

QuickLookWindow::QuickLookWindow(FilePreviews& previews, Shows shows, QWidget* parent)
    : QWidget(parent, Qt::Window), previews_(previews), shows_(std::move(shows)) {
    setWindowTitle(QStringLiteral("Quick Look"));
    // Closing deletes the window, so whoever keeps a pointer to it must not use it afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(820, 620);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QVBoxLayout;
    header->setContentsMargins(14, 10, 14, 10);
    header->setSpacing(1);
    name_ = new QLabel(this);
    name_->setFont(Typography::headline());
    caption_ = new SecondaryLabel(QString(), Typography::caption(), this);
    header->addWidget(name_);
    header->addWidget(caption_);
    column->addLayout(header);

    pages_ = new QStackedWidget(this);
    stage_ = new PictureStage(previews, pages_);
    text_ = new QPlainTextEdit(pages_);
    text_->setReadOnly(true);
    text_->setFrameShape(QFrame::NoFrame);
    QFont mono = Typography::body();
    mono.setFamily(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    text_->setFont(mono);
    // page() casts the stack's index to Page, so the order of adding is part of the meaning: stage
    // 0, text 1, and the PDF view 2 when it is made later.
    pages_->addWidget(stage_);
    pages_->addWidget(text_);
    // The keys below stay the window's: nothing inside takes the focus.
    stage_->setFocusPolicy(Qt::NoFocus);
    text_->setFocusPolicy(Qt::NoFocus);
    column->addWidget(pages_, 1);

    for (Qt::Key key : {Qt::Key_Space, Qt::Key_Escape})
        connect(new QShortcut(QKeySequence(key), this), &QShortcut::activated, this, &QWidget::close);
    connect(new QShortcut(QKeySequence(Qt::Key_Left), this), &QShortcut::activated, this, [this] { step(-1); });
    connect(new QShortcut(QKeySequence(Qt::Key_Right), this), &QShortcut::activated, this, [this] { step(+1); });
}

QuickLookWindow::~QuickLookWindow() {
    // The document goes with the members, before the view (a child) that shows it.
    if (pdfView_) pdfView_->setDocument(nullptr);
}

void QuickLookWindow::look(std::vector<FileEntry> files, int index) {
    files_ = std::move(files);
    // An index past the end is brought back: 9 with four files shows index 3. An empty list would
    // make the upper bound -1, below the lower one, which std::clamp does not allow.
    index_ = std::clamp(index, 0, static_cast<int>(files_.size()) - 1);
    showFile();
}

void QuickLookWindow::step(int amount) {
    const int to = std::clamp(index_ + amount, 0, static_cast<int>(files_.size()) - 1);
    // At either end the clamped index equals the old one: with three files, +1 from index 2 stays
    // at 2. Returning here keeps the same file from being loaded again and a video from starting
    // over.
    if (to == index_) return;
    index_ = to;
    showFile();
}

QuickLookWindow::Page QuickLookWindow::page() const { return static_cast<Page>(pages_->currentIndex()); }

QPdfView* QuickLookWindow::pdfView() {
    // Made on the first PDF: the view starts a rendering thread of its own.
    if (!pdfView_) {
        pdfView_ = new QPdfView(pages_);
        pdfView_->setFocusPolicy(Qt::NoFocus);
        pdfView_->setPageMode(QPdfView::PageMode::MultiPage);
        pdfView_->setZoomMode(QPdfView::ZoomMode::FitToWidth);
        pages_->addWidget(pdfView_);
    }
    return pdfView_;
}

QString QuickLookWindow::text() const { return text_->toPlainText(); }

void QuickLookWindow::closeEvent(QCloseEvent* event) {
    stage_->pause();
    // An empty path tells the listener that no file is shown any more.
    if (shows_) shows_(std::nullopt);
    QWidget::closeEvent(event);
}

void QuickLookWindow::showFile() {
    const FileEntry& file = shown();
    const std::string& path = file.path;
    if (shows_) shows_(file.path);
    name_->setText(QString::fromStdString(file.name));
    // index_ counts from 0 and the caption from 1, so index 1 of five files reads "2 of 5".
    caption_->setText(QStringLiteral("%1 of %2 \u00b7 %3")
                          .arg(index_ + 1)
                          .arg(files_.size())
                          .arg(QString::fromStdString(ZovazozErar::Format::bytes(file.bytes))));
    // The stage is only hidden when another page comes up, so without the pause a video would play
    // on behind a text or PDF page.
    stage_->pause();
    // The view is detached first; resetting pdf_ may destroy the document it points to.
    if (pdfView_) pdfView_->setDocument(nullptr);
    pdf_.reset();
    if (ZovazozErar::isPicture(file.kind)) {
        pages_->setCurrentWidget(stage_);
        stage_->showFile(path, file.kind == FileKind::video);
        return;
    }
    // The text page also serves as the waiting page for a PDF. If that PDF cannot be opened,
    // readLines finds the page it expects already in front.
    pages_->setCurrentWidget(text_);
    text_->setPlainText(QStringLiteral("Reading\u2026"));
    // The callback keeps its own copy of the path, since the reference points into files_, which a
    // new look replaces.
    if (file.kind == FileKind::pdf)
        previews_.pdf(this, path,
                      [this, path](const std::shared_ptr<QPdfDocument>& document) { showPdf(path, document); });
    else readLines(path);
}

void QuickLookWindow::readLines(const std::string& path) {
    previews_.openingLines(this, path, [this, path](const QString& lines) {
        // Late lines are written only while the text page is up for that same file; otherwise they
        // would overwrite the text of another one.
        if (page() == Page::text && shown().path == path) text_->setPlainText(lines);
    });
}

void QuickLookWindow::showPdf(const std::string& path, const std::shared_ptr<QPdfDocument>& document) {
    if (shown().path != path) return;
    if (document->status() != QPdfDocument::Status::Ready) {
        readLines(path); // not a PDF Qt PDF can open: its opening lines, as for any other file
        return;
    }
    // The view does not own what it shows, so the shared pointer is stored before the view gets
    // the raw one.
    pdf_ = document;
    pdfView()->setDocument(pdf_.get());
    pages_->setCurrentWidget(pdfView());
}
