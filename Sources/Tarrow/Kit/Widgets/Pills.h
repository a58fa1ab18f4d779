#pragma once
// The small inline markers: a coloured dot, a rounded label (pill), the badge of a resource's
// kind, the beta tag and the badge naming an assistant. Each paints the plain values it is
// given, keeps its ideal size (it never shrinks or cuts its text) and has no action.

#include "Kit/PillStyles.h"
#include "Kit/Theme.h"

#include <QWidget>

#include <optional>

class QPainter;

class Dot : public QWidget {
public:
    Dot(Theme::Paint color, int size, QWidget* parent = nullptr);
    void setColor(Theme::Paint color);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Theme::Paint color_;
    int size_;
};

// Text on a capsule of its colour at 16 %, with an optional dot; the text in `text2` when
// given, else in the colour. StatePill and LinkPill are pills with the styles PillStyles
// chooses.
class Pill : public QWidget {
public:
    Pill(PillStyle style, QWidget* parent = nullptr);
    void setStyle(PillStyle style);
    const PillStyle& style() const { return style_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    PillStyle style_;
};

// One or two white letters on a small rounded rectangle of the kind's colour.
class KindBadge : public QWidget {
public:
    KindBadge(BadgeStyle style, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    BadgeStyle style_;
};

class BetaTag : public QWidget {
public:
    explicit BetaTag(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
};

// The assistant's name in its colour on a capsule of that colour at 16 %.
class AssistantBadge : public QWidget {
public:
    AssistantBadge(BadgeStyle style, QWidget* parent = nullptr);
    void setStyle(BadgeStyle style);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    BadgeStyle style_;
};

// The same drawings for delegates, which paint rows without a widget per cell.
namespace PillPainting {

QSize pillSize(const PillStyle& style);
void pill(QPainter& painter, const QRectF& bounds, const PillStyle& style, Appearance appearance);
// 26 by 20 points from `topLeft`.
void kindBadge(QPainter& painter, const QPointF& topLeft, const BadgeStyle& style, Appearance appearance);
QSize assistantBadgeSize(const BadgeStyle& style);
void assistantBadge(QPainter& painter, const QRectF& bounds, const BadgeStyle& style, Appearance appearance);

} // namespace PillPainting
