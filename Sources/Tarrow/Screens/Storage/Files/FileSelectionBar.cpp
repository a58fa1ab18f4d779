/*
 * Shows the selection bar's view model as texts and button visibility, and sends clicks out
 * through the actions, any of which may be unset, with the paths of the last view model applied.
 */
#include "Screens/Storage/Files/FileSelectionBar.h"

#include <QPushButton>

FileSelectionBar::FileSelectionBar(Actions actions, QWidget* parent)
    : SelectionCard(QStringLiteral("Move to Trash\u2026"), parent), actions_(std::move(actions)) {
    setHint(QStringLiteral("Click files to select them."));
    selectAll_ = new QPushButton(this);
    connect(selectAll_, &QPushButton::clicked, this, [this] {
        if (actions_.selectAll) actions_.selectAll(vm_.selectableShown);
    });
    addBeforeClear(selectAll_);
    connect(clearButton(), &QPushButton::clicked, this, [this] {
        if (actions_.clear) actions_.clear(vm_.shownSelection);
    });
    connect(actionButton(), &QPushButton::clicked, this, [this] {
        if (actions_.moveToTrash) actions_.moveToTrash(vm_.shownSelection);
    });
    // An empty view model puts the bar into its nothing-chosen state from the start; selectAll_
    // must exist by now, since apply uses it.
    apply({});
}

void FileSelectionBar::apply(const FilesPage::SelectionBar& vm) {
    vm_ = vm;
    const bool chosen = !vm.shownSelection.empty();
    showChosen(chosen, vm.count, vm.size);
    selectAll_->setVisible(!chosen && vm.selectAll.has_value());
    selectAll_->setText(vm.selectAll.value_or(QString()));
}
