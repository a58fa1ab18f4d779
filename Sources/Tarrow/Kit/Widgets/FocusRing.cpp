#include "Kit/Widgets/FocusRing.h"

#include "Kit/Widgets/Painting.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QFocusEvent>
#include <QPainter>

namespace {

// Lies over the widget (a scrolling area's view); lets every click through and never takes the
// focus.
class FocusRingOverlay : public QWidget {
public:
    FocusRingOverlay(QWidget* area, bool keyboardOnly) : QWidget(area), area_(area), keyboardOnly_(keyboardOnly) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        hide();
        area->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == area_) {
            switch (event->type()) {
            case QEvent::FocusIn: {
                // The window coming back, or a menu closing, gives back the focus it had: ringed
                // as it was then.
                const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
                if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
                    reason != Qt::MenuBarFocusReason)
                    byKeyboard_ = reason != Qt::MouseFocusReason;
                follow(true);
                break;
            }
            case QEvent::FocusOut: follow(false); break;
            case QEvent::Resize:
            case QEvent::LayoutRequest: follow(area_->hasFocus()); break;
            default: break;
            }
        }
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        Painting::focusRing(painter, rect(), 6, this);
    }

private:
    void follow(bool shown) {
        shown = shown && (byKeyboard_ || !keyboardOnly_);
        if (shown) {
            const auto* scrolling = qobject_cast<const QAbstractScrollArea*>(area_);
            setGeometry(scrolling ? scrolling->viewport()->geometry() : area_->rect());
            raise();
        }
        setVisible(shown);
    }

    QWidget* area_;
    bool keyboardOnly_;
    bool byKeyboard_ = false; // how the focus it holds, or held last, came
};

} // namespace

void ringWhileFocused(QWidget* widget) { new FocusRingOverlay(widget, false); }

void ringWhileKeyboardFocused(QWidget* widget) { new FocusRingOverlay(widget, true); }
