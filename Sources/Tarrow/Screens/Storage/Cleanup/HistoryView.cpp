/*
 * Shows past clean-ups as a scrolling list under a header, with an optional note below.
 * `HistoryView::apply` passes the records to `KeyedRows`, which matches rows by record id and has
 * each `Row` filled from its view model. A row keeps a copy of that view model, which both its
 * undo click and the lookup methods read. Clicks only call the actions given at construction; the
 * list itself changes with the next `apply`.
 */
#include "Screens/Storage/Cleanup/HistoryView.h"

#include "Kit/Typography.h"
#include "Kit/Widgets/Painting.h"
#include "Kit/Widgets/ScrollingPage.h"
#include "Kit/Widgets/SectionHeader.h"
#include "Kit/Widgets/Texts.h"
#include "Kit/Widgets/Divider.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace {

// The trash symbol on a rounded tint of its colour: crossed out for a permanent deletion.
class HistoryIcon : public QWidget {
public:
    explicit HistoryIcon(QWidget* parent) : QWidget(parent) { setFixedSize(32, 32); }
    void setPermanent(bool permanent) {
        permanent_ = permanent;
        // Schedules a repaint; without it the icon would keep its old colour and stroke until
        // something else caused one.
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // One colour serves the symbol, the stroke and, at 12% opacity, the background, so the
        // three change together.
        const Theme::Paint color = permanent_ ? Theme::Token::inUse : Theme::Token::accent;
        const QColor ink = Painting::resolve(color, this);
        painter.fillPath(Painting::rounded(rect(), 9), Painting::resolve(color.withOpacity(0.12), this));
        // The offset centres the symbol: (32 - 16) / 2 = 8. The stroke below runs across the same
        // square, from 8 to 24, and is drawn afterwards to lie on top.
        painter.drawPixmap(8, 8, Painting::symbol(QStringLiteral("trash"), ink, 16, this));
        if (permanent_) {
            painter.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(QPointF(8, 8), QPointF(24, 24));
        }
    }

private:
    bool permanent_ = false;
};

} // namespace

// One clean-up: icon, title, detail, removed titles, and the trailing text or button.
class HistoryView::Row : public QWidget {
public:
    Row(HistoryView* screen, QWidget* parent) : QWidget(parent), screen_(screen) {
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->setSpacing(0);
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 6, 0, 6);
        row->setSpacing(12);
        icon_ = new HistoryIcon(this);
        row->addWidget(icon_);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        title_ = new QLabel(this);
        title_->setTextFormat(Qt::PlainText);
        title_->setFont(Typography::system(13, QFont::DemiBold));
        texts->addWidget(title_);
        detail_ = new SecondaryLabel(QString(), Typography::caption(), this);
        texts->addWidget(detail_);
        titles_ =
            new FittedText(QString(), Typography::caption(), Theme::Paint(Theme::Token::secondary, 0.7), 1.0, this);
        // With the horizontal size hint ignored, a long list of titles can't widen the row and has
        // to fit the width it is given.
        titles_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        texts->addWidget(titles_);
        // The stretch gives the texts all spare width, which pushes the trailing text or button to
        // the right edge.
        row->addLayout(texts, 1);
        text_ = new SecondaryLabel(QString(), Typography::caption(), this);
        row->addWidget(text_);
        button_ = new QPushButton(this);
        connect(button_, &QPushButton::clicked, this, [this] {
            // Reads the id at the moment of the click, so it names the record applied last. The
            // check is needed because calling an empty `std::function` throws.
            if (screen_->actions_.undo) screen_->actions_.undo(vm_.id);
        });
        row->addWidget(button_);
        outer->addLayout(row);
        outer->addWidget(divider(this));
    }

    // Sets every part each time, with empty text for missing titles, because a row is reused and
    // would otherwise keep values from its last record.
    void apply(const HistoryRowViewModel& vm) {
        vm_ = vm;
        icon_->setPermanent(vm.permanent);
        title_->setText(vm.title);
        detail_->setText(vm.detail);
        titles_->setVisible(vm.titles.has_value());
        titles_->setText(vm.titles.value_or(QString()));
        // The label and the button both exist and get the same text; `isButton` decides which one
        // is visible, so exactly one of them shows.
        text_->setVisible(!vm.isButton());
        text_->setText(vm.trailingText);
        button_->setVisible(vm.isButton());
        button_->setText(vm.trailingText);
    }

    HistoryRowViewModel vm_;
    QPushButton* button_;
    QLabel* detail_;

private:
    HistoryView* screen_;
    HistoryIcon* icon_;
    QLabel* title_;
    FittedText* titles_;
    QLabel* text_;
};

HistoryView::HistoryView(Actions actions, QWidget* parent) : QScrollArea(parent), actions_(std::move(actions)) {
    QVBoxLayout* page = scrollingPage(this, 12);
    // A scroll area has no widget until one is set, so this has to follow `scrollingPage`.
    QWidget* content = widget();
    header_ = new SectionHeader(QStringLiteral("History"), false, QString(), content);
    header_->onAssistantPicked = [this](AssistantFilter filter) {
        if (actions_.pickAssistant) actions_.pickAssistant(filter);
    };
    page->addWidget(header_);
    // The rows get a layout of their own, so adding or removing them leaves the header above and
    // the note below in place.
    auto* list = new QVBoxLayout;
    list->setSpacing(0);
    rows_ = std::make_unique<KeyedRows<Row>>(list, 0);
    page->addLayout(list);
    note_ = new SecondaryLabel(QString(), Typography::caption(), content);
    note_->setWordWrap(true);
    page->addWidget(note_);
    // Takes up the leftover height, so a short history stays at the top.
    page->addStretch();
}

// Defined here because `Row` is only declared in the header, and destroying `rows_` may need the
// complete type.
HistoryView::~HistoryView() = default;

void HistoryView::applyHeader(const StorageHeaderParts& parts) { header_->setStorageParts(parts); }

void HistoryView::apply(const HistoryViewModel& vm) {
    header_->setSubtitle(vm.subtitle);
    // The three functions give a record's key, make a bare row and fill a row. A new `Row` has no
    // texts until the last one has run.
    rows_->show(
        vm.rows, [](const HistoryRowViewModel& row) { return row.id; }, [this] { return new Row(this, widget()); },
        [](Row& view, const HistoryRowViewModel& row) { view.apply(row); });
    note_->setVisible(vm.note.has_value());
    note_->setText(vm.note.value_or(QString()));
}

QString HistoryView::trailing(const QString& id) const {
    Row* row = rows_->find(id);
    return row ? row->vm_.trailingText : QString();
}

QPushButton* HistoryView::trailingButton(const QString& id) const {
    Row* row = rows_->find(id);
    // The button object exists in every row, so `isButton` is checked to return none where only
    // text shows; an unknown id also gives none.
    return row && row->vm_.isButton() ? row->button_ : nullptr;
}

QString HistoryView::detail(const QString& id) const {
    Row* row = rows_->find(id);
    // Reads the label and not the stored view model, so it returns the text actually set on
    // screen.
    return row ? row->detail_->text() : QString();
}
