#pragma once
// A layout that places its children by `flow` (Kit/Flow.h): each at its ideal size, wrapping
// onto further rows when the width runs out. Its height follows its width; its minimum width
// is nothing, not its widest child, so a child wider than the layout reaches past its edge
// rather than widening the window.

#include <QLayout>
#include <QList>

class FlowLayout : public QLayout {
public:
    explicit FlowLayout(int spacing, QWidget* parent = nullptr);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    // The shown children and their ideal sizes, in order.
    QList<QLayoutItem*> shownItems() const;

    QList<QLayoutItem*> items_;
    int gap_;
};
