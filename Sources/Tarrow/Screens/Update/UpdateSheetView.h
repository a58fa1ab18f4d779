#pragma once
// The update sheet: a window-modal dialog that follows the updater live (a check or an
// installation started elsewhere shows here as it runs). "Later" (Escape) only closes it;
// "Install and Relaunch" (Return) hands the release on offer to `install`.

#include "Screens/Update/UpdateSheetViewModel.h"

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;
class QScrollArea;
class SecondaryLabel;
class Spinner;
class Updater;

class UpdateSheetView : public QDialog {
public:
    using Install = std::function<void(const UpdateFeed::Release& release)>;
    // `openUrl` opens the release page and the notes' links with the desktop's handler.
    UpdateSheetView(Updater& updater, Install install, std::function<void(const QUrl&)> openUrl,
                    QWidget* parent = nullptr);

    const UpdateSheetViewModel& shown() const { return vm_; }
    QPushButton* installButton() const { return install_; }
    QPushButton* laterButton() const { return later_; }
    QLabel* releasePageLink() const { return page_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void render();
    void recolour();

    Updater& updater_;
    Install installAction_;
    UpdateSheetViewModel vm_;
    QLabel* title_;
    SecondaryLabel* youHave_;
    QScrollArea* notesBox_;
    QLabel* notes_;
    QWidget* statusRow_;
    Spinner* spinner_;
    QLabel* status_;
    SecondaryLabel* elsewhere_;
    QLabel* page_;
    QPushButton* later_;
    QPushButton* install_;
    bool recolouring_ = false;
};
