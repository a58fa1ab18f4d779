/*
 * Shows the model's headers and files in one list, laid out as wrapping tiles or stacked rows, and
 * turns mouse and key input into the caller's actions instead of keeping a selection. Clicks are
 * mapped to a model row by rowAt and then handled as a header or a file. The header of the group
 * at the top is painted again over the content; which one that is gets worked out from the rows'
 * current positions rather than stored.
 */
#include "Screens/Storage/Files/FileGridView.h"

#include "Screens/Storage/Files/FileBrowserModel.h"
#include "Screens/Storage/Files/FilePainting.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

FileGridView::FileGridView(FileBrowserModel* model, ThumbnailCache& cache, Actions actions, QWidget* parent)
    : QListView(parent), model_(model), actions_(std::move(actions)) {
    // Has to precede the delegate, whose constructor connects to the view's model.
    setModel(model);
    delegate_ = new FileCellDelegate(FileCellDelegate::Form::tile, cache, this);
    setItemDelegate(delegate_);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setLayoutMode(QListView::SinglePass);
    // Headers span the view while tiles take one grid cell, so a single measured size cannot serve
    // for every item.
    setUniformItemSizes(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(false);
    viewport()->setAutoFillBackground(true);
    viewport()->setBackgroundRole(QPalette::Window);
    setViewportMargins(20, 0, 20, 0);
    setForm(FileCellDelegate::Form::tile);
    clickTimer_.setSingleShot(true);
    connect(&clickTimer_, &QTimer::timeout, this, &FileGridView::flushClick);
}

void FileGridView::setForm(FileCellDelegate::Form form) {
    delegate_->setForm(form);
    // Tiles flow left to right and wrap; rows stack.
    setFlow(form == FileCellDelegate::Form::tile ? QListView::LeftToRight : QListView::TopToBottom);
    setWrapping(form == FileCellDelegate::Form::tile);
    // The delegate's sizes change with the form without any signal from the model, so the layout
    // has to be asked for.
    scheduleDelayedItemsLayout();
}

// Finds the last header at or above the viewport's top edge. With headers at -300, -40 and 200,
// the third ends the loop and the second is pinned. There is none for an empty list or while the
// first header lies below the edge.
std::optional<int> FileGridView::pinnedHeader() const {
    std::optional<int> pinned;
    for (int row : model_->headerRows()) {
        if (visualRect(model_->index(row)).top() > 0) break;
        pinned = row;
    }
    if (pinned && visualRect(model_->index(*pinned)).top() == 0) return std::nullopt; // in its own place
    return pinned;
}

void FileGridView::paintEvent(QPaintEvent* event) {
    // The rows are painted first, so that the pinned header covers them.
    QListView::paintEvent(event);
    const std::optional<int> pinned = pinnedHeader();
    if (!pinned) return;
    // Pushed up by the next group's header as it arrives.
    int top = 0;
    for (int row : model_->headerRows())
        if (row > *pinned) {
            // The next header pushes once it is nearer than one header height: at y = 10, `top` is
            // 10 less that height, so the pinned header ends where the next begins. Further down,
            // the minimum holds it at 0.
            top = std::min(0, visualRect(model_->index(row)).top() - FilePainting::headerHeight);
            break;
        }
    QPainter painter(viewport());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = QRect(0, top, viewport()->width(), FilePainting::headerHeight);
    delegate_->paint(&painter, option, model_->index(*pinned));
}

int FileGridView::rowAt(const QPoint& point) const {
    if (const std::optional<int> pinned = pinnedHeader(); pinned && point.y() < FilePainting::headerHeight)
        return *pinned;
    // Gives -1 over empty space, which isHeader and fileAt take as no row.
    return indexAt(point).row();
}

void FileGridView::clickHeader(int row, const QPoint& point) {
    const auto header = model_->index(row).data(FileBrowserModel::headerRole).value<FilesPage::GroupHeader>();
    QRect bounds = visualRect(model_->index(row));
    if (pinnedHeader() == row) bounds.moveTop(0);
    // A hit on the button counts for the button alone: without a selectGroup callback it does
    // nothing rather than toggle the group.
    if (FilePainting::groupHeaderButton(bounds, header).contains(point)) {
        if (actions_.selectGroup) actions_.selectGroup(header);
    } else if (actions_.toggleGroup) {
        actions_.toggleGroup(header.key.toStdString());
    }
}

void FileGridView::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    event->accept(); // no item selection of its own: the storage model keeps it
}

void FileGridView::mouseMoveEvent(QMouseEvent* event) { event->accept(); }

void FileGridView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const int row = rowAt(event->position().toPoint());
    if (model_->isHeader(row)) {
        clickHeader(row, event->position().toPoint());
        return;
    }
    if (const ZovazozErar::FileEntry* file = model_->fileAt(row)) {
        // A copy, since the entry lives in the model's content, which may be replaced before the
        // timer fires.
        pendingTap_ = *file;
        clickTimer_.start(QApplication::doubleClickInterval());
    }
}

void FileGridView::mouseDoubleClickEvent(QMouseEvent* event) {
    const int row = rowAt(event->position().toPoint());
    const ZovazozErar::FileEntry* file = model_->fileAt(row);
    if (!file) return;
    clickTimer_.stop();
    pendingTap_.reset();
    if (actions_.open) actions_.open(*file);
}

void FileGridView::flushClick() {
    clickTimer_.stop();
    if (!pendingTap_) return;
    const ZovazozErar::FileEntry file = *pendingTap_;
    // Cleared before the callback runs, so a flushClick from within `tap` finds nothing pending
    // and cannot report the file twice.
    pendingTap_.reset();
    if (actions_.tap) actions_.tap(file);
}

void FileGridView::contextMenuEvent(QContextMenuEvent* event) {
    // Headers and empty space give no file and so no menu.
    if (const ZovazozErar::FileEntry* file = model_->fileAt(rowAt(event->pos())); file && actions_.menu)
        actions_.menu(*file, event->globalPos());
}

void FileGridView::keyPressEvent(QKeyEvent* event) {
    // When the action is unset or returns false, the key goes on to QListView.
    if (event->key() == Qt::Key_Space && actions_.space && actions_.space()) {
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void FileGridView::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    scheduleDelayedItemsLayout(); // the cells' width follows the view's
}
