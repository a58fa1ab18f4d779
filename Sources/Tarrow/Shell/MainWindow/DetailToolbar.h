#pragma once
// The toolbar of the main window's detail column: the live indicator at its leading end,
// then the pause or resume button and the refresh button. The buttons bind no keys: the
// menu commands do.

#include "Shell/MainWindow/CommandsViewModel.h"

#include <QWidget>

class LiveIndicator;
class QToolButton;

class DetailToolbar : public QWidget {
    Q_OBJECT

public:
    explicit DetailToolbar(QWidget* parent = nullptr);
    void apply(const LiveIndicatorViewModel& live, const ToolbarButtonViewModel& pause,
               const ToolbarButtonViewModel& refresh);

    LiveIndicator* liveIndicator() const { return live_; }
    QToolButton* pauseButton() const { return pause_; }
    QToolButton* refreshButton() const { return refresh_; }

signals:
    void pauseClicked();
    void refreshClicked();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    LiveIndicator* live_;
    QToolButton* pause_;
    QToolButton* refresh_;
    QWidget* spinner_;
};
