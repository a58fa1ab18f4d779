#pragma once
// The Files screen's filter pickers (FilterBarViewModel) in a flow that wraps in a narrow
// window, and "Reset" while a filter is set. It keeps no filter of its own: a choice is handed
// to its holder, which writes the storage model and applies the bar again.

#include "Screens/Storage/Files/FilterBarViewModel.h"

#include <QWidget>

#include <functional>
#include <vector>

class QComboBox;
class QPushButton;

class FilterBar : public QWidget {
public:
    struct Actions {
        std::function<void(const FileFilters& filters)> choose;
        std::function<void()> reset;
    };

    explicit FilterBar(Actions actions, QWidget* parent = nullptr);
    void apply(const FilterBarViewModel& vm, const FileFilters& filters);

    // For tests.
    QComboBox* picker(FilterBarViewModel::PickerKind which) const;
    QPushButton* resetButton() const { return reset_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    // "Reset" drawn like a link, in the accent of the appearance.
    void colourReset();

    Actions actions_;
    FilterBarViewModel vm_;
    FileFilters filters_;
    std::vector<QComboBox*> pickers_; // in the view model's order
    QPushButton* reset_;
};
