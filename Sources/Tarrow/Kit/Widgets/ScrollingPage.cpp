#include "Kit/Widgets/ScrollingPage.h"

#include "Kit/Widgets/FocusRing.h"

#include <QBoxLayout>
#include <QFocusEvent>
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
}
