#pragma once
// A transient one-line result message: a check mark, the text and a close button. It asks
// to be dismissed when the close button is pressed and once its display time has run out.

#include <QTimer>
#include <QWidget>

class QLabel;

class Toast : public QWidget {
    Q_OBJECT

public:
    static constexpr int displayMilliseconds = 6000;

    explicit Toast(QWidget* parent = nullptr);
    // Shows a text and starts its display time again; an empty text hides the toast.
    void showText(const QString& text);
    QString text() const;
    // As the display time running out.
    void expire();

signals:
    void dismissed();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QLabel* label_;
    QTimer timer_;
};
