#pragma once
// The update sheet: a window-modal dialog showing the updater's state, applied again at each
// change (a check or an installation started elsewhere shows here as it runs). "Later" (Escape)
// only closes it; "Install and Relaunch" (Return) hands the release on offer to `install`.

#include "Screens/Update/UpdateSheetViewModel.h"

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;
class QScrollArea;
class SecondaryLabel;
class Spinner;

class UpdateSheetView : public QDialog {
public:
    // Each called only when set.
    struct Actions {
        std::function<void(const UpdateFeed::Release& release)> install;
        // Opens the release page and the notes' links with the desktop's handler.
        std::function<void(const QUrl& url)> openUrl;
    };
    explicit UpdateSheetView(Actions actions, QWidget* parent = nullptr);

    void apply(const UpdateSheetViewModel& vm);
    const UpdateSheetViewModel& shown() const { return vm_; }
    QPushButton* installButton() const { return install_; }
    QPushButton* laterButton() const { return later_; }
    QLabel* releasePageLink() const { return page_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void recolour();

    Actions actions_;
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
