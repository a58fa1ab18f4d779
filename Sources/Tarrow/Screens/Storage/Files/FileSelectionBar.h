#pragma once
// The bar along the bottom of the Files screen: how many of the shown files are selected and
// their size, with "Clear" and "Move to Trash…", or the hint to click files with "Select all
// N shown". It counts and clears only what the screen shows.

#include "Screens/Storage/Files/FilesViewModel.h"

#include "Kit/Widgets/SelectionCard.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

class FileSelectionBar : public SelectionCard {
public:
    struct Actions {
        std::function<void(const std::set<std::string>& paths)> clear;
        std::function<void(const std::set<std::string>& paths)> moveToTrash;
        std::function<void(const std::vector<std::string>& paths)> selectAll;
    };

    explicit FileSelectionBar(Actions actions, QWidget* parent = nullptr);
    void apply(const FilesPage::SelectionBar& vm);

    // For tests.
    QPushButton* selectAllButton() const { return selectAll_; }

private:
    Actions actions_;
    FilesPage::SelectionBar vm_;
    QPushButton* selectAll_;
};
