#pragma once
// The titled tables of the "VMs & containers" page: a table of resources (largest memory
// first) and the container table with its compose groups. Lines are kept by id across
// refreshes, so a refresh keeps the selection, the hover and the scroll position.

#include "Screens/Environments/EnvironmentsViewModel.h"
#include "Screens/Environments/ResourceRowView.h"

#include "Kit/Widgets/KeyedRows.h"

#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QVBoxLayout;

// The title with an optional note, the column headings and the empty note.
class TableFrame : public QWidget {
public:
    TableFrame(const QString& kindTitle, QWidget* parent);
    void setTitle(const QString& title, const std::optional<QString>& note);
    void setEmpty(const std::optional<QString>& empty);
    QString emptyText() const;

protected:
    QVBoxLayout* rows_;

private:
    QLabel* title_;
    QLabel* note_;
    QLabel* empty_;
};

class ResourceTableView : public TableFrame {
public:
    // `prefix` keeps the table's line ids apart from the other tables'.
    ResourceTableView(QString prefix, const ResourceRowView::Actions& actions, QWidget* parent = nullptr);
    void apply(const ResourceTableViewModel& model, const QString& selected);
    ResourceRowView* row(const QString& lineId) const;

private:
    QString prefix_;
    const ResourceRowView::Actions& actions_;
    std::unique_ptr<KeyedRows<ResourceRowView>> lines_;
};

class ContainerTableView : public TableFrame {
public:
    ContainerTableView(QString prefix, const ResourceRowView::Actions& actions,
                       std::function<void(const QString&)> toggle, QWidget* parent = nullptr);
    void apply(const ContainerTableViewModel& model, const QString& selected);
    SelectableLine* line(const QString& lineId) const;

private:
    QString prefix_;
    const ResourceRowView::Actions& actions_;
    std::function<void(const QString&)> toggle_;
    std::unique_ptr<KeyedRows<SelectableLine>> lines_;
};
