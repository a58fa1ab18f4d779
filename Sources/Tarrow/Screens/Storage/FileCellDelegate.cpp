/*
 * Draws each file by reading its cell view model from the index, asking the cache for a thumbnail
 * sized to the current form, and passing both to FilePainting. When the cache reports a loaded
 * thumbnail the viewport repaints, and that paint asks the cache again.
 */
#include "Screens/Storage/FileCellDelegate.h"

#include "Screens/Storage/FilePainting.h"

#include "Kit/ThumbnailCache.h"

#include <QAbstractItemView>
#include <QPainter>

FileCellDelegate::FileCellDelegate(Form form, ThumbnailCache& cache, QAbstractItemView* view)
    : QStyledItemDelegate(view), form_(form), cache_(cache) {
    QWidget* viewport = view->viewport();
    // The viewport is the connection's context, so the connection ends with it and the captured
    // pointer is not used after that.
    connect(&cache, &ThumbnailCache::loaded, viewport, [viewport] { viewport->update(); });
}

void FileCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto cell = index.data(cellRole).value<FileCellViewModel>();
    const QSize picture = form_ == Form::tile ? FilePainting::tilePicture : FilePainting::rowPicture;
    std::optional<QPixmap> thumbnail;
    if (cell.thumbnail)
        thumbnail = cache_.image(cell.path, cell.fileKind == ZovazozErar::FileKind::video, QSizeF(picture),
                                 option.widget->devicePixelRatioF());
    if (form_ == Form::tile) FilePainting::tile(*painter, option.rect, cell, thumbnail, option.widget);
    else FilePainting::row(*painter, option.rect, cell, thumbnail, option.widget);
}

QSize FileCellDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    if (form_ == Form::tile) return FilePainting::tileSize();
    return {option.rect.width(), FilePainting::rowHeight};
}
