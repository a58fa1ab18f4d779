#pragma once
// The side panel's window: a frameless tool window that stays above other windows and never
// takes the focus, shaped to hug its screen edge (rounded away from it, square against it),
// showing the content of the mode `apply` names, made anew by `Actions::makeContent` when the
// mode or the edge changes. Its size and place are the controller's; SidePanelScreen keeps it
// on the app model.

// Kept from moc, whose parser stops at constructs of the newer standard library.
#ifndef Q_MOC_RUN
#include "Model/ModelTypes.h"
#endif

#include <QPainterPath>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

class QVBoxLayout;

class SidePanelView : public QWidget {
    Q_OBJECT

public:
    struct Actions {
        // The content of a mode at an edge, a child of `parent`.
        std::function<QWidget*(SidePanelMode mode, SidePanelEdge edge, QWidget* parent)> makeContent;
    };

    explicit SidePanelView(Actions actions);
    // Shows the content of `mode` at `edge`; a new mode or edge makes it anew.
    void apply(SidePanelMode mode, SidePanelEdge edge);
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
    void rebuild();
    QPainterPath outline() const;
    void reshape();

    Actions actions_;
    QVBoxLayout* layout_;
    QPointer<QWidget> content_;
    SidePanelMode mode_ = SidePanelMode::hidden;
    SidePanelEdge edge_ = SidePanelEdge::right;
};
