/*
 * Turns the model's side-panel settings into the visibility and geometry of one window, and clicks
 * outside it into a change of the model's mode. attach() connects the sources: the drag callback,
 * an application-wide event filter, the desktop click watch and the screen signals. update() is
 * where the window is made, on first need, so place(), follow() and clicked() return early while
 * there is none. A click away only writes the mode; the window moves when the model's change comes
 * back through update().
 */
#include "Shell/SidePanel/SidePanelController.h"

#include "Model/AppModel.h"
#include "Model/Updater.h"
#include "Model/SidePanelGeometry.h"
#include "Shell/SidePanel/SidePanelScreen.h"
#include "Shell/SidePanel/SidePanelView.h"
#include "Shell/Desktop/ScreenAreas.h"
#include "Shell/SidePanel/X11Desktop.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>
#include <QWindow>

SidePanelController::SidePanelController(AppModel& model, QObject* parent) : QObject(parent), model_(model) {}

SidePanelController::~SidePanelController() {
    // The callback captures this controller, so it must not stay in the model. One that was never
    // attached leaves the model's handler alone.
    if (attached_) model_.onSidePanelDrag = nullptr;
    // The panel is made without this object as its parent, so it is deleted by hand; the QPointer
    // is null if it has already gone.
    delete panel_;
}

std::optional<QString> SidePanelController::unavailableReason(const QString& platformName) {
    // Matches by prefix, so "wayland-egl" counts as well as "wayland", while "xcb" gives no
    // reason.
    if (!platformName.startsWith(QStringLiteral("wayland"))) return std::nullopt;
    return QStringLiteral(
        "The side panel needs X11: under Wayland a window can’t place itself at a screen edge or "
        "stay above others. Start Tarrow with QT_QPA_PLATFORM=xcb to use it through XWayland.");
}

void SidePanelController::attach(Updater* updater) {
    attached_ = true;
    updater_ = updater;
    model_.onSidePanelDrag = [this](QPointF point, bool ended) { follow(point, ended); };
    // Installed on the application, the filter sees the events of all its windows; clicks outside
    // them come from the desktop watch below, with a null window.
    qApp->installEventFilter(this);
    X11Desktop::watchClicks(this, [this] { clicked(nullptr); });
    for (QScreen* screen : QGuiApplication::screens()) watch(screen);
    connect(qApp, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
        watch(screen);
        screensChanged();
    });
    connect(qApp, &QGuiApplication::screenRemoved, this, &SidePanelController::screensChanged);
    connect(qApp, &QGuiApplication::primaryScreenChanged, this, &SidePanelController::screensChanged);
    // Comes last, so the handlers are in place when the panel first appears.
    update();
}

void SidePanelController::watch(QScreen* screen) {
    connect(screen, &QScreen::geometryChanged, this, &SidePanelController::screensChanged);
    connect(screen, &QScreen::availableGeometryChanged, this, &SidePanelController::screensChanged);
}

void SidePanelController::screensChanged() {
    // After the change has gone through, so the screens read back as they now are.
    QTimer::singleShot(0, this, [this] { place(false); });
}

void SidePanelController::update() {
    if (auto reason = unavailableReason(QGuiApplication::platformName()); reason && model_.sidePanelEnabled()) {
        // With the setting off, later updates no longer meet this condition, so the message is not
        // set again each time.
        model_.setSidePanelEnabled(false);
        model_.setLastMessage(reason->toStdString(), MessageKind::failure);
        return;
    }
    if (model_.sidePanelEnabled()) {
        if (!panel_) makePanel();
        // Shown now: slide to the new place; coming up: appear there at once.
        const bool visible = panel_->isVisible();
        place(visible);
        if (!visible) {
            panel_->show();
            // The native window handle exists only once the widget has been shown, hence the
            // order.
            X11Desktop::showOnAllDesktops(panel_->windowHandle());
        }
        panel_->raise();
    } else if (panel_) {
        // A slide left running would go on moving the hidden window.
        if (slide_) slide_->stop();
        panel_->hide();
    }
    const bool shown = panel_ && panel_->isVisible();
    // Signals only a real change: a new mode on a visible panel updates its place but emits
    // nothing.
    if (shown != shown_) {
        shown_ = shown;
        emit shownChanged(shown);
    }
}

