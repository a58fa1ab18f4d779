#include "Kit/Widgets/FlowLayout.h"

#include <QWidget>

#include <algorithm>
#include <vector>

FlowLayout::FlowLayout(int spacing, QWidget* parent) : QLayout(parent), gap_(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { items_.append(item); }

QLayoutItem* FlowLayout::takeAt(int index) {
    if (index < 0 || index >= items_.size()) return nullptr;
    return items_.takeAt(index);
}

QSize FlowLayout::minimumSize() const {
    QSize size;
    for (const QLayoutItem* item : items_) size = size.expandedTo(item->minimumSize());
    return size.grownBy(contentsMargins());
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    int y = area.y();
    std::vector<std::pair<QLayoutItem*, QSize>> row;
    int x = area.x();
    int rowHeight = 0;
    auto place = [&] {
        if (apply) {
            int at = area.x();
            for (const auto& [item, size] : row) {
                item->setGeometry(QRect(QPoint(at, y + (rowHeight - size.height()) / 2), size));
                at += size.width() + gap_;
            }
        }
        y += rowHeight;
        row.clear();
    };
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        const QSize size = item->sizeHint().boundedTo(QSize(std::max(area.width(), 1), QWIDGETSIZE_MAX));
        if (!row.empty() && x + size.width() > area.right() + 1) {
            place();
            y += gap_;
            x = area.x();
            rowHeight = 0;
        }
        row.emplace_back(item, size);
        x += size.width() + gap_;
        rowHeight = std::max(rowHeight, size.height());
    }
    if (!row.empty()) place();
    const QMargins margins = contentsMargins();
    return y - rect.y() + margins.bottom();
}
