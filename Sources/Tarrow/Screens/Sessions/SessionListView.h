#pragma once
// The left-hand list of a sessions screen: titled groups of session rows keyed by session id,
// so the selection and the scroll position stay put across refreshes. Selecting a row asks
// the model to select that session; the list never clears the selection itself.

#include "Screens/Sessions/SessionsViewModel.h"

#include "Kit/IdListModel.h"

#include <QListView>
#include <QStyledItemDelegate>

#include <functional>
#include <optional>
#include <string>

class EmptyState;

// Group headings are rows too; only session rows can be selected.
class SessionListItems : public IdListModel {
public:
    using IdListModel::IdListModel;
    static constexpr int headerRole = Qt::UserRole + 1;
    static constexpr int rowRole = Qt::UserRole + 2;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
};

class SessionRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
    // A row's subtitle within `width`: its last piece ("3 h ago", "idle 5 min"), which tells
    // the rows of one folder apart, stays whole while the pieces before it give way.
    static QString fittedSubtitle(const QString& subtitle, const QFontMetrics& metrics, int width);
};

class SessionListView : public QWidget {
public:
    SessionListView(std::function<void(const std::string&)> select, QWidget* parent = nullptr);
    void setList(const SessionListViewModel& list, const std::optional<std::string>& selected);
    SessionListItems* items() const { return items_; }
    QListView* view() const { return view_; }

private:
    std::function<void(const std::string&)> select_;
    SessionListItems* items_;
    QListView* view_;
    EmptyState* empty_;
    bool applying_ = false;
};
