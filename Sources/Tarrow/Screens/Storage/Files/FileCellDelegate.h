#pragma once
// Paints the Files screen's rows (FileBrowserModel's roles) as tiles or rows (FilePainting),
// and group headers across the view. Thumbnails come from the cache as rows are drawn; when
// one arrives the view repaints what it shows. A file whose thumbnail could not be made keeps
// its placeholder and is not asked for again until the view's rows change (a new scan or other
// filters), so a repaint never restarts work that is bound to fail. Sizes are fixed, so rows
// are placed without waiting for anything: a tile's cell is as wide as the grid's columns for
// the view's width.

#include "Screens/Storage/Files/FileCellViewModel.h"

#include <QStyledItemDelegate>

#include <string>
#include <unordered_set>

class QAbstractItemView;
class ThumbnailCache;

class FileCellDelegate : public QStyledItemDelegate {
public:
    enum class Form { tile, row };

    FileCellDelegate(Form form, ThumbnailCache& cache, QAbstractItemView* view);
    void setForm(Form form) { form_ = form; }
    Form form() const { return form_; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    Form form_;
    ThumbnailCache& cache_;
    QAbstractItemView* view_;
    std::unordered_set<std::string> failed_; // paths whose thumbnail could not be made
};
