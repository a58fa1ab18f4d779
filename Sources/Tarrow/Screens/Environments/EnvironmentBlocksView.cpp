/*
 * Paints the row of product chips and the tinted block of leftovers with its stop button. Both
 * blocks create their fixed widgets once; apply() then pushes a new view model into them and adds
 * or removes chips and rows to match. Capsule is the painted label used in the chip row, and its
 * size and its painting rely on the same paddings. Clicks in the leftovers block leave through
 * callbacks, and stopping acts on the model of the last apply().
 */
#include "Screens/Environments/EnvironmentBlocksView.h"

#include "Kit/Typography.h"
#include "Kit/Widgets/FlowLayout.h"
#include "Kit/Widgets/Painting.h"
#include "Kit/Widgets/Pills.h"
#include "Kit/Widgets/ProminentButton.h"
#include "Kit/Widgets/Texts.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace {

constexpr int dotSize = 7;

} // namespace

// The fixed size policy makes sizeHint() the real size, so whatever changes the hint must also
// call updateGeometry().
Capsule::Capsule(bool outlined, QWidget* parent) : QWidget(parent), outlined_(outlined) {
    setFont(Typography::caption());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The layout has to ask for the size again before the repaint is of use: with the old width, a
// longer text would be cut off.
void Capsule::setText(const QString& text) {
    text_ = text;
    updateGeometry();
    update();
}

void Capsule::setDot(std::optional<Theme::Paint> dot) {
    dot_ = dot;
    updateGeometry();
    update();
}

// The width is 10 on each side, the text, and 13 more for a dot (7 wide plus a gap of 6). A text
// 60 wide gives 80 without a dot and 93 with one. paintEvent() starts at the same 10 and steps by
// the same 13, so change both together.
QSize Capsule::sizeHint() const {
    const QFontMetrics metrics(font());
    const int dot = dot_ ? dotSize + 6 : 0;
    return {10 + dot + metrics.horizontalAdvance(text_) + 10, 4 + metrics.height() + 4};
}

void Capsule::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen 1 wide is centred on its path, so the inset of half a pixel keeps the whole outline
    // inside the widget.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (outlined_) {
        painter.setPen(QPen(Painting::resolve(Theme::Paint(Theme::Token::secondary, 0.25), this), 1));
        painter.drawPath(Painting::capsule(bounds));
    } else {
        painter.fillPath(Painting::capsule(bounds),
                         Painting::resolve(Theme::Paint(Theme::Token::secondary, 0.1), this));
    }
    double x = 10;
    if (dot_) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Painting::resolve(*dot_, this));
        // Dividing by 2.0 keeps the half pixel: at a height of 24 the dot starts at 8.5.
        painter.drawEllipse(QRectF(x, (height() - dotSize) / 2.0, dotSize, dotSize));
        x += dotSize + 6;
    }
    painter.setPen(outlined_ ? Painting::resolve(Theme::Token::secondary, this)
                             : palette().color(QPalette::WindowText));
    painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, text_);
}

ProviderChipsView::ProviderChipsView(QWidget* parent) : QWidget(parent) {
    flow_ = new FlowLayout(8, this);
    flow_->addWidget(new SecondaryLabel(QStringLiteral("Found on this computer"), Typography::caption(), this));
    // The closing text has two widgets, an outlined capsule and a plain label. Both stay in the
    // flow, and apply() shows at most one of them.
    closing_ = new Capsule(true, this);
    closingPlain_ = new SecondaryLabel(QString(), Typography::caption(), this);
    flow_->addWidget(closing_);
    flow_->addWidget(closingPlain_);
}

// The two loops first bring chips_ to the length of model.chips, which the loop after them relies
// on when it uses one index for both. Chips that remain are reused, and each gets its text, dot
// and tooltip anew.
void ProviderChipsView::apply(const ProviderChipsViewModel& model) {
    while (chips_.size() > model.chips.size()) {
        delete chips_.back();
        chips_.pop_back();
    }
    while (chips_.size() < model.chips.size()) {
        auto* chip = new Capsule(false, this);
        // A new chip is added at the end, so the closing widgets are taken out and put back after
        // it. With chip A present, adding B gives A, B, closing instead of A, closing, B.
        flow_->removeWidget(closing_);
        flow_->removeWidget(closingPlain_);
        flow_->addWidget(chip);
        flow_->addWidget(closing_);
        flow_->addWidget(closingPlain_);
        chips_.push_back(chip);
    }
    for (size_t i = 0; i < chips_.size(); ++i) {
        const ProviderChipViewModel& chip = model.chips[i];
        chips_[i]->setText(chip.text);
        chips_[i]->setDot(chip.running ? Theme::Paint(Theme::Token::working) : Theme::Paint(Theme::Token::gray, 0.5));
        chips_[i]->setToolTip(chip.help);
    }
    // Without a closing text both widgets are hidden; otherwise closingOutlined picks one.
    closing_->setVisible(model.closing && model.closingOutlined);
    closingPlain_->setVisible(model.closing && !model.closingOutlined);
    closing_->setText(model.closing.value_or(QString()));
    closing_->setToolTip(model.closingHelp);
    closingPlain_->setText(model.closing.value_or(QString()));
    flow_->invalidate();
}

