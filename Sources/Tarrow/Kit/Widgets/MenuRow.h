#pragma once
// Rows of a popup panel that act when clicked: the whole rectangle takes the click and is
// tinted while the pointer is over it. `PressableRow` hosts any content; `MenuRow` is a
// command with its key hint at the trailing end, filled with the accent colour and written in
// white while the pointer is over it. The hint is only shown: the row registers no shortcut.
// A disabled row is a line of information: never tinted, its text in the secondary colour,
// under the plain pointer.

#include <QWidget>

class QLabel;

class PressableRow : public QWidget {
    Q_OBJECT

public:
    explicit PressableRow(QWidget* parent = nullptr);
    // Runs what a click runs.
    void click();
    bool hovered() const { return hovered_; }
    // Enabled, and under the pointer or holding the keyboard focus: drawn as the row a click
    // or Return runs.
    bool lit() const { return isEnabled() && (hovered_ || hasFocus()); }
    // Moves the focus to the next row below `from` in the focus order (above with `down`
    // false), as the arrow keys do; false where there is none.
    static bool focusNeighbour(QWidget* from, bool down);

signals:
    void clicked();

protected:
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent*) override;
    // Called after the pointer entered or left the row, or the focus came or went.
    virtual void hoverChanged() {}

private:
    bool hovered_ = false;
};

class MenuRow : public PressableRow {
public:
    MenuRow(const QString& title, const QString& hint, QWidget* parent = nullptr);
    void set(const QString& title, const QString& hint);
    QString title() const;
    QString hint() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void hoverChanged() override;
    void changeEvent(QEvent* event) override;

private:
    void applyColors();

    QLabel* title_;
    QLabel* hint_;
};
