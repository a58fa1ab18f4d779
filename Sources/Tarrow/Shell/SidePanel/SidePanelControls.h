#pragma once
// The side panel's own buttons: a symbol in the secondary colour (the chevrons, the cross)
// and the pin that keeps the panel open.

#include "Shell/SidePanel/SidePanelViewModel.h"

#include <QAbstractButton>

#include <functional>

// A plain button showing one of the project's symbols, centred in a fixed frame.
class SymbolButton : public QAbstractButton {
public:
    SymbolButton(const QString& symbol, int symbolSize, QSize frame, const QString& tooltip, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    const QString& symbol() const { return symbol_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString symbol_;
    int symbolSize_;
    QSize frame_;
};

// Calls `toggle` (the pin is the model's `sidePanelPinned`); upright and in the accent colour
// while pinned, turned and grey while not, as `apply` says.
class PinButton : public QAbstractButton {
public:
    explicit PinButton(std::function<void()> toggle, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    void apply(const PinViewModel& vm);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    PinViewModel vm_ = PinViewModel::build(false);
};
