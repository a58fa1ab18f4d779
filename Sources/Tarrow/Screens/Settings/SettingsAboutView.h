#pragma once
// The About tab: one centred column (not a form) with the logo, the name, the version, the
// maker's link, the line on Anthropic and the update rows.

#include "Screens/Settings/SettingsAboutViewModel.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QPushButton;

class SettingsAboutView : public QWidget {
    Q_OBJECT

public:
    // `open` opens a web address with the desktop's handler.
    SettingsAboutView(const SettingsAboutViewModel& vm, std::function<void(const QUrl&)> open,
                      QWidget* parent = nullptr);

    // The update rows again, for an updater that changed.
    void applyUpdateRows(const SettingsAboutViewModel& vm);

    QLabel* makerLabel() const { return maker_; }
    QCheckBox* autoCheckBox() const { return autoCheck_; }
    QPushButton* checkButton() const { return checkButton_; }
    QLabel* updateStatus() const { return status_; }

signals:
    void autoCheckToggled(bool on);
    // "Check Now", or the install button of an offer.
    void checkPressed(bool opensSheet);

private:
    QLabel* maker_;
    QCheckBox* autoCheck_;
    QHBoxLayout* updateRow_;
    QPushButton* checkButton_ = nullptr;
    QLabel* status_;
    bool opensSheet_ = false;
};
