/*
 * Lays out and paints the small widgets that make up the setup sheet. They start empty and are
 * filled through apply() or setText(), as often as the values change. Colours used in a
 * paintEvent() are resolved at each painting; those held by a label's palette or a pixmap are
 * renewed by recolour(), which runs when new values arrive or the palette changes.
 */
#include "Screens/Settings/SetupSheetParts.h"

#include "Kit/Typography.h"
#include "Kit/Widgets/Painting.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFontDatabase>
#include <QPainter>

namespace {

QLabel* wrappedLabel(const QString& text, const QFont& font, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setWordWrap(true);
    // Minimum makes the label's size hint the least height a layout should give it, so that
    // wrapped lines are not squeezed.
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    // A wrapped label can be given more height than its lines take: they stay at its top.
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

void setTextColour(QWidget* widget, QPalette::ColorRole role, const QColor& color) {
    // The palette is edited as a copy and set whole, which can send the widget a PaletteChange; a
    // caller that recolours itself on that event has to allow for it.
    QPalette palette = widget->palette();
    palette.setColor(role, color);
    widget->setPalette(palette);
}

} // namespace

// ---- StepTitleView.

class StepTitleView::Badge : public QWidget {
public:
    explicit Badge(QWidget* parent) : QWidget(parent) { setFixedSize(26, 26); }
    void apply(int number, bool done) {
        number_ = number;
        done_ = done;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(done_ ? Painting::resolve(Theme::Token::accent, this)
                               : Painting::resolve(Theme::Paint(Theme::Token::secondary).withOpacity(0.2), this));
        painter.drawEllipse(QRectF(rect()));
        if (done_) {
            const QPixmap tick = Painting::symbol(QStringLiteral("checkmark"), Qt::white, 12, this);
            // The 12-pixel tick is centred in the 26-pixel badge: it starts at (26 - 12) / 2 = 7
            // from the left and from the top. The number is not drawn under it.
            painter.drawPixmap(QPointF((width() - 12) / 2.0, (height() - 12) / 2.0), tick);
            return;
        }
        painter.setPen(palette().color(QPalette::WindowText));
        painter.setFont(Typography::system(12, QFont::Bold));
        painter.drawText(rect(), Qt::AlignCenter, QString::number(number_));
    }

private:
    int number_ = 0;
    bool done_ = false;
};

StepTitleView::StepTitleView(QWidget* parent) : QWidget(parent), badge_(new Badge(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(badge_, 0, Qt::AlignVCenter);
    title_ = wrappedLabel(QString(), Typography::headline(), this);
    row->addWidget(title_, 1, Qt::AlignVCenter);
}

void StepTitleView::apply(const SetupSheetViewModel::StepTitle& vm) {
    badge_->apply(vm.number, vm.done);
    // The badge is painted rather than made of text, so assistive tools learn the step's number
    // and state from this name.
    badge_->setAccessibleName(vm.done ? QStringLiteral("Step %1, done").arg(vm.number)
                                      : QStringLiteral("Step %1").arg(vm.number));
    title_->setText(vm.title);
}

// ---- CompareView.

CompareView::CompareView(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(7);
    QFont titleFont = Typography::body();
    titleFont.setWeight(QFont::DemiBold);
    title_ = wrappedLabel(QString(), titleFont, this);
    column->addWidget(title_);
    lines_ = new QVBoxLayout;
    lines_->setSpacing(7);
    column->addLayout(lines_);
    column->addStretch();
}

void CompareView::apply(const SetupSheetViewModel::Compare& vm) {
    // Compared before vm_ is overwritten, since afterwards the two would be equal each time. While
    // there are no marks yet, the rows count as different whatever the lines say.
    const bool sameLines = vm.lines == vm_.lines && !marks_.empty();
    vm_ = vm;
    title_->setText(vm.title);
    if (!sameLines) {
        // takeAt() hands over an item without deleting it, and a widget's layout item does not own
        // the widget. So the label goes first, then its item, and the emptied row last. Each row
        // is itself the QHBoxLayout added below, so layout() returns that row and is not null.
        while (QLayoutItem* row = lines_->takeAt(0)) {
            while (QLayoutItem* part = row->layout()->takeAt(0)) {
                delete part->widget();
                delete part;
            }
            delete row;
        }
        // These pointers went stale with the labels deleted above, and recolour() walks the list.
        marks_.clear();
        for (const QString& line : vm.lines) {
            auto* row = new QHBoxLayout;
            row->setSpacing(8);
            auto* mark = new QLabel(this);
            mark->setFixedWidth(14);
            mark->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
            mark->setContentsMargins(0, 2, 0, 0);
            marks_.push_back(mark);
            row->addWidget(mark, 0, Qt::AlignTop);
            row->addWidget(wrappedLabel(line, Typography::callout(), this), 1, Qt::AlignTop);
            lines_->addLayout(row);
        }
    }
    // Needed even when the rows were kept, because the colour or the tick may have changed; marks
    // just made have no pixmap until this runs.
    recolour();
}

void CompareView::changeEvent(QEvent* event) {
    // A pixmap keeps the colour it was drawn in, so the marks are drawn again for the new palette.
    // The box behind them needs no such step, as paintEvent() resolves its tint each time.
    if (event->type() == QEvent::PaletteChange) recolour();
    QWidget::changeEvent(event);
}

void CompareView::recolour() {
    const QColor color = Painting::resolve(vm_.color, this);
    // The title's colour is set on the label alone, so this widget's palette change is not re-entered.
    setTextColour(title_, QPalette::WindowText, color);
    const QPixmap mark =
        Painting::symbol(vm_.tick ? QStringLiteral("checkmark") : QStringLiteral("minus"), color, 11, this);
    for (QLabel* label : marks_) label->setPixmap(mark);
}

void CompareView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The tint follows tick and not vm_.color, which colours the title and the marks.
    const Theme::Paint fill = vm_.tick ? Theme::Paint(Theme::Token::accent) : Theme::Paint(Theme::Token::secondary);
    painter.fillPath(Painting::rounded(rect(), 12), Painting::resolve(fill.withOpacity(0.07), this));
}

// ---- PreviewBox.

PreviewBox::PreviewBox(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(11);
    // wrappedLabel() sets plain text, so characters that look like markup are shown as they are
    // written.
    label_ = wrappedLabel(QString(), mono, this);
    label_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    column->addWidget(label_);
}

void PreviewBox::setText(const QString& text) { label_->setText(text); }

QString PreviewBox::text() const { return label_->text(); }

void PreviewBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(Painting::rounded(rect(), 8),
                     Painting::resolve(Theme::Paint(Theme::Token::secondary).withOpacity(0.08), this));
}

