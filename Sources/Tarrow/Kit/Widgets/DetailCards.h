#pragma once
// The tiles and cards of the session detail pages: a labelled figure tile and the titled,
// outlined card around each panel.

#include "Kit/Theme.h"

#include <QWidget>

#include <optional>

class MiniStat : public QWidget {
public:
    // No colour: the value in the palette's text colour.
    MiniStat(const QString& label, const QString& value, std::optional<Theme::Paint> color, QWidget* parent = nullptr);
    // The narrowest the tile can be with its label and value whole, shrunk as far as they may.
    int wholeWidth() const;

protected:
    void paintEvent(QPaintEvent*) override;
};

class Panel : public QWidget {
public:
    // `content` is placed under the header and owned by the panel.
    Panel(const QString& title, const std::optional<QString>& note, QWidget* content, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};
