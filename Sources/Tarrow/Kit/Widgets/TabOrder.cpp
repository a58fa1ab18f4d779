#include "Kit/Widgets/TabOrder.h"

#include <QLayout>
#include <QWidget>

#include <unordered_set>
#include <vector>

namespace {

bool takesTab(const QWidget* widget) { return widget->focusPolicy() & Qt::TabFocus; }

// The widgets `layout` places, in its order, those of its nested layouts in their place.
void laidOut(const QLayout* layout, std::vector<QWidget*>& out) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* widget = item->widget()) out.push_back(widget);
        else if (const QLayout* inner = item->layout()) laidOut(inner, out);
    }
}

// The Tab stops of `widget` and inside it, in reading order.
void stopsOf(QWidget* widget, std::vector<QWidget*>& stops) {
    if (takesTab(widget)) stops.push_back(widget);
    // Its inside moves with it, as Qt chains it.
    if (widget->focusProxy()) return;
    std::vector<QWidget*> children;
    if (const QLayout* layout = widget->layout()) laidOut(layout, children);
    const std::unordered_set<QWidget*> placed(children.begin(), children.end());
    for (QObject* child : widget->children())
        if (auto* other = qobject_cast<QWidget*>(child); other && !other->isWindow() && !placed.count(other))
            children.push_back(other);
    for (QWidget* child : children)
        if (child->parentWidget() == widget) stopsOf(child, stops);
}

} // namespace

void chainInReadingOrder(QWidget* page) {
    std::vector<QWidget*> stops;
    stopsOf(page, stops);
    // The page's own stop, if it is one, stays where it is, before what it holds.
    if (!stops.empty() && stops.front() == page) stops.erase(stops.begin());
    if (stops.size() < 2) return;
    // The page comes before what it holds in the chain: the first of its stops after it is where
    // the chain enters them, and where they start again.
    const std::unordered_set<QWidget*> inside(stops.begin(), stops.end());
    QWidget* first = page->nextInFocusChain();
    while (first != page && !inside.count(first)) first = first->nextInFocusChain();
    if (first == page) return;
    if (first != stops.front()) QWidget::setTabOrder(first, stops.front());
    for (size_t i = 1; i < stops.size(); ++i) QWidget::setTabOrder(stops[i - 1], stops[i]);
}
