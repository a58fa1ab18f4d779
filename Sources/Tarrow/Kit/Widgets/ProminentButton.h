#pragma once
// The main action of a screen or sheet: a push button filled with the accent colour of the
// appearance it is drawn in. A dialog that wants it to take Return makes it its default button.

#include <QPushButton>

class ProminentButton : public QPushButton {
public:
    explicit ProminentButton(const QString& text, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;

private:
    void recolour();
    bool recolouring_ = false;
};
