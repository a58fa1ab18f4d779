#pragma once
// A turning arc that says work is under way; it turns only while it is shown.

#include <QTimer>
#include <QWidget>

class Spinner : public QWidget {
public:
    // `size`: the side of its square, in points.
    explicit Spinner(int size, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    QTimer timer_;
    int angle_ = 0;
};
