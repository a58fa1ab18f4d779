#pragma once
// The side panel's content in each mode: the tab (`hidden`), the narrow column of counts and
// bars (`minimal`) and the menu-bar panel under a slim header (`expanded`). Each is made for
// one edge (a new edge makes it anew), shows what `apply` hands it and acts through its
// `Actions`; SidePanelScreen keeps them on the app model.

#include "Shell/SidePanel/SidePanelDrag.h"
#include "Shell/SidePanel/SidePanelViewModel.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <vector>

class CountChip;
class FittedText;
class MenuBarPanelView;
class PinButton;
class UprightBar;

// A click reopens the last open mode; a drag moves the panel.
class SidePanelTab : public QAbstractButton {
public:
    struct Actions {
        std::function<void()> reopen;
        SidePanelDrag::Move move;
    };

    SidePanelTab(SidePanelEdge edge, Actions actions, QWidget* parent = nullptr);
    void apply(const SidePanelTabViewModel& vm);
    const SidePanelTabViewModel& shown() const { return vm_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    SidePanelEdge edge_;
    SidePanelTabViewModel vm_;
};

class SidePanelMinimal : public QWidget {
public:
    struct Actions {
        std::function<void(SidePanelMode)> chooseMode;
        std::function<void()> togglePin;
        SidePanelDrag::Move move;
    };

    SidePanelMinimal(SidePanelEdge edge, Actions actions, QWidget* parent = nullptr);
    void apply(const SidePanelMinimalViewModel& vm);
    const SidePanelMinimalViewModel& shown() const { return vm_; }
    PinButton* pin() const { return pin_; }

protected:
    // A double click that no button takes opens the full panel.
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void choose(SidePanelMode mode);
    // Makes the figures' widgets for the kinds of chips and bars `vm` has.
    void build(const SidePanelMinimalViewModel& vm);

    Actions actions_;
    SidePanelMinimalViewModel vm_;
    PinButton* pin_;
    QWidget* figures_;
    std::vector<CountChip*> chips_;
    std::vector<UprightBar*> bars_;
    FittedText* memory_ = nullptr;
    FittedText* week_ = nullptr;
};

class SidePanelExpanded : public QWidget {
public:
    struct Actions {
        std::function<void(SidePanelMode)> chooseMode;
        std::function<void()> togglePin;
        SidePanelDrag::Move move;
        // Makes the menu-bar panel shown below the header.
        std::function<MenuBarPanelView*()> makeMenu;
    };

    SidePanelExpanded(SidePanelEdge edge, Actions actions, QWidget* parent = nullptr);
    MenuBarPanelView* menuPanel() const { return menu_; }
    QWidget* header() const { return header_; }
    PinButton* pin() const { return pin_; }

private:
    QWidget* header_;
    PinButton* pin_;
    MenuBarPanelView* menu_;
};
