#pragma once
// The larger pieces of the kit with which screens lay out figures and messages: a figure
// card, a coloured message strip, a legend entry, a sub-heading, the line of an empty list
// and a bar of a value against the largest of its list. Texts are shown as given.

#include "Kit/Theme.h"
#include "Kit/Widgets/Bars.h"

#include <QWidget>

#include <optional>

class FittedText;
class ClampedText;

class InfoCard : public QWidget {
public:
    // `extra` (may be null) is placed under the note and owned by the card. A figure colour of
    // none draws the figure in the primary text colour.
    InfoCard(const QString& label, const QString& value, const QString& note, std::optional<Theme::Paint> color,
             QWidget* extra = nullptr, QWidget* parent = nullptr);
    void setTexts(const QString& value, const QString& note);
    QString value() const;
    QString note() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    FittedText* value_;
    ClampedText* note_;
};

// A warning (triangle) or a notice (`info`: the information symbol) with an optional action
// at the trailing edge.
class Banner : public QWidget {
public:
    Banner(Theme::Paint color, const QString& title, const QString& detail, bool info, QWidget* action = nullptr,
           QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Theme::Paint color_;
};

class LegendItem : public QWidget {
public:
    LegendItem(Theme::Paint color, const QString& text, QWidget* parent = nullptr);
};

class SubHeader : public QWidget {
public:
    SubHeader(const QString& title, const std::optional<QString>& note, QWidget* parent = nullptr);
};

class EmptyNote : public QWidget {
public:
    explicit EmptyNote(const QString& text, QWidget* parent = nullptr);
};

class Gauge2 : public SizeBar {
public:
    Gauge2(double value, double largest, Theme::Paint color, QWidget* parent = nullptr);
};
