#pragma once
// The About tab: one centred column (not a form) with the logo, the name, the version, the
// maker's link, the line on Anthropic and the update rows.

#include "Screens/Settings/SettingsAboutViewModel.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;

class SettingsAboutView : public QWidget {
public:
    // `open` opens a web address with the desktop's handler.
    SettingsAboutView(const SettingsAboutViewModel& vm, std::function<void(const QUrl&)> open,
                      QWidget* parent = nullptr);

    QLabel* makerLabel() const { return maker_; }
    QPushButton* checkButton() const { return check_; }

private:
    QLabel* maker_;
    QCheckBox* autoCheck_;
    QPushButton* check_;
};