void SidePanelController::makePanel() {
    panel_ = sidePanelScreen(model_, updater_);
    connect(panel_, &SidePanelView::openMainWindow, this, &SidePanelController::openMainWindow);
    connect(panel_, &SidePanelView::openSettings, this, &SidePanelController::openSettings);
    connect(panel_, &SidePanelView::showUpdate, this, &SidePanelController::showUpdate);
    connect(panel_, &SidePanelView::stopLeftovers, this, &SidePanelController::stopLeftovers);
}

void SidePanelController::place(bool animated) {
    if (!panel_) return;
    const std::optional<ScreenArea> screen =
        SidePanelGeometry::screen(model_.sidePanelScreen(), ScreenAreas::all(), ScreenAreas::primary());
    // With no screen to use, the window stays where it is.
    if (!screen) return;
    const QRect target = SidePanelGeometry::frame(model_.sidePanelMode(), model_.sidePanelEdge(),
                                                  model_.sidePanelPosition(), screen->visible)
                             .toRect();
    if (slide_) slide_->stop();
    if (!animated) {
        panel_->setGeometry(target);
        return;
    }
    auto* slide = new QPropertyAnimation(panel_, "geometry", this);
    slide->setDuration(slideMilliseconds);
    slide->setEasingCurve(QEasingCurve::InOutQuad);
    // Starts from where the window is now, so a slide that replaces an unfinished one goes on from
    // that point without a jump.
    slide->setStartValue(panel_->geometry());
    slide->setEndValue(target);
    slide_ = slide;
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

// A stopped slide is deleted only when control returns to the event loop, so a non-null pointer is
// not enough and the state is checked too.
QPropertyAnimation* SidePanelController::slide() const {
    return slide_ && slide_->state() == QAbstractAnimation::Running ? slide_.data() : nullptr;
}

void SidePanelController::follow(QPointF point, bool ended) {
    // The end of a drag is the model's: it stores the drop, which places the panel.
    if (ended || !panel_) return;
    // Otherwise the animation would keep overwriting the position under the pointer.
    if (slide_) slide_->stop();
    const QSize size = panel_->size();
    // Centres the panel on the pointer: at (500, 300) a 40 by 120 panel gets its top left corner
    // at (480, 240).
    panel_->move(QPointF(point.x() - size.width() / 2.0, point.y() - size.height() / 2.0).toPoint());
}

bool SidePanelController::eventFilter(QObject* watched, QEvent* event) {
    // Every press in the app's windows reaches their window first; the rule runs once the
    // press has been delivered, so a button inside the panel acts before it.
    const QEvent::Type type = event->type();
    if ((type == QEvent::MouseButtonPress || type == QEvent::NonClientAreaMouseButtonPress) &&
        watched->isWindowType()) {
        const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
        if (button == Qt::LeftButton || button == Qt::RightButton) {
            // The window may close before the delayed call runs; the QPointer then turns null and
            // the press is ignored.
            QPointer<QWindow> window = static_cast<QWindow*>(watched);
            QTimer::singleShot(0, this, [this, window] {
                if (window) clicked(window);
            });
        }
    }
    return false;
}

void SidePanelController::clicked(QWindow* window) {
    if (!panel_ || !panel_->isVisible()) return;
    if (!model_.sidePanelEnabled() || model_.sidePanelPinned() || model_.sidePanelMode() == SidePanelMode::hidden)
        return;
    // The panel and what it opens (a tooltip, a menu) are the panel.
    for (QWindow* w = window; w; w = w->transientParent())
        if (w == panel_->windowHandle()) return;
    model_.setSidePanelMode(SidePanelMode::hidden);
}
