/*
 * Turns a replacement row vector into the model signals that lead from the old rows to the new
 * ones. The passes of `setRows` depend on their order: once missing rows are gone and the kept
 * ones are in wanted order, inserting only has to fill gaps, and the last pass can compare both
 * vectors position by position. Each structural change to `rows_` sits between its begin and end
 * calls, so views never see a half-made step.
 */
#include "Kit/IdListModel.h"

#include <QSet>

#include <algorithm>

namespace {

// Which positions of `sequence` form one longest increasing subsequence.
std::vector<bool> longestIncreasing(const std::vector<int>& sequence) {
    // For {2, 0, 1}, index 1 replaces index 0 as the best run of length one, index 2 extends it,
    // and the walk back over `previous` marks indexes 1 and 2.
    std::vector<int> tailIndex; // for each length, the index ending the best run of it
    std::vector<int> previous(sequence.size(), -1);
    for (int i = 0; i < static_cast<int>(sequence.size()); ++i) {
        auto at = std::lower_bound(tailIndex.begin(), tailIndex.end(), sequence[i],
                                   [&](int index, int value) { return sequence[index] < value; });
        if (at != tailIndex.begin()) previous[i] = *(at - 1);
        if (at == tailIndex.end()) tailIndex.push_back(i);
        else *at = i;
    }
    std::vector<bool> inRun(sequence.size(), false);
    for (int i = tailIndex.empty() ? -1 : tailIndex.back(); i >= 0; i = previous[i]) inRun[i] = true;
    return inRun;
}

} // namespace

IdListModel::IdListModel(QObject* parent) : QAbstractListModel(parent) {}

int IdListModel::rowCount(const QModelIndex& parent) const {
    // A list has no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant IdListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
    const Row& row = rows_[static_cast<size_t>(index.row())];
    if (role == idRole) return row.id;
    return row.values.value(role);
}

int IdListModel::rowOf(const QString& id) const {
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].id == id) return static_cast<int>(i);
    return -1;
}

void IdListModel::setRows(std::vector<Row> rows) {
    QSet<QString> seen;
    // Duplicates go first because the later passes pair rows by id and then by position, which
    // works only when each id occurs once.
    std::erase_if(rows, [&](const Row& row) {
        if (seen.contains(row.id)) return true;
        seen.insert(row.id);
        return false;
    });
    removeMissing(rows);
    reorderKept(rows);
    insertNew(rows);
    updateChanged(rows);
}

void IdListModel::removeMissing(const std::vector<Row>& wanted) {
    QSet<QString> ids;
    for (const Row& row : wanted) ids.insert(row.id);
    // Walking from the end keeps the indexes of rows not yet looked at valid after an erase.
    // Neighbouring missing rows leave as one run, with one signal.
    for (int last = static_cast<int>(rows_.size()) - 1; last >= 0;) {
        if (ids.contains(rows_[static_cast<size_t>(last)].id)) {
            --last;
            continue;
        }
        int first = last;
        while (first > 0 && !ids.contains(rows_[static_cast<size_t>(first - 1)].id)) --first;
        beginRemoveRows({}, first, last);
        rows_.erase(rows_.begin() + first, rows_.begin() + last + 1);
        endRemoveRows();
        last = first - 1;
    }
}

// Moves the rows that stay into the wanted order. Rows on one longest run already in
// order stay put; each other row moves once, to just after its wanted predecessor.
void IdListModel::reorderKept(const std::vector<Row>& wanted) {
    QHash<QString, int> position;
    for (size_t i = 0; i < rows_.size(); ++i) position.insert(rows_[i].id, static_cast<int>(i));
    std::vector<QString> order;
    std::vector<int> current;
    for (const Row& row : wanted) {
        auto found = position.constFind(row.id);
        if (found == position.constEnd()) continue;
        order.push_back(row.id);
        current.push_back(*found);
    }
    // `current` holds the old positions in wanted order. Going from A, B, C to C, A, B gives {2,
    // 0, 1}: A and B stay, and only C moves, from 2 to 0.
    const std::vector<bool> stays = longestIncreasing(current);
    for (size_t k = 0; k < order.size(); ++k) {
        if (stays[k]) continue;
        const int from = rowOf(order[k]);
        int to = 0;
        if (k > 0) {
            const int predecessor = rowOf(order[k - 1]);
            // `to` is the index after the row has been taken out. A row from above its predecessor
            // shifts that predecessor up by one, so with `from` 0 and the predecessor at 2 the row
            // ends at 2.
            to = from > predecessor ? predecessor + 1 : predecessor;
        }
        if (to == from) continue;
        // Qt counts the destination before the row is taken out, so a move down needs one more: 0
        // to 2 is announced as 3. A move onto its own place is refused by Qt, hence the check
        // above.
        beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
        Row moving = std::move(rows_[static_cast<size_t>(from)]);
        rows_.erase(rows_.begin() + from);
        rows_.insert(rows_.begin() + to, std::move(moving));
        endMoveRows();
    }
}

void IdListModel::insertNew(std::vector<Row>& wanted) {
    for (size_t i = 0; i < wanted.size();) {
        if (i < rows_.size() && rows_[i].id == wanted[i].id) {
            ++i;
            continue;
        }
        // The run ends at the wanted row that already stands at `i`. Past the end of `rows_`,
        // everything left goes in as one run.
        size_t end = i + 1;
        while (end < wanted.size() && (i >= rows_.size() || wanted[end].id != rows_[i].id)) ++end;
        beginInsertRows({}, static_cast<int>(i), static_cast<int>(end - 1));
        rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(i),
                     std::make_move_iterator(wanted.begin() + static_cast<std::ptrdiff_t>(i)),
                     std::make_move_iterator(wanted.begin() + static_cast<std::ptrdiff_t>(end)));
        endInsertRows();
        // The moved-from rows keep their ids for the comparisons that follow.
        for (size_t j = i; j < end; ++j) wanted[j] = rows_[j];
        i = end;
    }
}

void IdListModel::updateChanged(std::vector<Row>& wanted) {
    for (size_t i = 0; i < rows_.size();) {
        // By now both vectors have the same length and the same ids at each position, so
        // `wanted[i]` is in range.
        if (rows_[i].values == wanted[i].values) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < rows_.size() && rows_[end].values != wanted[end].values) {
            rows_[end].values = std::move(wanted[end].values);
            ++end;
        }
        // One signal covers a run of changed neighbours. It names no roles, so views take all of
        // them as changed.
        emit dataChanged(index(static_cast<int>(i)), index(static_cast<int>(end - 1)));
        i = end;
    }
}
