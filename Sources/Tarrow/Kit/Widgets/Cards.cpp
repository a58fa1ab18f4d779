/*
 * Builds the cards, banners, legends and headings as child widgets in box layouts, while
 * paintEvent fills in a rounded background where there is one. The constructors create the labels;
 * cards and sub-headings keep pointers to those whose text can change later. LegendRow has no
 * layout: arrange() places its entries by hand, and the same routine answers the size queries, so
 * measured heights and real positions agree.
 */
#include "Kit/Widgets/Cards.h"

#include "Kit/BarGeometry.h"
#include "Kit/Typography.h"
#include "Kit/Widgets/Painting.h"
#include "Kit/Widgets/Pills.h"
#include "Kit/Widgets/SymbolView.h"
#include "Kit/Widgets/Texts.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>

#include <algorithm>

// The trailing stretch takes spare height, so in a card made taller than its content the texts
// stay at the top. A non-null `extra` becomes the card's child when it is added to the column.
InfoCard::InfoCard(const QString& labelText, const QString& value, const QString& note,
                   std::optional<Theme::Paint> color, QWidget* extra, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(2);
    column->addWidget(new SecondaryLabel(labelText, Typography::body(), this));
    value_ = new FittedText(value, Typography::system(28, QFont::Bold), color, 0.6, this);
    column->addWidget(value_);
    note_ = new ClampedText(note, Typography::caption(), Theme::Token::secondary, 2, this);
    column->addWidget(note_);
    if (extra) {
        column->addSpacing(4);
        // A wrapping text takes the card's width, so the layout asks it how high it is there.
        if (extra->hasHeightForWidth()) column->addWidget(extra);
        else column->addWidget(extra, 0, Qt::AlignLeft);
    }
    column->addStretch();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

// Replaces only the two texts; the label and the figure's colour stay as the constructor set them.
void InfoCard::setTexts(const QString& value, const QString& note) {
    value_->setText(value);
    note_->setText(note);
}

QString InfoCard::value() const { return value_->text(); }

QString InfoCard::note() const { return note_->text(); }

void InfoCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(Painting::rounded(rect(), 14), Painting::figureCardBackground(this));
}

// The text column has the row's only stretch, so it takes the spare width and pushes `action` to
// the trailing edge. Adding `action` to the row makes it a child of the banner; null leaves the
// texts to run to the margin.
Banner::Banner(Theme::Paint color, const QString& title, const QString& detail, bool info, QWidget* action,
               QWidget* parent)
    : QWidget(parent), color_(color) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(10);
    row->addWidget(new SymbolView(
        info ? QStringLiteral("info-circle-fill") : QStringLiteral("exclamationmark-triangle-fill"), color, 16, this));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(plainLabel(title, Typography::system(13, QFont::DemiBold), this));
    auto* detailLabel = new SecondaryLabel(detail, Typography::callout(), this);
    detailLabel->setWordWrap(true);
    texts->addWidget(detailLabel);
    row->addLayout(texts, 1);
    if (action) row->addWidget(action);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

// The symbol has the full colour and the strip the same one at 12 % opacity, resolved for this
// widget at each paint.
void Banner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(Painting::rounded(rect(), 12), Painting::resolve(color_.withOpacity(0.12), this));
}

LegendItem::LegendItem(Theme::Paint color, const QString& text, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    row->addWidget(new Dot(color, 8, this));
    row->addWidget(new SecondaryLabel(text, Typography::caption(), this));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

namespace {

constexpr int legendSpacing = 16;
constexpr int legendLineSpacing = 6;

} // namespace

// Marks the height as depending on the width, so that a parent layout gives the row more height
// when its entries wrap.
LegendRow::LegendRow(QWidget* parent) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Deletes the old items at once and clears the list before anything measures it again. New items
// need show(), since children added to a visible parent start hidden. The entries are arranged
// here because updateGeometry() only asks the parent layout for a new pass, and if the row keeps
// its size no resizeEvent follows.
void LegendRow::setEntries(const std::vector<std::pair<Theme::Paint, QString>>& entries) {
    for (LegendItem* item : items_) delete item;
    items_.clear();
    for (const auto& [color, text] : entries) {
        auto* item = new LegendItem(color, text, this);
        item->show();
        items_.push_back(item);
    }
    updateGeometry();
    arrange(width(), true);
}

int LegendRow::arrange(int width, bool apply) const {
    int x = 0, y = 0, lineHeight = 0;
    for (LegendItem* item : items_) {
        const QSize size = item->sizeHint();
        // The x > 0 test keeps an entry wider than the row on the line it starts, instead of
        // leaving an empty line above it.
        if (x > 0 && x + size.width() > width) {
            x = 0;
            y += lineHeight + legendLineSpacing;
            lineHeight = 0;
        }
        if (apply) item->setGeometry(QRect(QPoint(x, y), size));
        x += size.width() + legendSpacing;
        lineHeight = std::max(lineHeight, size.height());
    }
    return items_.empty() ? 0 : y + lineHeight;
}

int LegendRow::heightForWidth(int width) const { return arrange(width, false); }

// The width of all entries on one line, with gaps only between them: 40 and 50 give 40 + 16 + 50 =
// 106, which arrange() just fits without wrapping.
QSize LegendRow::sizeHint() const {
    int width = 0;
    for (LegendItem* item : items_) width += item->sizeHint().width() + (width > 0 ? legendSpacing : 0);
    return {width, arrange(width, false)};
}

// No narrower than the widest entry, so each one can be shown whole; the height is what wrapping
// at that width takes.
QSize LegendRow::minimumSizeHint() const {
    int widest = 0;
    for (LegendItem* item : items_) widest = std::max(widest, item->sizeHint().width());
    return {widest, arrange(widest, false)};
}

void LegendRow::resizeEvent(QResizeEvent*) { arrange(width(), true); }

SubHeader::SubHeader(const QString& title, const std::optional<QString>& note, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(plainLabel(title, Typography::headline(), this), 0, Qt::AlignBaseline);
    row->addStretch();
    // The label exists even without a note, so setNote() can fill and show it later.
    note_ = new SecondaryLabel(note.value_or(QString()), Typography::caption(), this);
    note_->setVisible(note.has_value());
    // A long note wraps rather than widening the page past its pane.
    note_->setWordWrap(true);
    note_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(note_, 1, Qt::AlignBaseline);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// An empty note hides the label, and a later non-empty one brings it back.
void SubHeader::setNote(const QString& note) {
    note_->setText(note);
    note_->setVisible(!note.isEmpty());
}

// The text wraps at the full width, flush with its neighbours at the sides and with 10 above and
// below.
EmptyNote::EmptyNote(const QString& text, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 10, 0, 10);
    auto* note = new SecondaryLabel(text, Typography::body(), this);
    note->setWordWrap(true);
    row->addWidget(note);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}