// ---- ToneLabel.

ToneLabel::ToneLabel(const QFont& font, QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setFont(font);
    setWordWrap(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    // color_ is still empty here, so the label starts in the secondary colour.
    recolour();
}

void ToneLabel::apply(const SetupSheetViewModel::Line& line) {
    setText(line.text);
    color_ = line.color;
    recolour();
}

void ToneLabel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange && !recolouring_) recolour();
    QLabel::changeEvent(event);
}

void ToneLabel::recolour() {
    // Setting this widget's own palette delivers a PaletteChange to it while setTextColour() is
    // still running. The flag keeps changeEvent() from entering recolour() again from within
    // itself.
    recolouring_ = true;
    // No colour stands for the secondary token, so a line without one also takes back the colour
    // of the line before.
    setTextColour(this, QPalette::WindowText, Painting::resolve(color_.value_or(Theme::Token::secondary), this));
    recolouring_ = false;
}

// ---- DoneLabel.

DoneLabel::DoneLabel(QWidget* parent) : QWidget(parent), icon_(new QLabel(this)), text_(new QLabel(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    text_->setFont(Typography::body());
    text_->setTextFormat(Qt::PlainText);
    row->addWidget(icon_, 0, Qt::AlignVCenter);
    row->addWidget(text_, 0, Qt::AlignVCenter);
    recolour();
}

void DoneLabel::setText(const QString& text) { text_->setText(text); }

void DoneLabel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange && !recolouring_) recolour();
    QWidget::changeEvent(event);
}

void DoneLabel::recolour() {
    recolouring_ = true;
    // Resolved once and used for both the tick's pixmap and the text's palette, so the two match
    // after a palette change.
    const QColor accent = Painting::resolve(Theme::Token::accent, this);
    icon_->setPixmap(Painting::symbol(QStringLiteral("checkmark-circle-fill"), accent, 15, this));
    setTextColour(text_, QPalette::WindowText, accent);
    recolouring_ = false;
}
