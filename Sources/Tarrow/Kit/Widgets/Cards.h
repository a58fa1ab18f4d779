#pragma once
// The larger pieces of the kit with which screens lay out figures and messages: a figure
// card, a coloured message strip, a legend entry and a wrapping row of them, a sub-heading, the line of an empty list
// and a bar of a value against the largest of its list. Texts are shown as given.

#include "Kit/Theme.h"
#include "Kit/Widgets/Bars.h"

#include <QWidget>

#include <optional>
#include <utility>
#include <vector>

class FittedText;
class QLabel;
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

// Legend entries side by side, wrapping onto further lines where the width runs out, so that
// a narrow window cuts none of them.
class LegendRow : public QWidget {
public:
    explicit LegendRow(QWidget* parent = nullptr);
    // Replaces the entries: one per colour and text.
    void setEntries(const std::vector<std::pair<Theme::Paint, QString>>& entries);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    // Where each entry goes at `width`; lays them out there when `apply`.
    int arrange(int width, bool apply) const;

    std::vector<LegendItem*> items_;
};

class SubHeader : public QWidget {
public:
    SubHeader(const QString& title, const std::optional<QString>& note, QWidget* parent = nullptr);
    // For a section whose note follows its figures.
    void setNote(const QString& note);

private:
    QLabel* note_;
};

class EmptyNote : public QWidget {
public:
    explicit EmptyNote(const QString& text, QWidget* parent = nullptr);
};
