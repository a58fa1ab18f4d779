#include "Kit/Widgets/FocusRing.h"

#include "Kit/Widgets/Painting.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QPainter>

namespace {

// Lies over the widget (a scrolling area's view); lets every click through and never takes the
// focus.
class FocusRingOverlay : public QWidget {
public:
    explicit FocusRingOverlay(QWidget* area) : QWidget(area), area_(area) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        hide();
        area->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == area_) {
            switch (event->type()) {
            case QEvent::FocusIn: follow(true); break;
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
        if (shown) {
            const auto* scrolling = qobject_cast<const QAbstractScrollArea*>(area_);
            setGeometry(scrolling ? scrolling->viewport()->geometry() : area_->rect());
            raise();
        }
        setVisible(shown);
    }

    QWidget* area_;
};

} // namespace

void ringWhileFocused(QWidget* widget) { new FocusRingOverlay(widget); }
