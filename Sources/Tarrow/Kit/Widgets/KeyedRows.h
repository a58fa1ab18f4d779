#pragma once
// Rows of widgets in a layout, keyed by id and updated in place: a new list keeps the widget
// of every id it still has (with its hover, its press and its focus), makes widgets for new
// ids, drops the rest and puts them in the list's order.

#include <QBoxLayout>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <type_traits>
#include <utility>
#include <vector>

template <class Row>
class KeyedRows {
public:
    // The rows go into `layout` from position `first` on.
    KeyedRows(QBoxLayout* layout, int first) : layout_(layout), first_(first) {}

    // `key(item)` is an item's id, `make()` (or `make(item)`, where the item decides the kind of
    // row) a new row, `fill(row, item)` shows an item on its row.
    template <class Item, class Key, class Make, class Fill>
    void show(const std::vector<Item>& items, Key key, Make make, Fill fill) {
        std::vector<std::pair<QString, Row*>> next;
        next.reserve(items.size());
        for (const Item& item : items) {
            const QString id = key(item);
            auto kept = std::find_if(rows_.begin(), rows_.end(), [&](const auto& row) { return row.first == id; });
            Row* row = nullptr;
            if (kept != rows_.end()) {
                row = kept->second;
                rows_.erase(kept);
            } else {
                if constexpr (std::is_invocable_v<Make, const Item&>) row = make(item);
                else row = make();
            }
            fill(*row, item);
            next.emplace_back(id, row);
        }
        // A row may be going away from inside its own click: it leaves the layout now and is
        // deleted once the event loop is back.
        for (const auto& gone : rows_) {
            layout_->removeWidget(gone.second);
            gone.second->hide();
            gone.second->deleteLater();
        }
        rows_ = std::move(next);
        for (size_t i = 0; i < rows_.size(); ++i) {
            QWidget* row = rows_[i].second;
            const int at = first_ + static_cast<int>(i);
            if (layout_->indexOf(row) != at) {
                layout_->removeWidget(row);
                layout_->insertWidget(at, row);
            }
            row->show();
        }
    }

    // The row of an id; none when the list has no such id.
    Row* find(const QString& id) const {
        auto found = std::find_if(rows_.begin(), rows_.end(), [&](const auto& row) { return row.first == id; });
        return found == rows_.end() ? nullptr : found->second;
    }

private:
    QBoxLayout* layout_;
    int first_;
    std::vector<std::pair<QString, Row*>> rows_;
};
