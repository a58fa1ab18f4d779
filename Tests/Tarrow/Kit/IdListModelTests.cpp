/*
 * Checks that handing the model a whole new list through setRows reaches its views as a few row
 * signals and not as a reset. The helpers write a list as a string, one character for each row's
 * id, so a change reads as a word before and a word after. Spies count the signals of a single
 * replacement while Qt's model tester watches the model's consistency. A seeded run of random
 * lists then follows persistent indexes through many replacements in a row.
 */
#include "Kit/IdListModel.h"

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <random>

namespace {

// Without a text each row shows its own id; with one, all rows show that text, so rows("ab", "1")
// gives ids a and b that both display 1.
std::vector<IdListModel::Row> rows(const QString& ids, const QString& text = {}) {
    std::vector<IdListModel::Row> out;
    for (QChar id : ids) out.push_back({QString(id), {{Qt::DisplayRole, text.isEmpty() ? QString(id) : text}}});
    return out;
}

QString ids(const IdListModel& model) {
    QString out;
    for (const auto& row : model.rows()) out += row.id;
    return out;
}

// The spies count from their construction on, so build this after the list that serves as the
// starting point has been set.
struct Signals {
    explicit Signals(IdListModel& model)
        : inserted(&model, &QAbstractItemModel::rowsInserted),
          removed(&model, &QAbstractItemModel::rowsRemoved),
          moved(&model, &QAbstractItemModel::rowsMoved),
          changed(&model, &QAbstractItemModel::dataChanged),
          reset(&model, &QAbstractItemModel::modelReset) {}
    QSignalSpy inserted, removed, moved, changed, reset;
};

TEST(IdListModel, EachKindOfChangeGivesItsFewestSignals) {
    struct Case {
        const char* before;
        const char* after;
        int inserts, removes, moves;
    };
    // In "abcd" to "xdcy", a and b leave as one block, x and y arrive in two separate places, and
    // one move swaps c and d: 2 inserts, 1 removal, 1 move. Reversing five rows leaves one in
    // place and moves the other four.
    const Case cases[] = {
        {"abcde", "eabcd", 0, 0, 1},    // last to first: one move, not four
        {"abcde", "bcdea", 0, 0, 1},    // first to last
        {"abcde", "abde", 0, 1, 0},     // one removal
        {"abcde", "ae", 0, 1, 0},       // a block is removed at once
        {"abcde", "abxyzcde", 1, 0, 0}, // a block is inserted at once
        {"abcde", "edcba", 0, 0, 4},    {"abc", "", 0, 1, 0}, {"", "abc", 1, 0, 0}, {"abcd", "xdcy", 2, 1, 1},
    };
    for (const Case& c : cases) {
        IdListModel model;
        // Set before the tester and the spies exist, so that the starting rows' own insertion is
        // not counted.
        model.setRows(rows(c.before));
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        Signals spy(model);
        model.setRows(rows(c.after));
        EXPECT_EQ(ids(model), c.after);
        EXPECT_EQ(spy.inserted.count(), c.inserts) << c.before << " → " << c.after;
        EXPECT_EQ(spy.removed.count(), c.removes) << c.before << " → " << c.after;
        EXPECT_EQ(spy.moved.count(), c.moves) << c.before << " → " << c.after;
        // The rows that stay show the same text in both lists, so a pure change of order or
        // membership must not report changed data.
        EXPECT_EQ(spy.changed.count(), 0);
        EXPECT_EQ(spy.reset.count(), 0);
    }
}

TEST(IdListModel, ChangedValuesAreReportedForTheirRowsOnly) {
    IdListModel model;
    model.setRows(rows("abcd"));
    Signals spy(model);
    auto next = rows("abcd");
    next[1].values[Qt::DisplayRole] = "B";
    next[2].values[Qt::DisplayRole] = "C";
    model.setRows(next);
    // Rows 1 and 2 are neighbours and share one signal that spans them. The assertion stops the
    // test here because the next lines read the first signal.
    ASSERT_EQ(spy.changed.count(), 1);
    EXPECT_EQ(spy.changed[0][0].toModelIndex().row(), 1);
    EXPECT_EQ(spy.changed[0][1].toModelIndex().row(), 2);
    EXPECT_EQ(model.data(model.index(2), Qt::DisplayRole).toString(), "C");
    EXPECT_EQ(model.data(model.index(2), IdListModel::idRole).toString(), "c");
    // Setting an equal list again must stay silent, so the count remains 1.
    model.setRows(next);
    EXPECT_EQ(spy.changed.count(), 1);
}

TEST(IdListModel, DuplicateIdsKeepTheFirstRow) {
    IdListModel model;
    auto list = rows("aba");
    list[2].values[Qt::DisplayRole] = "second a";
    model.setRows(list);
    EXPECT_EQ(ids(model), "ab");
    EXPECT_EQ(model.rowOf("a"), 0);
    EXPECT_EQ(model.rowOf("z"), -1);
}

// Random refreshes keep the model consistent (checked by Qt's model tester) and every
// persistent index, as a view's selection holds it, on the row of its id.
TEST(IdListModel, RandomRefreshesKeepPersistentIndexesOnTheirRows) {
    // The fixed seed repeats the same rounds on each run, so a failure can be reproduced with the
    // same standard library.
    std::mt19937 random(7);
    const QString alphabet = "abcdefghijkl";
    IdListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    for (int round = 0; round < 300; ++round) {
        QString wanted = alphabet;
        std::shuffle(wanted.begin(), wanted.end(), random);
        // The remainder is 0 to 12, so the lists range from empty to all twelve letters.
        wanted.truncate(static_cast<qsizetype>(random() % 13));
        // Collected before the refresh, each with a copy of its id, since afterwards the index
        // alone could not tell which row it was meant to follow.
        std::vector<std::pair<QPersistentModelIndex, QString>> held;
        for (int row = 0; row < model.rowCount(); ++row)
            held.emplace_back(QPersistentModelIndex(model.index(row)), model.rows()[size_t(row)].id);
        // The text is "0", "1" or "2" for the whole list, so many rounds change values together
        // with inserts, removals and moves.
        model.setRows(rows(wanted, QString::number(random() % 3)));
        ASSERT_EQ(ids(model), wanted);
        for (const auto& [index, id] : held) {
            if (wanted.contains(id)) {
                ASSERT_TRUE(index.isValid());
                EXPECT_EQ(index.data(IdListModel::idRole).toString(), id);
            } else {
                EXPECT_FALSE(index.isValid());
            }
        }
    }
}

} // namespace
