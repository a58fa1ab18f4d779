/*
 * Keeps one content widget in a frameless window and paints the ground behind it. A new mode or
 * edge goes from `apply` to `rebuild`, which swaps the content, relays the menu's signals and then
 * renews the window's shape. Painting and masking both take their path from `outline`, so the
 * drawn border and the cut corners agree.
 */
#include "Shell/SidePanel/SidePanelView.h"

#include "Kit/Widgets/Painting.h"
#include "Shell/SidePanel/SidePanelModes.h"
#include "Shell/Tray/MenuBarPanelView.h"
#include "Shell/SidePanel/X11Desktop.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace {

// A rectangle with its own radius at each corner.
QPainterPath shape(const QRectF& r, const SidePanelRules::Corners& c) {
    // Runs clockwise from just right of the top left corner. Qt counts arc angles
    // counter-clockwise from three o'clock, hence the sweeps of -90: the first arc goes from 90
    // (top) to 0 (right). Each arc's box is twice its radius wide; with a radius of 0 the lines
    // meet in a square corner.
    QPainterPath path;
    path.moveTo(r.left() + c.topLeft, r.top());
    path.lineTo(r.right() - c.topRight, r.top());
    path.arcTo(QRectF(r.right() - 2 * c.topRight, r.top(), 2 * c.topRight, 2 * c.topRight), 90, -90);
    path.lineTo(r.right(), r.bottom() - c.bottomRight);
    path.arcTo(
        QRectF(r.right() - 2 * c.bottomRight, r.bottom() - 2 * c.bottomRight, 2 * c.bottomRight, 2 * c.bottomRight), 0,
        -90);
    path.lineTo(r.left() + c.bottomLeft, r.bottom());
    path.arcTo(QRectF(r.left(), r.bottom() - 2 * c.bottomLeft, 2 * c.bottomLeft, 2 * c.bottomLeft), 270, -90);
    path.lineTo(r.left(), r.top() + c.topLeft);
    path.arcTo(QRectF(r.left(), r.top(), 2 * c.topLeft, 2 * c.topLeft), 180, -90);
    path.closeSubpath();
    return path;
}

} // namespace

SidePanelView::SidePanelView(Actions actions)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      actions_(std::move(actions)),
      layout_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("sidePanel"));
    setWindowTitle(QStringLiteral("Tarrow?"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Lets the pixels outside the rounded outline show what lies behind the window.
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    layout_->setContentsMargins(0, 0, 0, 0);
    // Only the controller sizes the window; the content never holds it to its own size.
    layout_->setSizeConstraint(QLayout::SetNoConstraint);
}

void SidePanelView::apply(SidePanelMode mode, SidePanelEdge edge) {
    // The test of `content_` lets the first call through even for `hidden` at `right`, the values
    // the fields start with.
    if (content_ && mode == mode_ && edge == edge_) return;
    mode_ = mode;
    edge_ = edge;
    rebuild();
}

void SidePanelView::rebuild() {
    if (content_) {
        // The change may come from a click inside it, still being delivered.
        layout_->removeWidget(content_);
        // Deletion waits for the event loop, so the old content is hidden now, or it would still
        // show beside the new one.
        content_->hide();
        content_->deleteLater();
    }
    content_ = actions_.makeContent ? actions_.makeContent(mode_, edge_, this) : new QWidget(this);
    // The menu is made anew with each expanded content, so its signals are passed on through the
    // window, where listeners need to connect only once.
    if (auto* expanded = dynamic_cast<SidePanelExpanded*>(content_.data())) {
        MenuBarPanelView* menu = expanded->menuPanel();
        connect(menu, &MenuBarPanelView::openMainWindow, this, &SidePanelView::openMainWindow);
        connect(menu, &MenuBarPanelView::openSettings, this, &SidePanelView::openSettings);
        connect(menu, &MenuBarPanelView::stopLeftovers, this, &SidePanelView::stopLeftovers);
        connect(menu, &MenuBarPanelView::showUpdate, this, &SidePanelView::showUpdate);
    }
    layout_->addWidget(content_);
    content_->show();
    // The corners depend on the mode and the edge, and a swap need not resize the window, so the
    // shape is renewed here as well as in `resizeEvent`.
    reshape();
    update();
}

QPainterPath SidePanelView::outline() const {
    // The half-pixel inset centres the 1-pixel border on the outermost pixels: at a width of 300
    // it runs from 0.5 to 299.5 and is not clipped by half.
    return shape(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), SidePanelRules::corners(mode_, edge_));
}

void SidePanelView::reshape() {
    // Without a compositor the corners would show black: cut them off instead.
    if (!X11Desktop::drawsTranslucency()) setMask(QRegion(outline().toFillPolygon().toPolygon()));
}

void SidePanelView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    reshape();
}

void SidePanelView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath outline = this->outline();
    painter.fillPath(outline, palette().color(QPalette::Window));
    QColor line = palette().color(QPalette::WindowText);
    line.setAlphaF(0.1);
    painter.setPen(QPen(line, 1));
    painter.drawPath(outline);
}
