#pragma once
// A transient one-line result message: a check mark, the text and a close button, on a
// capsule. It asks to be dismissed when the close button is pressed and once its display time
// has run out; a new text starts the display time again, so a result never shows for a blink.

#include "Kit/HoverDelay.h"

#include <QWidget>

#include <memory>

class QLabel;
class QToolButton;

class Toast : public QWidget {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds displayTime{6000};

    // `timer` counts the display time (tests hand in their own).
    explicit Toast(QWidget* parent = nullptr, std::unique_ptr<HoverTimer> timer = eventLoopTimer());
    // Shows a text and starts its display time again when it is new; an empty text hides the toast.
    void showText(const QString& text);
    QString text() const;
    // As the display time running out.
    void expire();

signals:
    void dismissed();

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* event) override;

private:
    // The symbols in the colours of the appearance the toast is drawn in.
    void paintSymbols();

    QLabel* check_;
    QToolButton* close_;
    QLabel* label_;
    std::unique_ptr<HoverTimer> timer_;
};
