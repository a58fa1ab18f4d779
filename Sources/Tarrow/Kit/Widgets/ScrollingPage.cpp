#include "Kit/Widgets/ScrollingPage.h"

#include "Kit/Widgets/FocusRing.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFocusEvent>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

namespace {

// A widget the keyboard can bring the focus to now.
bool takesTab(const QWidget* widget) {
    return (widget->focusPolicy() & Qt::TabFocus) && widget->isVisible() && widget->isEnabled();
}

// Hands the focus that Tab, Shift+Tab or a window's first focus give a scrolling area to the
// controls in it, or past it, when it holds any: the area itself is a stop only where nothing
// in it is. The focus a click gives it stays, so that its keys scroll it, as in a browser.
class FocusPassing : public QObject {
public:
    explicit FocusPassing(QWidget* area) : QObject(area), area_(area) { area->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != area_ || event->type() != QEvent::FocusIn) return QObject::eventFilter(watched, event);
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        switch (reason) {
        case Qt::MouseFocusReason: clicked_ = true; return false;
        case Qt::TabFocusReason:
        case Qt::ShortcutFocusReason: clicked_ = false; return passTo(firstInside(), reason);
        case Qt::BacktabFocusReason: clicked_ = false; return firstInside() && passTo(stopBefore(), reason);
        // The window's focus coming back to where a click put it stays there.
        case Qt::ActiveWindowFocusReason: return !clicked_ && passTo(firstInside(), reason);
        default: return false;
        }
    }

private:
    QWidget* firstInside() const {
        for (QWidget* widget = area_->nextInFocusChain(); widget != area_ && area_->isAncestorOf(widget);
             widget = widget->nextInFocusChain())
            if (takesTab(widget)) return widget;
        return nullptr;
    }
    QWidget* stopBefore() const {
        for (QWidget* widget = area_->previousInFocusChain(); widget != area_; widget = widget->previousInFocusChain())
            if (takesTab(widget) && widget->window() == area_->window() && !area_->isAncestorOf(widget)) return widget;
        return nullptr;
    }
    // Takes the focus on to `widget`; the area's own focus-in is then no news to anyone.
    static bool passTo(QWidget* widget, Qt::FocusReason reason) {
        if (!widget) return false;
        widget->setFocus(reason);
        return true;
    }

    QWidget* area_;
    bool clicked_ = false; // the focus it holds, or held last, came from a click
};

// Scrolls every page a control lies on until the control is in view, whenever the keyboard or
// the app itself gives it the focus: Tab into a page scrolled away from its top must not ring
// a control nobody sees. A click leaves the page where it is (the control is in view already,
// and scrolling under the pointer would move what is being clicked), and so does the window's
// focus coming back. One watch for the whole app, as the focus comes to a control from
// anywhere, not through its page.
class FocusInView : public QObject {
public:
    static void watch() {
        static QPointer<FocusInView> watching;
        if (!watching) watching = new FocusInView;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn && watched->isWidgetType()) {
            switch (static_cast<QFocusEvent*>(event)->reason()) {
            case Qt::TabFocusReason:
            case Qt::BacktabFocusReason:
            case Qt::ShortcutFocusReason:
            case Qt::OtherFocusReason: bringIntoView(static_cast<QWidget*>(watched)); break;
            default: break;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    FocusInView() : QObject(qApp) { qApp->installEventFilter(this); }

    // The innermost page first, so that an outer one then scrolls to where the inner one shows it.
    static void bringIntoView(QWidget* control) {
        for (QWidget* above = control->parentWidget(); above; above = above->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(above);
                area && area->widget() && area->widget()->isAncestorOf(control))
                area->ensureWidgetVisible(control, marginAround, marginAround);
    }

    // Room left round the control, so that its ring and a little of what surrounds it show too.
    static constexpr int marginAround = 24;
};

} // namespace

QVBoxLayout* scrollingPage(QScrollArea* area, int spacing) {
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* page = new QWidget(area);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(spacing);
    area->setWidget(page);
    scrollsByKeyboard(area);
    return column;
}

void scrollsByKeyboard(QAbstractScrollArea* area) {
    const auto follow = [area] {
        const auto scrolls = [](const QScrollBar* bar) { return bar->maximum() > bar->minimum(); };
        area->setFocusPolicy(
            scrolls(area->verticalScrollBar()) || scrolls(area->horizontalScrollBar()) ? Qt::StrongFocus : Qt::NoFocus);
    };
    QObject::connect(area->verticalScrollBar(), &QScrollBar::rangeChanged, area, follow);
    QObject::connect(area->horizontalScrollBar(), &QScrollBar::rangeChanged, area, follow);
    follow();
    // The ring's watch first: the hand-on, watching last, sees the focus first.
    ringWhileKeyboardFocused(area);
    new FocusPassing(area);
    FocusInView::watch();
}
