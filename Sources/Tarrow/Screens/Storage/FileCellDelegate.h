#pragma once
// Paints the files of a list view as tiles or rows (FilePainting), one per index, from the
// FileCellViewModel under `cellRole`. Thumbnails come from the cache as they are drawn; when one
// arrives the view repaints what it shows.

#include "Screens/Storage/FileCellViewModel.h"

#include <QStyledItemDelegate>

class QAbstractItemView;
class ThumbnailCache;

class FileCellDelegate : public QStyledItemDelegate {
public:
    static constexpr int cellRole = Qt::UserRole + 1;
    enum class Form { tile, row };

    FileCellDelegate(Form form, ThumbnailCache& cache, QAbstractItemView* view);
    void setForm(Form form) { form_ = form; }
    Form form() const { return form_; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    Form form_;
    ThumbnailCache& cache_;
};
