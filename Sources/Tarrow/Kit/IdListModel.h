#pragma once
// A list model over rows keyed by stable ids. Handing it a new row vector turns the change
// into the fewest removes, moves, inserts and data changes, so the views over it keep their
// selection, scroll position, expanded rows and open editors across a refresh.

#include <QAbstractListModel>
#include <QHash>
#include <QString>
#include <QVariant>

#include <vector>

class IdListModel : public QAbstractListModel {
    Q_OBJECT

public:
    // The row's id, under this role, for views and delegates.
    static constexpr int idRole = Qt::UserRole;

    struct Row {
        QString id;
        QHash<int, QVariant> values; // by item data role
        bool operator==(const Row&) const = default;
    };

    explicit IdListModel(QObject* parent = nullptr);

    // Replaces the rows. Ids must be unique: a later row with an id already given is dropped.
    void setRows(std::vector<Row> rows);
    const std::vector<Row>& rows() const { return rows_; }
    // The row index of an id, or -1.
    int rowOf(const QString& id) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    void removeMissing(const std::vector<Row>& wanted);
    void reorderKept(const std::vector<Row>& wanted);
    void insertNew(std::vector<Row>& wanted);
    void updateChanged(std::vector<Row>& wanted);

    std::vector<Row> rows_;
};
