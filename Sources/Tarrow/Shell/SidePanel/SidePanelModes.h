#pragma once
// The side panel's content in each mode: the tab (`hidden`), the narrow column of counts and
// bars (`minimal`) and the menu-bar panel under a slim header (`expanded`). Each reads the
// app model when it is built and after each change, and acts only by changing the model's
// side-panel settings.

#include "Shell/SidePanel/SidePanelViewModel.h"

#include <QAbstractButton>
#include <QWidget>

#include <vector>

class AppModel;
class CountChip;
class FittedText;
class MenuBarPanelView;
class UprightBar;

// A click reopens the last open mode; a drag moves the panel.
class SidePanelTab : public QAbstractButton {
public:
    SidePanelTab(AppModel& model, QWidget* parent = nullptr);
    void apply(const SidePanelTabViewModel& vm);
    const SidePanelTabViewModel& shown() const { return vm_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    AppModel& model_;
    SidePanelTabViewModel vm_;
};

class SidePanelMinimal : public QWidget {
public:
    explicit SidePanelMinimal(AppModel& model, QWidget* parent = nullptr);
    static SidePanelMinimalViewModel::Inputs inputs(const AppModel& model);
    void apply(const SidePanelMinimalViewModel& vm);
    const SidePanelMinimalViewModel& shown() const { return vm_; }

protected:
    // A double click that no button takes opens the full panel.
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    // Makes the figures' widgets for the kinds of chips and bars `vm` has.
    void build(const SidePanelMinimalViewModel& vm);

    AppModel& model_;
    SidePanelMinimalViewModel vm_;
    QWidget* figures_;
    std::vector<CountChip*> chips_;
    std::vector<UprightBar*> bars_;
    FittedText* memory_ = nullptr;
    FittedText* week_ = nullptr;
};

class SidePanelExpanded : public QWidget {
public:
    explicit SidePanelExpanded(AppModel& model, QWidget* parent = nullptr);
    MenuBarPanelView* menuPanel() const { return menu_; }
    QWidget* header() const { return header_; }

private:
    QWidget* header_;
    MenuBarPanelView* menu_;
};
