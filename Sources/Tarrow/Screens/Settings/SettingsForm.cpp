/*
 * Implements the grouped form: a scrolling page of sections, each a column of header, card and
 * footer. Controls handed to a section are wrapped in a row widget on the card and reparented to
 * it, and the card paints its background and hairlines from the row layout's current geometry.
 * Callers add sections from top to bottom and then call finish(). Toggles take their state through
 * apply() with signals blocked, so only other changes reach their callback.
 */
#include "Screens/Settings/SettingsForm.h"

#include "Kit/Typography.h"
#include "Kit/Widgets/Painting.h"
#include "Kit/Widgets/Texts.h"
#include "Kit/Widgets/ScrollingPage.h"

#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int cardRadius = 8;
constexpr int rowHeight = 36;
constexpr int rowInset = 12;
constexpr int widestValue = 360; // a longer value wraps

// The rows of a section on a rounded card, with a hairline between rows.
class Card : public QWidget {
public:
    explicit Card(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(Painting::rounded(rect(), cardRadius), Painting::cardBackground(this));
        QColor line = Painting::resolve(Theme::Token::secondary, this);
        line.setAlphaF(0.18);
        painter.setPen(QPen(line, 1));
        // Relies on the section having given the card a QVBoxLayout, which SettingsSection's
        // constructor does right after creating it.
        const auto* rows = static_cast<QVBoxLayout*>(layout());
        bool first = true;
        for (int i = 0; i < rows->count(); ++i) {
            if (rows->itemAt(i)->isEmpty()) continue; // a hidden row
            const int y = rows->itemAt(i)->geometry().top();
            // The line goes above each visible row but the first. With three rows 36 high, lines
            // fall at 36.5 and 72.5; hide the middle one and only 36.5 remains. The half pixel
            // centres the line on one pixel row, so antialiasing doesn't smear it over two.
            if (!first) painter.drawLine(QPointF(rowInset, y + 0.5), QPointF(width() - rowInset, y + 0.5));
            first = false;
        }
    }
};

// Keeps a row's label enabled exactly while its control is, so a disabled row reads as one.
class EnabledFollower : public QObject {
public:
    // As a child of the control, the filter is deleted with it. The label is matched at once,
    // because later events only tell of changes.
    EnabledFollower(QWidget* label, QWidget* control) : QObject(control), label_(label) {
        label->setEnabled(control->isEnabled());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // This is an event and not a signal, so it still arrives when a control's apply() has
        // blocked signals. It also arrives when a parent widget is disabled.
        if (event->type() == QEvent::EnabledChange) label_->setEnabled(static_cast<QWidget*>(watched)->isEnabled());
        // Returning false lets the control handle the event itself.
        return false;
    }

private:
    QWidget* label_;
};

} // namespace

SettingsSection::SettingsSection(const QString& header, QWidget* parent) : QWidget(parent) {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(6);
    if (!header.isEmpty()) {
        auto* label = new SecondaryLabel(header, Typography::caption(QFont::DemiBold), this);
        label->setContentsMargins(rowInset, 0, 0, 0);
        header_ = label;
        column_->addWidget(label);
    }
    card_ = new Card(this);
    rows_ = new QVBoxLayout(card_);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
    column_->addWidget(card_);
    footer_ = new SecondaryLabel(QString(), Typography::caption(), this);
    footer_->setWordWrap(true);
    footer_->setContentsMargins(rowInset, 0, rowInset, 0);
    footer_->hide();
    column_->addWidget(footer_);
}

// Takes the place of the text header or an earlier header widget, if there is one. Index 0 keeps
// it above the card, and the left margin lines it up with the rows' contents.
void SettingsSection::setHeaderWidget(QWidget* header) {
    if (header_) {
        column_->removeWidget(header_);
        header_->deleteLater();
    }
    header_ = header;
    header->setParent(this);
    header->setContentsMargins(rowInset, 0, 0, 0);
    column_->insertWidget(0, header);
}

QWidget* SettingsSection::addRow(const QString& label, QWidget* control) {
    auto* row = new QWidget(card_);
    row->setMinimumHeight(rowHeight);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(rowInset, 4, rowInset, 4);
    line->setSpacing(12);
    if (!label.isEmpty()) {
        auto* text = new QLabel(label, row);
        text->setTextFormat(Qt::PlainText);
        text->setFont(Typography::body());
        text->setBuddy(control);
        line->addWidget(text, 0, Qt::AlignVCenter);
        // Installed before the control is moved into the row, so an enabled change caused by the
        // move is followed as well.
        control->installEventFilter(new EnabledFollower(text, control));
    }
    // The stretch keeps the control on the trailing side even in a row without a label.
    line->addStretch(1);
    control->setParent(row);
    line->addWidget(control, 0, Qt::AlignVCenter);
    rows_->addWidget(row);
    return row;
}

QWidget* SettingsSection::addWide(QWidget* widget) {
    auto* row = new QWidget(card_);
    row->setMinimumHeight(rowHeight);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(rowInset, 6, rowInset, 6);
    widget->setParent(row);
    line->addWidget(widget);
    rows_->addWidget(row);
    return row;
}

void SettingsSection::setFooter(const QString& footer) {
    footer_->setText(footer);
    footer_->setVisible(!footer.isEmpty());
}

// Appended to the end of the column, so several texts appear below the footer in the order of the
// calls.
QLabel* SettingsSection::addFooterText(const QString& text) {
    auto* label = new SecondaryLabel(text, Typography::caption(), this);
    label->setWordWrap(true);
    label->setContentsMargins(rowInset, 0, rowInset, 0);
    column_->addWidget(label);
    return label;
}

SettingsForm::SettingsForm(QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* page = new QWidget(this);
    page_ = new QVBoxLayout(page);
    page_->setContentsMargins(20, 18, 20, 18);
    page_->setSpacing(18);
    setWidget(page);
    scrollsByKeyboard(this);
}

SettingsSection* SettingsForm::addSection(const QString& header) {
    auto* section = new SettingsSection(header, widget());
    page_->addWidget(section);
    return section;
}

void SettingsForm::addSection(SettingsSection* section) {
    section->setParent(widget());
    page_->addWidget(section);
}

// The stretch takes up the spare height below the last section. A section added after this call
// would land beneath the stretch, at the bottom of the page.
void SettingsForm::finish() { page_->addStretch(1); }

ValueLabel::ValueLabel(QWidget* parent) : SecondaryLabel(QString(), Typography::body(), parent) {
    setWordWrap(true);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void ValueLabel::setValue(const QString& text) {
    setText(text);
    // A wrapping label can be squeezed by the layout, so the minimum holds short values on one
    // line: a text 120 pixels wide gets 121, while one of 500 gets 360 and wraps.
    setMinimumWidth(std::min(fontMetrics().horizontalAdvance(text) + 1, widestValue));
}

ToggleRow::ToggleRow(std::function<void(bool)> changed, QWidget* parent) : QCheckBox(parent) {
    setFont(Typography::body());
    connect(this, &QCheckBox::toggled, this, std::move(changed));
}

void ToggleRow::apply(const Toggle& toggle) {
    // setChecked() emits toggled when the state changes, which would call `changed` for a value
    // that came from the settings.
    const QSignalBlocker quiet(this);
    setText(toggle.label);
    setChecked(toggle.on);
    setEnabled(toggle.enabled);
}
