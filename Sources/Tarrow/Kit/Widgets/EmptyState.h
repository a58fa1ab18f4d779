#pragma once
// What a page or a list shows when it has nothing to show: a symbol, a title and a line that
// says what would be here, centred near the top of the room it is given, so that an empty page
// does not read as a page that failed to draw.

#include <QWidget>

class QLabel;
class SecondaryLabel;
class SymbolView;

class EmptyState : public QWidget {
public:
    explicit EmptyState(QWidget* parent = nullptr);
    // `symbol`: one of the project's symbols, by file name.
    void setTexts(const QString& symbol, const QString& title, const QString& description);
    QString title() const;
    QString description() const;
    QString symbol() const;

private:
    SymbolView* symbol_;
    QLabel* title_;
    SecondaryLabel* description_;
};
