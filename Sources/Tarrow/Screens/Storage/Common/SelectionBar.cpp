/*
 * Keeps the last applied view model, so a click hands its callback the ids or chosen items current
 * at that moment, not those from when the bar was built. An unset callback leaves its button
 * without effect.
 */
#include "Screens/Storage/Common/SelectionBar.h"

#include <QPushButton>

SelectionBar::SelectionBar(Actions actions, QWidget* parent)
    : SelectionCard(QStringLiteral("Clean up…"), parent), actions_(std::move(actions)) {
    connect(clearButton(), &QPushButton::clicked, this, [this] {
        if (actions_.clear) actions_.clear(vm_.ids);
    });
    connect(actionButton(), &QPushButton::clicked, this, [this] {
        if (actions_.cleanUp) actions_.cleanUp(vm_.chosen);
    });
    apply({});
}

void SelectionBar::apply(const SelectionBarViewModel& vm) {
    vm_ = vm;
    showChosen(vm.count.has_value(), vm.count.value_or(QString()), vm.size);
    setHint(vm.hint);
}
