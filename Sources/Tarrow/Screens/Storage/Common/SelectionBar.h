#pragma once
// The bar under a list of items: what the user ticked there, with "Clear" and "Clean up…",
// or the hint to tick items.

#include "Screens/Storage/Overview/StorageListViewModel.h"

#include "Kit/Widgets/SelectionCard.h"

#include <functional>
#include <set>
#include <string>

class SelectionBar : public SelectionCard {
public:
    struct Actions {
        std::function<void(const std::set<std::string>& ids)> clear;
        std::function<void(const std::set<std::string>& items)> cleanUp;
    };

    explicit SelectionBar(Actions actions, QWidget* parent = nullptr);
    void apply(const SelectionBarViewModel& vm);

    // For tests.
    QPushButton* cleanUpButton() const { return actionButton(); }

private:
    Actions actions_;
    SelectionBarViewModel vm_;
};
