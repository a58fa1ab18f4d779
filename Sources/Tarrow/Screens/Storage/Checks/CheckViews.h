#pragma once
// The pieces the check sheet and the item pill show a check report with: the verdict banner,
// one fact line, and the row that says a check is running.

#include "Screens/Storage/Checks/CheckSheetViewModel.h"

#include <QWidget>

class QFont;

// The verdict's symbol, title and the report's headline on a tint of the verdict's colour.
class VerdictBanner : public QWidget {
public:
    VerdictBanner(const VerdictStyle& style, const QString& headline, QWidget* parent = nullptr);
    QString title() const { return title_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Theme::Paint color_;
    QString title_;
};

// A fact: a check-mark circle in the secondary colour and the text, wrapped.
QWidget* factLine(const QString& text, const QFont& font, QWidget* parent);

// A small spinner and "Checking…".
QWidget* checkingRow(QWidget* parent);
