#pragma once
// The side panel's window: a frameless tool window that stays above other windows and never
// takes the focus, shaped to hug its screen edge (rounded away from it, square against it),
// showing the content of the model's mode. Its size and place are the controller's.

// Kept from moc, whose parser stops at constructs of the newer standard library.
#ifndef Q_MOC_RUN
#include "Model/ModelTypes.h"
#endif

#include <QPainterPath>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class AppModel;
class QVBoxLayout;
class Updater;

class SidePanelView : public QWidget {
    Q_OBJECT

public:
    // `updater`: for the expanded mode's update command; none leaves the command out.
    SidePanelView(AppModel& model, Updater* updater);
    // The content shown now: a SidePanelTab, SidePanelMinimal or SidePanelExpanded.
    QWidget* content() const { return content_; }
    SidePanelMode mode() const { return mode_; }

signals:
    // From the menu-bar panel of the expanded mode.
    void openMainWindow();
    void openSettings();
    void stopLeftovers(const QStringList& ids);
    void showUpdate();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void scheduleRender();
    void render();
    void rebuild();
    QPainterPath outline() const;
    void reshape();

    AppModel& model_;
    QPointer<Updater> updater_;
    QVBoxLayout* layout_;
    QPointer<QWidget> content_;
    SidePanelMode mode_ = SidePanelMode::hidden;
    SidePanelEdge edge_ = SidePanelEdge::right;
    bool renderPending_ = false;
};
