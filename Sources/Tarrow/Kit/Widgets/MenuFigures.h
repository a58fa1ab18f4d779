#pragma once
// The figures of the tray panel: a tile with a small label over one large figure, and a
// one-line budget bar with its title and percentage.

#include "Kit/Theme.h"

#include <QWidget>

#include <optional>

class FittedText;
class QLabel;
class SizeBar;

// The figure shrinks to 70 % of its size before it is cut; tiles of a row stretch to the
// tallest.
class MenuStat : public QWidget {
public:
    // No colour: the palette's text colour.
    MenuStat(const QString& label, const QString& value, std::optional<Theme::Paint> color, QWidget* parent = nullptr);
    void set(const QString& label, const QString& value, std::optional<Theme::Paint> color);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    FittedText* label_;
    FittedText* value_;
};

// The title in an 84 pt column, a size bar of `fraction` and the percentage's text.
class BudgetLine : public QWidget {
public:
    BudgetLine(const QString& title, double fraction, Theme::Paint color, const QString& pct,
               QWidget* parent = nullptr);
    void set(const QString& title, double fraction, Theme::Paint color, const QString& pct);

private:
    FittedText* title_;
    SizeBar* bar_;
    QLabel* pct_;
};
