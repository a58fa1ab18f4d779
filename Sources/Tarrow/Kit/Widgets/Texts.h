#pragma once
// Text that fits its frame: one line that shrinks its font down to a floor before it is
// cut with an ellipsis, or a few lines of which the last is cut.

#include "Kit/Theme.h"

#include <QFont>
#include <QLabel>
#include <QWidget>

#include <optional>

// A label that shows `text` as it is (never as rich text: file names and commands come from
// outside) in `font`.
QLabel* plainLabel(const QString& text, const QFont& font, QWidget* parent);

class FittedText : public QWidget {
public:
    // `minimumScale`: how far the font may shrink (0.6 = to 60 % of its size). A colour of
    // none draws in the palette's window text; `secondary` in the secondary text colour.
    FittedText(QString text, QFont font, std::optional<Theme::Paint> color, double minimumScale,
               QWidget* parent = nullptr);
    void setText(const QString& text);
    const QString& text() const { return text_; }
    // The font the text starts from before it shrinks to fit.
    void setTextFont(const QFont& font);
    void setColor(std::optional<Theme::Paint> color);
    // Where the text is cut once the font cannot shrink further: at its end unless set.
    void setElideMode(Qt::TextElideMode mode);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The font the text is drawn in at a width: shrunk to fit, never below the floor.
    QFont fittedFont(int width) const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString text_;
    QFont font_;
    std::optional<Theme::Paint> color_;
    double minimumScale_;
    Qt::TextElideMode elideMode_ = Qt::ElideRight;
};

// Shows its whole text as help (a tooltip) only while it is cut: the help of a text shown
// whole would only say it again.
class ClampedText : public QWidget {
public:
    ClampedText(QString text, QFont font, std::optional<Theme::Paint> color, int maximumLines,
                QWidget* parent = nullptr);
    void setText(const QString& text);
    const QString& text() const { return text_; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    // The lines drawn at a width, the last one cut when the text needs more.
    QStringList lines(int width) const;
    // Whether the text needs more lines at its width than it shows: more than the maximum, or
    // more than its height holds.
    bool isCut() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent*) override;

private:
    // The lines at a width, at most `maximumLines`, the last one cut when the text needs more.
    QStringList wrapped(int width, int maximumLines) const;

    QString text_;
    QFont font_;
    std::optional<Theme::Paint> color_;
    int maximumLines_;
};

// A plain-text label in the secondary text colour of the appearance it is drawn in.
class SecondaryLabel : public QLabel {
public:
    SecondaryLabel(const QString& text, const QFont& font, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    void recolour();
    bool recolouring_ = false;
};

// One line of secondary text that is cut in the middle when it does not fit its width; the
// whole text is its tooltip.
class MiddleElidedLabel : public SecondaryLabel {
public:
    MiddleElidedLabel(const QFont& font, QWidget* parent = nullptr);
    void setFullText(const QString& text);
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();

    QString full_;
};
