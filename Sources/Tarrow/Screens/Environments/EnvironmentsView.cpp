/*
 * Builds the page's widgets once and then refreshes them in place from a finished view model. The
 * constructor lays out the header, picker slot and tables. apply() stores the model, syncs the
 * picker, swaps between the volume browser and the resource content, then renews the tab order.
 * Folding and expanding only change flags held here and call onStateChanged, so the page looks
 * different only after its owner builds a new model and calls apply() again. Selection is the
 * exception: select() marks the lines directly, and apply() hands the stored id to rows it
 * refreshes.
 */
#include "Screens/Environments/EnvironmentsView.h"

#include "Screens/Environments/EnvironmentBlocksView.h"
#include "Screens/Environments/ResourceTablesView.h"

#include "Kit/Typography.h"
#include "Kit/Widgets/Cards.h"
#include "Kit/Widgets/EmptyState.h"
#include "Kit/Widgets/FlowLayout.h"
#include "Kit/Widgets/HeaderRow.h"
#include "Kit/Widgets/Pills.h"
#include "Kit/Widgets/ScrollingPage.h"
#include "Kit/Widgets/SectionHeader.h"
#include "Kit/Widgets/TabOrder.h"
#include "Kit/Widgets/SegmentedPicker.h"
#include "Kit/Widgets/Texts.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

// The legend: how sure each kind of link is.
QWidget* legendRow(std::vector<Pill*>& pills, const std::vector<LegendEntry>& entries, QWidget* parent) {
    // Its pieces flow onto a second line when the window is narrow, each pill with its words.
    auto* legend = new QWidget(parent);
    auto* row = new FlowLayout(16, legend);
    auto* title = new SecondaryLabel(QStringLiteral("Who started it"), Typography::caption(QFont::DemiBold), legend);
    row->addWidget(title);
    for (const LegendEntry& entry : entries) {
        auto* piece = new QWidget(legend);
        auto* pair = new QHBoxLayout(piece);
        pair->setContentsMargins(0, 0, 0, 0);
        pair->setSpacing(6);
        auto* pill = new Pill(entry.pill, piece);
        // Pills are kept in entry order, because showResources() later restyles them by index.
        pills.push_back(pill);
        pair->addWidget(pill);
        pair->addWidget(new SecondaryLabel(entry.text, Typography::caption(), piece));
        row->addWidget(piece);
    }
    return legend;
}

} // namespace

// The row actions are copied from the member actions_, not from the parameter, which has been
// moved from by then. This relies on actions_ being declared before rowActions_ in the class.
EnvironmentsView::EnvironmentsView(Actions actions, QWidget* parent)
    : QScrollArea(parent), actions_(std::move(actions)), rowActions_(actions_.rows) {
    // Replaces whatever select callback came in, so a press on a line ends in this view's
    // select(). It has to be set before the tables below are built, as they take rowActions_ in
    // their constructors.
    rowActions_.select = [this](const QString& id) { select(id); };
    page_ = scrollingPage(this, 20);
    QWidget* page = widget();

    header_ = new SectionHeader(QStringLiteral("VMs & containers"), false, QString(), page);
    pickerSlot_ = new QWidget(page);
    auto* pickerLayout = new QHBoxLayout(pickerSlot_);
    pickerLayout->setContentsMargins(0, 0, 0, 0);
    page_->addWidget(new HeaderRow(header_, pickerSlot_, page));

    // Everything below the header sits in this one widget, so the volumes filter can hide it in a
    // single call.
    content_ = new QWidget(page);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);
    chips_ = new ProviderChipsView(content_);
    column->addWidget(chips_);
    // The styles given here are only a start: showResources() restyles the pills once the model
    // knows whether Codex is on. The words stay as made here, and they are the same either way.
    column->addWidget(legendRow(legendPills_, EnvironmentsPage::legend(false), content_));
    leftovers_ = new LeftoversBlockView(
        rowActions_,
        [this] {
            leftoversExpanded_ = !leftoversExpanded_;
            if (onStateChanged) onStateChanged();
        },
        content_);
    column->addWidget(leftovers_);
    emptyNote_ = new EmptyState(content_);
    column->addWidget(emptyNote_);
    // The prefix keeps line ids apart between tables. A virtual machine that is also a dev
    // container is listed in both tables, and without the prefix selecting one line would mark the
    // other too.
    vms_ = new ResourceTableView(QStringLiteral("vm/"), rowActions_, content_);
    column->addWidget(vms_);
    devContainers_ = new ResourceTableView(QStringLiteral("dev/"), rowActions_, content_);
    column->addWidget(devContainers_);
    containers_ = new ContainerTableView(
        QStringLiteral("ct/"), rowActions_, [this](const QString& key) { toggleGroup(key); }, content_);
    column->addWidget(containers_);
    processes_ = new ResourceTableView(QStringLiteral("proc/"), rowActions_, content_);
    column->addWidget(processes_);
    setup_ = new QPushButton(QStringLiteral("Set up…"), content_);
    setup_->setCursor(Qt::PointingHandCursor);
    connect(setup_, &QPushButton::clicked, this, [this] {
        if (actions_.openSetup) actions_.openSetup();
    });
    hint_ = new Banner(Theme::Token::amber, EnvironmentsPage::hookHintTitle, EnvironmentsPage::hookHintDetail, false,
                       setup_, content_);
    column->addWidget(hint_);
    page_->addWidget(content_);
    page_->addStretch(1);
}

