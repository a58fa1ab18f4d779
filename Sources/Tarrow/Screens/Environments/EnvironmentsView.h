#pragma once
// The "VMs & containers" page as a widget updated in place (see EnvironmentsViewModel). It
// keeps only presentation state — the folded container groups, whether the leftovers block
// lists every item, the selected line — and hands every action to the model through
// `Actions`. Under the volumes filter the page shows the volume browser instead, made anew
// each time that filter is chosen.

#include "Screens/Environments/EnvironmentsViewModel.h"
#include "Screens/Environments/ResourceRowView.h"

#include "Kit/Widgets/KeyedRows.h"

#include <QScrollArea>

#include <functional>
#include <memory>
#include <set>
#include <string>

class Banner;
class LeftoversBlockView;
class Pill;
class ProviderChipsView;
class EmptyState;
class QLabel;
class QPushButton;
class QVBoxLayout;
class SectionHeader;
class SegmentedPicker;
class ResourceTableView;
class ContainerTableView;

class EnvironmentsView : public QScrollArea {
public:
    struct Actions {
        std::function<void(EnvFilter)> chooseFilter;
        std::function<void()> openSetup;
        // Makes the volume browser; none leaves the page empty under the volumes filter.
        std::function<QWidget*(QWidget* parent)> makeVolumes;
        ResourceRowView::Actions rows;
    };

    explicit EnvironmentsView(Actions actions, QWidget* parent = nullptr);
    ~EnvironmentsView() override;
    void apply(const EnvironmentsViewModel& vm);
    const EnvironmentsViewModel& viewModel() const { return vm_; }

    // Presentation state, read when the view model is built.
    const std::set<std::string>& collapsed() const { return collapsed_; }
    bool leftoversExpanded() const { return leftoversExpanded_; }
    // Called when the presentation state changed and the page must be built again.
    std::function<void()> onStateChanged;

    // For tests.
    SegmentedPicker* picker() const { return picker_; }
    SectionHeader* header() const { return header_; }
    QWidget* volumes() const { return volumes_; }
    Banner* hookHint() const { return hint_; }
    QPushButton* setupButton() const { return setup_; }
    // The line of a table by its id ("vm/", "dev/", "ct/", "proc/" or "left/" and the line's
    // own id); none when not shown.
    SelectableLine* line(const QString& id) const;
    QString closingText() const;
    LeftoversBlockView* leftoversBlock() const { return leftovers_; }

private:
    void toggleGroup(const QString& key);
    void select(const QString& lineId);
    void showVolumes(bool shown);
    // The chips, the legend, the leftovers and the tables.
    void showResources(const EnvironmentsViewModel& vm);

    Actions actions_;
    ResourceRowView::Actions rowActions_;
    EnvironmentsViewModel vm_;
    std::set<std::string> collapsed_;
    bool leftoversExpanded_ = false;
    QString selected_;

    QVBoxLayout* page_;
    SectionHeader* header_;
    SegmentedPicker* picker_ = nullptr;
    QWidget* pickerSlot_;
    QStringList pickerTitles_;
    QWidget* volumes_ = nullptr;
    QWidget* content_;
    ProviderChipsView* chips_;
    std::vector<Pill*> legendPills_;
    LeftoversBlockView* leftovers_;
    EmptyState* emptyNote_;
    ResourceTableView* vms_;
    ResourceTableView* devContainers_;
    ContainerTableView* containers_;
    ResourceTableView* processes_;
    Banner* hint_;
    QPushButton* setup_;
};
