#pragma once
// The bar under a list of items: what the user ticked there, with "Clear" and "Clean up…",
// or the hint to tick items.

#include "Screens/Storage/StorageListViewModel.h"

#include <QWidget>

#include <functional>
#include <set>
#include <string>

class QLabel;
class QPushButton;

class SelectionBar : public QWidget {
public:
    struct Actions {
        std::function<void(const std::set<std::string>& ids)> clear;
        std::function<void(const std::set<std::string>& items)> cleanUp;
    };

    explicit SelectionBar(Actions actions, QWidget* parent = nullptr);
    void apply(const SelectionBarViewModel& vm);

    // For tests.
    QString countText() const;
    QPushButton* clearButton() const { return clear_; }
    QPushButton* cleanUpButton() const { return cleanUp_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Actions actions_;
    SelectionBarViewModel vm_;
    QLabel* count_;
    QLabel* size_;
    QLabel* hint_;
    QPushButton* clear_;
    QPushButton* cleanUp_;
};
