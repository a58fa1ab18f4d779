/*
 * Builds the widgets around the sidebar's list and paints their rounded backgrounds. The cards
 * create their labels once in the constructor and later only take new texts, colours and bar parts
 * through apply, so they show no content of their own before the first call. The two clickable
 * cards are buttons that draw just the background and focus ring, leaving the content to child
 * widgets that ignore the mouse. Fill and ring are resolved on each paint, whereas the update
 * card's symbol is a pixmap that has to be made again when the palette changes.
 */
#include "Shell/MainWindow/SidebarCardsView.h"

#include "Kit/Typography.h"
#include "Kit/Widgets/AppLogo.h"
#include "Kit/Widgets/Bars.h"
#include "Kit/Widgets/Painting.h"
#include "Kit/Widgets/Pills.h"
#include "Kit/Widgets/Texts.h"

#include <QBoxLayout>
#include <QLabel>
#include <QEvent>
#include <QPainter>

namespace {

constexpr int cardPadding = 10;
constexpr double cardRadius = 10;

// Draws the fill first and the focus ring over it. It opens its own painter on the widget, so it
// may only be called from that widget's paintEvent.
void paintCard(QWidget* widget) {
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(Painting::rounded(widget->rect(), cardRadius), Painting::secondaryFill(widget));
    if (widget->hasFocus()) Painting::focusRing(painter, widget->rect(), cardRadius, widget);
}

} // namespace

BrandHeader::BrandHeader(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 4, 14, 8);
    row->setSpacing(10);
    row->addWidget(new AppLogo(34, this));
    auto* name = new QLabel(QStringLiteral("Tarrow?"), this);
    name->setTextFormat(Qt::PlainText);
    name->setFont(Typography::system(15, QFont::Bold));
    row->addWidget(name);
    row->addStretch();
    setAccessibleName(QStringLiteral("Tarrow?"));
}

MonitoringCard::MonitoringCard(QWidget* parent) : QAbstractButton(parent) {
    setToolTip(QStringLiteral("Monitoring setup"));
    setCursor(Qt::PointingHandCursor);
    // The Minimum policy makes the size hint the least height, so the layout does not squeeze the
    // card below its texts.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(cardPadding, cardPadding, cardPadding, cardPadding);
    column->setSpacing(4);
    auto* top = new QHBoxLayout;
    top->setSpacing(6);
    dot_ = new Dot(Theme::Token::gray, 8, this);
    top->addWidget(dot_);
    title_ = new QLabel(this);
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(Typography::caption(QFont::DemiBold));
    status_ = new SecondaryLabel(QString(), Typography::caption(), this);
    top->addWidget(title_);
    top->addStretch();
    top->addWidget(status_);
    column->addLayout(top);
    explanation_ = new SecondaryLabel(QString(), Typography::caption(), this);
    explanation_->setWordWrap(true);
    column->addWidget(explanation_);
    // The labels let clicks through to the card.
    for (QWidget* part : std::initializer_list<QWidget*>{dot_, title_, status_, explanation_})
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void MonitoringCard::apply(const MonitoringCardViewModel& vm) {
    dot_->setColor(vm.dot);
    title_->setText(vm.title);
    status_->setText(vm.status);
    explanation_->setText(vm.explanation);
    // The button's own text is set but never drawn, as paintEvent is overridden and the labels
    // show the words.
    setText(vm.title);
    // Joins both texts so that a screen reader gets the state too, for example "Full monitoring,
    // Hook on".
    setAccessibleName(vm.title + QStringLiteral(", ") + vm.status);
}

// The size has to come from the layout, since the child labels hold the content and the button
// itself draws none.
QSize MonitoringCard::sizeHint() const { return layout()->sizeHint(); }

QSize MonitoringCard::minimumSizeHint() const { return layout()->minimumSize(); }

void MonitoringCard::paintEvent(QPaintEvent*) { paintCard(this); }

// Starts hidden and takes no room in the footer until apply is given a model with shown set.
UpdateCard::UpdateCard(QWidget* parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("updateCard"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(cardPadding, cardPadding, cardPadding, cardPadding);
    row->setSpacing(8);
    symbol_ = new QLabel(this);
    row->addWidget(symbol_, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    title_ = new QLabel(this);
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(Typography::caption(QFont::DemiBold));
    texts->addWidget(title_);
    detail_ = new SecondaryLabel(QString(), Typography::caption(), this);
    texts->addWidget(detail_);
    row->addLayout(texts);
    row->addStretch(1);
    // Presses on the symbol or the texts have to reach the button beneath, or only the gaps
    // between them would respond.
    for (QWidget* part : std::initializer_list<QWidget*>{symbol_, title_, detail_})
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    recolour();
    setVisible(false);
}

void UpdateCard::apply(const UpdateCardViewModel& vm) {
    title_->setText(vm.title);
    detail_->setText(vm.detail);
    setText(vm.title);
    setAccessibleName(vm.title + QStringLiteral(", ") + vm.detail);
    // Comes after the texts, so the card never appears with those of an earlier offer.
    setVisible(vm.shown);
}

QSize UpdateCard::sizeHint() const { return layout()->sizeHint(); }

QSize UpdateCard::minimumSizeHint() const { return layout()->minimumSize(); }

void UpdateCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Paints its own accent tint instead of using paintCard, which fills with the neutral colour.
    painter.fillPath(Painting::rounded(rect(), cardRadius),
                     Painting::resolve(Theme::Paint(Theme::Token::accent).withOpacity(0.12), this));
    if (hasFocus()) Painting::focusRing(painter, rect(), cardRadius, this);
}

void UpdateCard::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) recolour();
}

// The pixmap holds the accent colour of the moment it was made, so the constructor calls this once
// and changeEvent again on each palette change.
void UpdateCard::recolour() {
    symbol_->setPixmap(Painting::symbol(QStringLiteral("arrow-down-circle-fill"),
                                        Painting::resolve(Theme::Token::accent, this), 18, this));
}

MemoryCard::MemoryCard(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(cardPadding, cardPadding, cardPadding, cardPadding);
    column->setSpacing(6);
    auto* top = new QHBoxLayout;
    title_ = new QLabel(this);
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(Typography::caption(QFont::DemiBold));
    memory_ = new SecondaryLabel(QString(), Typography::caption(), this);
    top->addWidget(title_);
    top->addStretch();
    top->addWidget(memory_);
    column->addLayout(top);
    // The bar starts without parts; apply supplies them.
    bar_ = new StackedBar({}, this);
    column->addWidget(bar_);
    caption_ = new SecondaryLabel(QString(), Typography::caption(), this);
    caption_->setWordWrap(true);
    column->addWidget(caption_);
    // The Fixed policy holds the card at its size hint in height, the figure the sidebar uses to
    // work out whether the card fits.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void MemoryCard::apply(const MemoryCardViewModel& vm) {
    title_->setText(vm.title);
    memory_->setText(vm.memory);
    bar_->setParts(vm.parts);
    // A wrapped caption keeps the amount and its unit on one line.
    QString caption = vm.caption;
    // Replaces the last space with a no-break space: in a caption ending in "3 GB" the number and
    // unit then wrap together. The check for unit > 0 leaves alone a caption with no space, where
    // the search gives -1, and one whose only space comes first. The change is made on a local
    // copy, so the model keeps its plain space.
    if (const qsizetype unit = caption.lastIndexOf(QLatin1Char(' ')); unit > 0) caption[unit] = QChar(0x00A0);
    caption_->setText(caption);
}

void MemoryCard::paintEvent(QPaintEvent*) { paintCard(this); }
