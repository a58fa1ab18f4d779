#pragma once
// The strip of tabs at the top of the settings sheet, with its "Done" button at the trailing
// edge. A click on a tab reports its id; the strip shows whatever the view model selects. Each
// tab is a button of its own, so the desktop's accessibility tools read its title and whether
// it is selected.

#include "Screens/Settings/SettingsViewModel.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QPushButton;

// One tab: its symbol over its title in a 76 × 50 cell, filled while selected. A click takes
// the focus, so that no other tab keeps a ring; a ring shows only while the focus came from the
// keyboard.
class SettingsTabCell : public QAbstractButton {
public:
    static constexpr int width = 76;
    static constexpr int height = 50;

    explicit SettingsTabCell(QWidget* parent);
    void apply(const SettingsViewModel::Tab& tab);
    QSize sizeHint() const override { return {width, height}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void focusInEvent(QFocusEvent* event) override;
    // A click asks for the tab; it is checked once the model has chosen it.
    void nextCheckState() override {}

private:
    QString icon_;
    bool byKeyboard_ = true; // the focus it holds, or held last, came other than by a click
};

class SettingsTabBar : public QWidget {
public:
    SettingsTabBar(std::function<void(const std::string& id)> chosen, std::function<void()> done,
                   QWidget* parent = nullptr);
    void apply(const std::vector<SettingsViewModel::Tab>& tabs);
    QPushButton* doneButton() const { return done_; }
    const std::vector<SettingsTabCell*>& cells() const { return cells_; }

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    std::function<void(const std::string&)> chosen_;
    std::vector<std::string> ids_;
    std::vector<SettingsTabCell*> cells_;
    QPushButton* done_;
};
