#pragma once
// The main action of a screen or sheet: a push button filled with the accent colour of the
// appearance it is drawn in, or with another colour it is tinted with, deepened where its label
// would not read on it. A dialog that wants it to take Return makes it its default button.

#include "Kit/Theme.h"

#include <QPushButton>

class ProminentButton : public QPushButton {
public:
    explicit ProminentButton(const QString& text, QWidget* parent = nullptr, Theme::Token tint = Theme::Token::accent);
    QSize sizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void recolour();
    Theme::Token tint_;
    bool recolouring_ = false;
};