// isHidden() tells what apply() chose even before the window is on screen, when isVisible() would
// be false for both widgets.
QString ProviderChipsView::closingText() const {
    if (!closing_->isHidden()) return closing_->text();
    if (!closingPlain_->isHidden()) return closingPlain_->text();
    return {};
}

// `actions` is kept as a reference, so the caller's object must outlive this block. `toggle` is
// copied into its click handler, and either callback may be empty.
LeftoversBlockView::LeftoversBlockView(const ResourceRowView::Actions& actions, std::function<void()> toggle,
                                       QWidget* parent)
    : QWidget(parent), actions_(actions) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    auto* symbol = new QLabel(this);
    symbol->setPixmap(Painting::symbol(QStringLiteral("exclamationmark-triangle-fill"),
                                       Painting::resolve(Theme::Token::red, this), 18, this));
    header->addWidget(symbol);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    title_ = new QLabel(this);
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(Typography::headline());
    texts->addWidget(title_);
    detail_ = new SecondaryLabel(QString(), Typography::callout(), this);
    texts->addWidget(detail_);
    header->addLayout(texts, 1);
    toggle_ = new QPushButton(this);
    toggle_->setCursor(Qt::PointingHandCursor);
    header->addWidget(toggle_);
    stop_ = new ProminentButton(QString(), this, Theme::Token::leftover);
    header->addWidget(stop_);
    column->addLayout(header);

    summaryLine_ = new QWidget(this);
    auto* summary = new QHBoxLayout(summaryLine_);
    summary->setContentsMargins(0, 0, 0, 0);
    summary->setSpacing(6);
    summaryPill_ = new Pill({}, summaryLine_);
    summary->addWidget(summaryPill_);
    summary_ = new FittedText(QString(), Typography::caption(), Theme::Token::secondary, 1.0, summaryLine_);
    // Ignoring the text's own width keeps a long summary from widening the block; the label takes
    // the space left beside the pill.
    summary_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    summary->addWidget(summary_, 1);
    column->addWidget(summaryLine_);
    list_ = new QVBoxLayout;
    list_->setSpacing(0);
    column->addLayout(list_);
    rows_ = std::make_unique<KeyedRows<ResourceRowView>>(list_, 0);

    connect(toggle_, &QPushButton::clicked, this, [toggle] {
        if (toggle) toggle();
    });
    // Reads model_ at the click, so the items and title handed over are those of the last apply().
    connect(stop_, &QPushButton::clicked, this, [this] {
        if (actions_.stop) actions_.stop(model_.items, model_.stopTitle);
    });
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void LeftoversBlockView::apply(const LeftoversViewModel& model, const QString& selected) {
    model_ = model;
    title_->setText(model.title);
    detail_->setText(model.detail);
    toggle_->setText(model.toggle);
    stop_->setText(model.stopButton);
    // The pill decides for the whole line: without one the line is hidden, even if the summary has
    // text.
    summaryLine_->setVisible(model.summaryPill.has_value());
    if (model.summaryPill) summaryPill_->setStyle(*model.summaryPill);
    summary_->setText(model.summary);
    summaryLine_->setToolTip(model.summary);
    // An item with id "x" gets the key "left/x". `selected` is compared with the row's line id, so
    // it must carry the same prefix to mark a row here.
    auto id = [](const ResourceRowViewModel& row) {
        return QStringLiteral("left/") + QString::fromStdString(row.item.id());
    };
    rows_->show(
        model.rows, id, [&](const ResourceRowViewModel& row) { return new ResourceRowView(id(row), actions_, this); },
        [&](ResourceRowView& view, const ResourceRowViewModel& row) {
            view.apply(row);
            view.setSelected(view.lineId() == selected);
        });
}

QString LeftoversBlockView::title() const { return title_->text(); }
QString LeftoversBlockView::detail() const { return detail_->text(); }
// The label keeps its text while the line is hidden, so the line is checked first and a hidden
// summary reads as empty.
QString LeftoversBlockView::summary() const { return summaryLine_->isHidden() ? QString() : summary_->text(); }

void LeftoversBlockView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The fill comes before the border, so the stroke lies on top of the tint; the half pixel
    // inset keeps the stroke inside the widget.
    const QPainterPath shape = Painting::rounded(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12);
    painter.fillPath(shape, Painting::resolve(Theme::Paint(Theme::Token::leftover, 0.08), this));
    painter.setPen(QPen(Painting::resolve(Theme::Paint(Theme::Token::leftover, 0.3), this), 1));
    painter.drawPath(shape);
}
