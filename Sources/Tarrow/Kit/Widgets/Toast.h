#pragma once
// A transient result message: a check mark, the text and a close button, on a capsule. A text
// too long for the room it is given wraps, so a path it names shows whole. It asks to be dismissed when the close
// button is pressed and once its display time has run out; a new text starts the display time again, so a result
// never shows for a blink. A notice (something went wrong, or a file was set aside) carries a warning mark rather
// than the check mark, and stays until closed. Once its host has said where it rests, it comes in from below that
// place while fading in, settling with a slight spring, and leaves the same way.

#include "Kit/OneShotTimer.h"

#include <QWidget>

#include <memory>
#include <optional>

class QGraphicsOpacityEffect;
class QLabel;
class QPropertyAnimation;
class QToolButton;

class Toast : public QWidget {
    Q_OBJECT
    // 0: gone below its resting place and transparent; 1: at rest.
    Q_PROPERTY(double arrival READ arrival WRITE setArrival)

public:
    static constexpr std::chrono::milliseconds displayTime{6000};
    static constexpr std::chrono::milliseconds comingIn{500};
    static constexpr std::chrono::milliseconds goingOut{250};

    enum class Kind {
        result, // what the user just did, done: a check mark, gone after its display time
        notice, // what the user must read: a warning mark, there until closed
    };

    // `timer` counts the display time (tests hand in their own).
    explicit Toast(QWidget* parent = nullptr, std::unique_ptr<OneShotTimer> timer = eventLoopTimer());
    // Shows a text and starts its display time again when it is new; an empty text hides the toast.
    // A notice has no display time: only its close button takes it away.
    void showText(const QString& text, Kind kind = Kind::result);
    // The text on show; none while the toast is hidden or leaving.
    QString text() const;
    Kind kind() const { return kind_; }
    // As the display time running out.
    void expire();
    // Its size for the text on show, at most `maxWidth` wide.
    QSize sizeWithin(int maxWidth) const;
    // Where the toast rests in its host, and how far below that it comes in from.
    void setResting(const QRect& resting, int travel);
    double arrival() const { return arrival_; }
    void setArrival(double arrival);
    // The coming or going under way, if any.
    QPropertyAnimation* motion() const;

signals:
    void dismissed();

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* event) override;

private:
    // The symbols in the colours of the appearance the toast is drawn in.
    void paintSymbols();
    void glideTo(double to);

    QLabel* mark_;
    QToolButton* close_;
    QLabel* label_;
    std::unique_ptr<OneShotTimer> timer_;
    QGraphicsOpacityEffect* fade_;
    QPropertyAnimation* motion_;
    std::optional<QRect> resting_;
    int travel_ = 0;
    double arrival_ = 1;
    bool leaving_ = false;
    Kind kind_ = Kind::result;
};
