#pragma once
// A popover that opens while the pointer rests on a view: after HoverDelay's wait, below
// the view, and closed the moment the pointer leaves it. Its content is made anew at each
// opening and deleted at each closing, so whatever the content runs lives only while it is
// on screen.

#include "Kit/HoverDelay.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QWidget;

class HoverPopover : public QObject {
public:
    using Content = std::function<QWidget*()>;

    // Watches `view`, which owns the popover.
    HoverPopover(QWidget* view, Content content, std::unique_ptr<HoverTimer> timer = eventLoopTimer());
    ~HoverPopover() override;

    bool shown() const { return delay_.shown(); }
    // The open popover's window; none while closed.
    QWidget* popup() const { return popup_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void changed(bool shown);

    QWidget* view_;
    Content content_;
    HoverDelay delay_;
    QPointer<QWidget> popup_;
};
