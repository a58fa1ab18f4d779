#pragma once
// The split of this week's use between this computer and other use: a bar, a legend and an
// explanation.

#include "Screens/Usage/OtherUseViewModel.h"

#include <QWidget>

class QLabel;
class SubHeader;

// Two coloured parts side by side on a rounded track.
class SplitBar : public QWidget {
public:
    explicit SplitBar(QWidget* parent = nullptr);
    void setParts(double own, double other);
    QSize sizeHint() const override { return {200, 8}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double own_ = 0;
    double other_ = 0;
};

class OtherUseSection : public QWidget {
public:
    explicit OtherUseSection(QWidget* parent = nullptr);
    void apply(const OtherUseViewModel& vm);
    const OtherUseViewModel& model() const { return vm_; }

private:
    SubHeader* header_;
    SplitBar* bar_;
    QLabel* ownName_;
    QLabel* ownFigure_;
    QLabel* otherFigure_;
    QLabel* explanation_;
    OtherUseViewModel vm_;
};
