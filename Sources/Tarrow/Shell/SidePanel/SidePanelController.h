#pragma once
// Owns the side panel's one window for the whole run: shows and hides it as the model's
// `sidePanelEnabled` changes, sizes and places it for the mode, edge, height and screen the model
// holds (sliding over 0.22 s while it is shown), moves it under the pointer while it is
// dragged, slides an open panel back to its tab when the user clicks anywhere else unless it
// is pinned, and places it again when screens come, go or change. All its settings live in
// the model; the controller keeps only the window.

#include "Shell/SidePanel/SidePanelView.h"

#include <QObject>
#include <QPointer>
#include <QPropertyAnimation>
#include <QStringList>

#include <optional>

class AppModel;
class QScreen;
class Updater;
class QWindow;

class SidePanelController : public QObject {
    Q_OBJECT

public:
    static constexpr int slideMilliseconds = 220;

    explicit SidePanelController(AppModel& model, QObject* parent = nullptr);
    ~SidePanelController() override;

    // Why the panel cannot be shown under a Qt platform; none where it can.
    static std::optional<QString> unavailableReason(const QString& platformName);

    // Keeps the updater for the panel's views (its status panel's "Check for Updates…"; none:
    // no update command), installs the drag handler, the click watch and the screen watch,
    // then shows the panel when it is enabled. Called once; the model's `onSidePanelChange` is
    // expected to call `update`.
    void attach(Updater* updater);
    // Brings the window in line with `sidePanelEnabled`.
    void update();
    // Sizes and places the window; `animated` slides it there.
    void place(bool animated);

    SidePanelView* panel() const { return panel_; }
    // The slide under way, if any.
    QPropertyAnimation* slide() const;

signals:
    void shownChanged(bool shown);
    void openMainWindow();
    void openSettings();
    void stopLeftovers(const QStringList& ids);
    void showUpdate();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void makePanel();
    // The click-away rule for one press: in `window`, or elsewhere on the desktop (none).
    void clicked(QWindow* window);
    void follow(QPointF point, bool ended);
    void watch(QScreen* screen);
    void screensChanged();

    AppModel& model_;
    QPointer<Updater> updater_;
    QPointer<SidePanelView> panel_;
    QPointer<QPropertyAnimation> slide_;
    bool shown_ = false;
    bool attached_ = false;
};
