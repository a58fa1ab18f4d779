#pragma once
// The card along the bottom of a list the user ticks things in: while something is ticked, how
// many and their size with "Clear" and the list's main action; otherwise a hint. The screens'
// bars say what the buttons do and may add buttons of their own.

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QPushButton;

class SelectionCard : public QWidget {
public:
    // `actionText`: the main action's button, drawn prominent.
    explicit SelectionCard(const QString& actionText, QWidget* parent = nullptr);
    // The count, the size, "Clear" and the action while something is `chosen`; the hint otherwise.
    void showChosen(bool chosen, const QString& count, const QString& size);
    void setHint(const QString& hint);
    // Puts `button` after the gap, before "Clear".
    void addBeforeClear(QPushButton* button);

    // The main action's button, for the bar that says what it does.
    QPushButton* actionButton() const { return action_; }

    // For tests.
    QString countText() const;
    QPushButton* clearButton() const { return clear_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QHBoxLayout* row_;
    QLabel* count_;
    QLabel* size_;
    QLabel* hint_;
    QPushButton* clear_;
    QPushButton* action_;
};
