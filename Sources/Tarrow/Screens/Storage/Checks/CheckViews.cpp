/*
 * Builds the widgets that present a check: a tinted verdict banner, a fact line and a row with a
 * spinner. Each is laid out once when made and has no way to take new content, so a changed report
 * needs new widgets. Only the banner paints for itself.
 */
#include "Screens/Storage/Checks/CheckViews.h"

#include "Kit/Typography.h"
#include "Kit/Widgets/Painting.h"
#include "Kit/Widgets/Spinner.h"
#include "Kit/Widgets/SymbolView.h"
#include "Kit/Widgets/Texts.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>

VerdictBanner::VerdictBanner(const VerdictStyle& style, const QString& headline, QWidget* parent)
    : QWidget(parent), color_(style.color), title_(style.title) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(12);
    row->addWidget(new SymbolView(style.symbol, style.color, 22, this), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new QLabel(style.title, this);
    title->setTextFormat(Qt::PlainText);
    title->setFont(Typography::system(13, QFont::Bold));
    QPalette colors = title->palette();
    colors.setColor(QPalette::WindowText, Painting::resolve(style.color, this));
    title->setPalette(colors);
    texts->addWidget(title);
    auto* line = new QLabel(headline, this);
    // Without this QLabel guesses the format and would read markup in the headline as rich text.
    line->setTextFormat(Qt::PlainText);
    line->setFont(Typography::body());
    line->setWordWrap(true);
    texts->addWidget(line);
    row->addLayout(texts, 1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

// Fills only the rounded shape, with the verdict's colour at 12 percent, so the corners show what
// lies behind; the child labels are drawn on top.
void VerdictBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(Painting::rounded(rect(), 12), Painting::resolve(color_.withOpacity(0.12), this));
}

QWidget* factLine(const QString& text, const QFont& font, QWidget* parent) {
    auto* line = new QWidget(parent);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // Aligned to the top, the symbol stays beside the first line when the text wraps.
    row->addWidget(new SymbolView(QStringLiteral("checkmark-circle"), Theme::Token::secondary, 14, line), 0,
                   Qt::AlignTop);
    auto* label = new QLabel(text, line);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setWordWrap(true);
    row->addWidget(label, 1);
    return line;
}

QWidget* checkingRow(QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new Spinner(14, box));
    row->addWidget(new SecondaryLabel(QStringLiteral("Checking…"), Typography::body(), box));
    // Takes the spare width, which keeps the spinner and its text together at the leading edge.
    row->addStretch();
    return box;
}
