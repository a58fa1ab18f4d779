#pragma once
// A screen's title block with a control at its trailing end (a segmented picker): the control
// stands beside the block while the block keeps the width it needs, and below it, at the leading
// edge, once the window is too narrow for both. The page then never grows wider than its pane.

#include <QWidget>

class HeaderRow : public QWidget {
public:
    HeaderRow(QWidget* leading, QWidget* trailing, QWidget* parent = nullptr);
    // Whether the trailing control stands beside the block at a width of `width`.
    bool besideAt(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    static int heightAt(const QWidget* widget, int width);
    void place();

    QWidget* leading_;
    QWidget* trailing_;
};
