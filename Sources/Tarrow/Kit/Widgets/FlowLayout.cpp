/*
 * Adapts the wrapping computed by flow() to Qt's layout protocol. The size queries and
 * setGeometry() pass it the shown items' size hints and the same gap, so the height promised for a
 * width matches the rows placed there.
 */
#include "Kit/Widgets/FlowLayout.h"

#include "Kit/Flow.h"

#include <QWidget>

namespace {

std::vector<QSize> idealSizes(const QList<QLayoutItem*>& items) {
    std::vector<QSize> sizes;
    sizes.reserve(static_cast<size_t>(items.size()));
    for (const QLayoutItem* item : items) sizes.push_back(item->sizeHint());
    return sizes;
}

} // namespace

FlowLayout::FlowLayout(int spacing, QWidget* parent) : QLayout(parent), gap_(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

// Deletes the layout items, not the widgets they stand for, until takeAt() returns null.
FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { items_.append(item); }

int FlowLayout::count() const { return static_cast<int>(items_.size()); }

// Gives null past the end, which is how Qt's loops over a layout know to stop.
QLayoutItem* FlowLayout::itemAt(int index) const { return items_.value(index); }

// Hands the item over to the caller, who must delete it.
QLayoutItem* FlowLayout::takeAt(int index) {
    if (index < 0 || index >= items_.size()) return nullptr;
    return items_.takeAt(index);
}

// Hidden widgets make their items empty; leaving those out avoids a gap where they would be.
// count() and itemAt() still include them.
QList<QLayoutItem*> FlowLayout::shownItems() const {
    QList<QLayoutItem*> shown;
    for (QLayoutItem* item : items_)
        if (!item->isEmpty()) shown.append(item);
    return shown;
}

// Margins come off before flowing and go back onto the height: with 10 on every side, 300 flows at
// 280 and adds 20.
int FlowLayout::heightForWidth(int width) const {
    const QMargins margins = contentsMargins();
    const int inner = std::max(0, width - margins.left() - margins.right());
    return flow(idealSizes(shownItems()), inner, gap_).size.height() + margins.top() + margins.bottom();
}

// Flows without a width limit, so the hint doesn't depend on the current width.
QSize FlowLayout::sizeHint() const {
    const QMargins margins = contentsMargins();
    return flow(idealSizes(shownItems()), std::nullopt, gap_).size.grownBy(margins);
}

QSize FlowLayout::minimumSize() const {
    // The height of one row: heightForWidth gives the rest at the width the layout gets.
    const QMargins margins = contentsMargins();
    int tallest = 0;
    for (const QLayoutItem* item : shownItems()) tallest = std::max(tallest, item->sizeHint().height());
    return QSize(0, tallest).grownBy(margins);
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const QRect inner = rect.marginsRemoved(contentsMargins());
    const QList<QLayoutItem*> shown = shownItems();
    const std::vector<QSize> sizes = idealSizes(shown);
    const FlowPlacement placement = flow(sizes, inner.width(), gap_);
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const auto at = static_cast<size_t>(i);
        // Origins are relative to the area inside the margins and share their index with `shown`;
        // each item keeps its hinted size.
        shown[i]->setGeometry(QRect(inner.topLeft() + placement.origins[at], sizes[at]));
    }
}
