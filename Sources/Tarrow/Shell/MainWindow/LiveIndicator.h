#pragma once
// The status mark at the leading end of the main window's toolbar: a dot, with a faint ring
// while live, and how often the activity refresh comes round. It only shows.

#include "Shell/MainWindow/CommandsViewModel.h"

#include <QWidget>

class LiveIndicator : public QWidget {
public:
    explicit LiveIndicator(QWidget* parent = nullptr);
    void apply(const LiveIndicatorViewModel& vm);
    const QString& text() const { return vm_.text; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    LiveIndicatorViewModel vm_;
};
