#pragma once
// The side panel's content in each mode: the tab (`hidden`), the narrow column of counts and
// bars (`minimal`) and the menu-bar panel under a slim header (`expanded`). Each reads the
// app model when it is built and after each change, and acts only by changing the model's
// side-panel settings.

#include "Shell/SidePanel/DockViewModel.h"

#include <QAbstractButton>
#include <QWidget>

#include <vector>

class AppModel;
class CountChip;
class FittedText;
class MenuBarPanel;
class UprightBar;

// A click reopens the last open mode; a drag moves the panel.
class DockTab : public QAbstractButton {
public:
    DockTab(AppModel& model, QWidget* parent = nullptr);
    void apply(const DockTabViewModel& vm);
    const DockTabViewModel& shown() const { return vm_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    AppModel& model_;
    DockTabViewModel vm_;
};

class DockMinimal : public QWidget {
public:
    explicit DockMinimal(AppModel& model, QWidget* parent = nullptr);
    static DockMinimalViewModel::Inputs inputs(const AppModel& model);
    void apply(const DockMinimalViewModel& vm);
    const DockMinimalViewModel& shown() const { return vm_; }

protected:
    // A double click that no button takes opens the full panel.
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    // Makes the figures' widgets for the kinds of chips and bars `vm` has.
    void build(const DockMinimalViewModel& vm);

    AppModel& model_;
    DockMinimalViewModel vm_;
    QWidget* figures_;
    std::vector<CountChip*> chips_;
    std::vector<UprightBar*> bars_;
    FittedText* memory_ = nullptr;
    FittedText* week_ = nullptr;
};

class DockExpanded : public QWidget {
public:
    explicit DockExpanded(AppModel& model, QWidget* parent = nullptr);
    MenuBarPanel* menuPanel() const { return menu_; }
    QWidget* header() const { return header_; }

private:
    QWidget* header_;
    MenuBarPanel* menu_;
};
