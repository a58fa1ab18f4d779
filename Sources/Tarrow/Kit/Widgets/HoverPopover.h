#pragma once
// A popover that opens while the pointer rests on a view, or on one place inside it (a cell
// that a delegate paints): after HoverDelay's wait, below that place (above it where the
// window has no room below), and closed the moment the pointer leaves it. Its content is made
// anew at each opening and deleted at each closing, so whatever the content runs lives only
// while it is on screen. The popover never takes the pointer, and it is sized and placed in
// one step, so that it never covers its place: the view keeps the pointer while it rests.

#include "Kit/HoverDelay.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

class HoverPopover : public QObject {
public:
    using Content = std::function<QWidget*()>;

    // A place that opens a popover: `key` tells places apart (moving between two closes the
    // first one's popover and waits anew), `rect` is where it is in the watched widget.
    struct Spot {
        QString key;
        QRect rect;
        Content content;
    };
    // The place under a point of the watched widget; none where nothing opens.
    using Spots = std::function<std::optional<Spot>(QPoint)>;

    // Watches the whole of `view`, which owns the popover.
    HoverPopover(QWidget* view, Content content, std::unique_ptr<OneShotTimer> timer = eventLoopTimer());
    // Watches the places of `view`; it needs mouse tracking to see the pointer move.
    HoverPopover(QWidget* view, Spots spots, std::unique_ptr<OneShotTimer> timer = eventLoopTimer());
    ~HoverPopover() override;

    bool shown() const { return delay_.shown(); }
    // The place the pointer rests on; none while it is over no place.
    std::optional<QString> spot() const;
    // The open popover's window; none while closed.
    QWidget* popup() const { return popup_; }

    // Where a popover of `size` goes beside `anchor`, the place `pointer` rests on: below it,
    // else above it, inside the part of `window` that is on `screen` where that holds it, else
    // anywhere on `screen`; else to its right or its left; else at an end of the screen away from
    // the pointer. Never over its place: a popover under the pointer would have the window see the
    // pointer leave, close it, see the pointer come back and open it again, over and over.
    static QPoint placeBeside(QSize size, const QRect& anchor, const QRect& window, const QRect& screen,
                              QPoint pointer);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void pointAt(std::optional<Spot> spot);
    void changed(bool shown);
    // As tall as its content at its width, and placed for that size: the content may change
    // while the popover is open.
    void fit();
    // Where a popover of `size` goes for the place the pointer rests on.
    QPoint placeFor(QSize size) const;
    // Placed again next to its place once the window has moved or changed size under it.
    void follow();

    QWidget* view_;
    Spots spots_;
    HoverDelay delay_;
    std::optional<Spot> at_;
    QPointer<QWidget> popup_;
    QPointer<QWidget> window_; // the view's window, watched while the popover is open
};
