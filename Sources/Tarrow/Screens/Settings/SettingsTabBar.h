#pragma once
// The strip of tabs at the top of the settings sheet, with its "Done" button at the trailing
// edge. A click on a tab reports its id; the strip shows whatever the view model selects.

#include "Screens/Settings/SettingsViewModel.h"

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QPushButton;

class SettingsTabBar : public QWidget {
public:
    static constexpr int cellWidth = 76;
    static constexpr int cellHeight = 50;

    SettingsTabBar(std::function<void(const std::string& id)> chosen, std::function<void()> done,
                   QWidget* parent = nullptr);
    void apply(const std::vector<SettingsViewModel::Tab>& tabs);
    QPushButton* doneButton() const { return done_; }
    // The cell of the tab at `index`, in the strip's coordinates.
    QRect cell(int index) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent*) override;

private:
    std::function<void(const std::string&)> chosen_;
    std::vector<SettingsViewModel::Tab> tabs_;
    QPushButton* done_;
};
