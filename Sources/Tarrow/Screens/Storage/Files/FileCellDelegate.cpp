/*
 * Draws headers, tiles and rows from the model's roles and derives their sizes from the view's
 * width. Thumbnails go through the cache at paint time: a loaded one repaints the viewport, a
 * failed one puts its path in `failed_`, which later paints check before asking. The sizes follow
 * the viewport and the form, so the view has to lay its items out again when either changes.
 */
#include "Screens/Storage/Files/FileCellDelegate.h"

#include "Screens/Storage/Files/FileBrowserModel.h"
#include "Screens/Storage/Files/FilePainting.h"

#include "Kit/Widgets/Painting.h"
#include "Storage/ThumbnailCache.h"

#include <QAbstractItemView>
#include <QPainter>

FileCellDelegate::FileCellDelegate(Form form, ThumbnailCache& cache, QAbstractItemView* view)
    : QStyledItemDelegate(view), form_(form), cache_(cache), view_(view) {
    QWidget* viewport = view->viewport();
    connect(&cache, &ThumbnailCache::loaded, viewport, [viewport] { viewport->update(); });
    connect(&cache, &ThumbnailCache::failed, this, [this](const std::string& path) { failed_.insert(path); });
    // Listens to the model the view has at this moment, so the model must be set before the
    // delegate is made. A change of marks emits dataChanged, not a reset, and so leaves the
    // failures remembered.
    connect(view->model(), &QAbstractItemModel::modelReset, this, [this] { failed_.clear(); });
}

void FileCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // Headers are dealt with first: their rows have no cell data, and reading it would give an
    // empty FileCellViewModel.
    if (index.data(FileBrowserModel::isHeaderRole).toBool()) {
        FilePainting::groupHeader(*painter, option.rect,
                                  index.data(FileBrowserModel::headerRole).value<FilesPage::GroupHeader>(),
                                  option.widget);
        return;
    }
    const auto cell = index.data(FileBrowserModel::cellRole).value<FileCellViewModel>();
    const QSize picture = form_ == Form::tile ? FilePainting::tilePicture : FilePainting::rowPicture;
    std::optional<QPixmap> thumbnail;
    if (cell.thumbnail && !failed_.contains(cell.path))
        thumbnail = cache_.image(cell.path, cell.fileKind == ZovazozErar::FileKind::video, QSizeF(picture),
                                 option.widget->devicePixelRatioF());
    if (form_ == Form::row) {
        FilePainting::row(*painter, option.rect, cell, thumbnail, option.widget);
        Painting::rowFocusRing(*painter, option, option.rect);
        return;
    }
    // The tile in the middle of its cell, the gap to the next one after it.
    const QRectF cellArea = QRectF(option.rect).adjusted(0, 0, -FilePainting::gridGap, -FilePainting::gridGap);
    const QSizeF tile(FilePainting::tileSize());
    // Centred across the cell but kept at its top, so spare width is split between both sides.
    const QRectF tileArea(QPointF(cellArea.center().x() - tile.width() / 2, cellArea.top()), tile);
    FilePainting::tile(*painter, tileArea, cell, thumbnail, option.widget);
    Painting::rowFocusRing(*painter, option, tileArea, 8);
}

QSize FileCellDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    // One pixel short of the whole width, so a header or a row never shares its line.
    const int width = view_->viewport()->width() - 1;
    if (index.data(FileBrowserModel::isHeaderRole).toBool()) return {width, FilePainting::headerHeight};
    if (form_ == Form::row) return {width, FilePainting::rowHeight};
    // The height includes the gap that paint takes off the cell again before it places the tile.
    return {FilePainting::gridCellWidth(width), FilePainting::tileSize().height() + FilePainting::gridGap};
}
