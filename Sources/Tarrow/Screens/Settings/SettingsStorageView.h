#pragma once
// The Storage tab's form: lays out SettingsStorageViewModel and reports each change the user
// makes as one action. "Add Folder…" asks for a folder through the chooser it is given.

#include "Screens/Settings/SettingsForm.h"
#include "Screens/Settings/SettingsStorageViewModel.h"

#include <functional>
#include <optional>

class SettingsStorageView : public SettingsForm {
public:
    struct Actions {
        std::function<void(ZovazozErar::RemovalAction)> defaultAction;
        std::function<void(int64_t)> limitGB;
        std::function<void(int64_t)> freeGB;
        std::function<void(int64_t)> scanHours;
        std::function<void(int64_t)> historyDays;
        std::function<void(const std::string& folder)> addFolder;
        std::function<void(const std::string& folder)> removeFolder;
        // The folder chooser: the chosen folder's full path, none when cancelled.
        std::function<std::optional<QString>(QWidget* parent)> chooseFolder;
    };

    SettingsStorageView(const SettingsStorageViewModel& vm, Actions actions, QWidget* parent = nullptr);
    void apply(const SettingsStorageViewModel& vm);

    // The remove buttons of the folder rows, in list order.
    QList<QPushButton*> removeButtons() const;

private:
    // The rows of the extra folders, made anew.
    void showFolders(const SettingsStorageViewModel& vm);

    Actions actions_;
    PickerBox<ZovazozErar::RemovalAction>* action_;
    PickerBox<int64_t>* limit_;
    PickerBox<int64_t>* free_;
    PickerBox<int64_t>* scan_;
    PickerBox<int64_t>* history_;
    QWidget* folders_;
    QWidget* foldersRow_; // the card's row that holds them
    std::vector<QString> shownFolders_;
};
