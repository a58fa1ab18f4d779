#pragma once
// The side panel's own buttons: a symbol in the secondary colour (the chevrons, the cross)
// and the pin that keeps the panel open.

#include <QAbstractButton>

class AppModel;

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

// Toggles `sidePanelPinned`; upright and in the accent colour while pinned, turned and grey while not.
class PinButton : public QAbstractButton {
public:
    explicit PinButton(AppModel& model, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void render();

    AppModel& model_;
};
