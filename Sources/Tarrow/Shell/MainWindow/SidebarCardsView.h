#pragma once
// The pieces the sidebar keeps around its list: the product's header, the update card (which
// opens the update sheet), the monitoring card (which opens the setup sheet) and the memory card.

#include "Shell/MainWindow/SidebarCardsViewModel.h"

#include <QAbstractButton>
#include <QWidget>

class Dot;
class QLabel;
class SecondaryLabel;
class StackedBar;

class BrandHeader : public QWidget {
public:
    explicit BrandHeader(QWidget* parent = nullptr);
};

// The whole card is one button; its texts wrap to the sidebar's width.
class MonitoringCard : public QAbstractButton {
public:
    explicit MonitoringCard(QWidget* parent = nullptr);
    void apply(const MonitoringCardViewModel& vm);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Dot* dot_;
    QLabel* title_;
    SecondaryLabel* status_;
    SecondaryLabel* explanation_;
};

// The update offer: the accent's download symbol, "Update available" and the version, on the
// accent at 12 %. The whole card is one button.
class UpdateCard : public QAbstractButton {
public:
    explicit UpdateCard(QWidget* parent = nullptr);
    void apply(const UpdateCardViewModel& vm);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* event) override;

private:
    void recolour();
    QLabel* symbol_;
    QLabel* title_;
    SecondaryLabel* detail_;
};

class MemoryCard : public QWidget {
public:
    explicit MemoryCard(QWidget* parent = nullptr);
    void apply(const MemoryCardViewModel& vm);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QLabel* title_;
    SecondaryLabel* memory_;
    StackedBar* bar_;
    SecondaryLabel* caption_;
};