EnvironmentsView::~EnvironmentsView() = default;

// The model is stored first because the picker's handler reads vm_ when a segment is chosen, long
// after this call has returned.
void EnvironmentsView::apply(const EnvironmentsViewModel& vm) {
    vm_ = vm;
    header_->setSubtitle(vm.subtitle);
    // The picker is made on the first call and again only when its titles change, as when Codex is
    // switched on or off. Otherwise the same widget stays and just gets a new index.
    if (!picker_ || vm.pickerTitles != pickerTitles_) {
        delete picker_;
        pickerTitles_ = vm.pickerTitles;
        picker_ = new SegmentedPicker(vm.pickerTitles, vm.pickerWidth, pickerSlot_);
        picker_->setAccessibleName(QStringLiteral("Show"));
        pickerSlot_->layout()->addWidget(picker_);
        connect(picker_, &SegmentedPicker::chosen, this, [this](int index) {
            // The index is checked against the filters of the latest model, so a value such as -1
            // is ignored.
            if (index >= 0 && static_cast<size_t>(index) < vm_.pickerFilters.size() && actions_.chooseFilter)
                actions_.chooseFilter(vm_.pickerFilters[static_cast<size_t>(index)]);
        });
    }
    picker_->setIndex(vm.pickerIndex);

    showVolumes(vm.volumes);
    content_->setVisible(!vm.volumes);
    if (!vm.volumes) showResources(vm);
    // Rows are made as they come, after everything made before them.
    chainInReadingOrder(widget());
}

// Refreshes the sections under the header. A section whose model is absent is hidden and keeps its
// old rows until a model comes again.
void EnvironmentsView::showResources(const EnvironmentsViewModel& vm) {
    chips_->apply(vm.chips);
    for (size_t i = 0; i < legendPills_.size() && i < vm.legend.size(); ++i)
        legendPills_[i]->setStyle(vm.legend[i].pill);
    leftovers_->setVisible(vm.leftovers.has_value());
    if (vm.leftovers) leftovers_->apply(*vm.leftovers, selected_);
    else if (leftoversExpanded_) leftoversExpanded_ = false; // a block shown again starts folded
    emptyNote_->setVisible(vm.emptyNote.has_value());
    emptyNote_->setTexts(QStringLiteral("checkmark-circle"), vm.emptyNote.value_or(QString()), QString());
    auto table = [this](ResourceTableView* view, const std::optional<ResourceTableViewModel>& model) {
        view->setVisible(model.has_value());
        // The selected id goes along with the rows, so a line made during this update can show as
        // selected at once.
        if (model) view->apply(*model, selected_);
    };
    table(vms_, vm.vms);
    table(devContainers_, vm.devContainers);
    table(processes_, vm.processes);
    containers_->setVisible(vm.containers.has_value());
    if (vm.containers) containers_->apply(*vm.containers, selected_);
    hint_->setVisible(vm.hookHint);
}

// Does nothing when the browser is already in the wanted state, so repeated apply() calls under
// the volumes filter keep the same widget and whatever it shows.
void EnvironmentsView::showVolumes(bool shown) {
    if (shown && !volumes_ && actions_.makeVolumes) {
        volumes_ = actions_.makeVolumes(widget());
        // Index 1 is right after the header row at 0 and before content_, which is hidden
        // meanwhile.
        page_->insertWidget(1, volumes_);
    } else if (!shown && volumes_) {
        delete volumes_;
        volumes_ = nullptr;
    }
}

void EnvironmentsView::toggleGroup(const QString& key) {
    const std::string group = key.toStdString();
    // erase() returns how many keys it removed. For an open group "web" it returns 0, so the key
    // is inserted and the group folds; the next call returns 1 and the group is open again.
    if (!collapsed_.erase(group)) collapsed_.insert(group);
    if (onStateChanged) onStateChanged();
}

// Walks every line below content_, however deeply nested, so the earlier selection is cleared in
// the same pass. The id is kept for rows that apply() refreshes later.
void EnvironmentsView::select(const QString& lineId) {
    selected_ = lineId;
    for (QWidget* child : content_->findChildren<QWidget*>())
        if (auto* line = dynamic_cast<SelectableLine*>(child)) line->setSelected(line->lineId() == lineId);
}

// Asks the containers, then the plain tables, and falls back to the leftovers block, whose answer
// is returned as it is.
SelectableLine* EnvironmentsView::line(const QString& id) const {
    if (SelectableLine* found = containers_->line(id)) return found;
    for (ResourceTableView* table : {vms_, devContainers_, processes_})
        if (ResourceRowView* found = table->row(id)) return found;
    return leftovers_->row(id);
}

QString EnvironmentsView::closingText() const { return chips_->closingText(); }
