#include "Screens/Sessions/SessionDetailView.h"

#include "Screens/Sessions/TimelineView.h"

#include "Kit/Typography.h"
#include "Kit/Widgets/DetailCards.h"
#include "Kit/Widgets/Pills.h"
#include "Kit/Widgets/Texts.h"
#include "Kit/Widgets/ScrollingPage.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace {

constexpr int pageMargin = 24;
constexpr int columnGap = 18;
constexpr int cardWidth = 270;
constexpr int cardGap = 12;
// The narrowest timeline whose rows still show a call's time, tool, summary and result side by
// side; a page that cannot give it that beside the cards puts the cards under it.
constexpr int timelineComfortWidth = 360;
// The timeline's height when the cards lie under it: most of a small window's page, so the
// cards are a scroll away.
constexpr int stackedTimelineHeight = 320;

void clear(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

// Takes every item out of `layout` and its nested layouts, leaving the widgets alive.
void release(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QLayout* inner = item->layout()) release(inner);
        delete item;
    }
}

// A vertical scroll area whose page is never cut at the side: it is at least as wide as the
// page's own minimum.
class PageScrollArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    QSize minimumSizeHint() const override {
        QSize hint = QScrollArea::minimumSizeHint();
        if (widget())
            hint.setWidth(std::max(hint.width(), widget()->minimumSizeHint().width() +
                                                     verticalScrollBar()->sizeHint().width() + 2 * frameWidth()));
        return hint;
    }
};

} // namespace

// The detail's cards, in order, dealt out left to right over one or more columns. Each keeps its
// natural height: whoever holds the cards scrolls when they do not fit.
class CardColumns : public QWidget {
public:
    explicit CardColumns(QWidget* parent = nullptr) : QWidget(parent), row_(new QHBoxLayout(this)) {
        row_->setContentsMargins(0, 0, 0, 0);
        row_->setSpacing(cardGap);
        // Never squeezed below the height the cards ask for.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
        place();
    }

    void setPanels(const std::vector<QWidget*>& panels) {
        release(row_);
        for (QWidget* panel : panels_) delete panel;
        panels_ = panels;
        for (QWidget* panel : panels_) panel->setParent(this);
        place();
    }

    // The least width a column needs for every card to keep its own.
    int widestCard() const {
        int widest = 0;
        for (const QWidget* panel : panels_) widest = std::max(widest, panel->minimumSizeHint().width());
        return widest;
    }
    int cardCount() const { return int(panels_.size()); }

    void setColumnCount(int count) {
        if (count == count_) return;
        count_ = count;
        release(row_);
        place();
    }

private:
    void place() {
        std::vector<QVBoxLayout*> columns;
        for (int i = 0; i < count_; ++i) {
            auto* column = new QVBoxLayout;
            column->setSpacing(cardGap);
            row_->addLayout(column, 1);
            columns.push_back(column);
        }
        for (size_t i = 0; i < panels_.size(); ++i) {
            columns[i % columns.size()]->addWidget(panels_[i]);
            panels_[i]->show();
        }
        for (QVBoxLayout* column : columns) column->addStretch();
        updateGeometry();
    }

    QHBoxLayout* row_;
    std::vector<QWidget*> panels_;
    int count_ = 1;
};

SessionDetailView::SessionDetailView(Actions actions, QWidget* parent) : QWidget(parent), actions_(std::move(actions)) {
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    page_ = new PageScrollArea(this);
    page_->setFrameShape(QFrame::NoFrame);
    page_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    page_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    page_->setWidgetResizable(true);
    scrollsByKeyboard(page_);
    frame->addWidget(page_);
    auto* content = new QWidget(page_);
    auto* page = new QVBoxLayout(content);
    page->setContentsMargins(pageMargin, pageMargin, pageMargin, pageMargin);
    page->setSpacing(16);

    // Header: title, pills and description; the buttons on the right.
    auto* header = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    // A long title is cut with "…" where the pills begin.
    title_ = new FittedText(QString(), Typography::system(20, QFont::Bold), std::nullopt, 1.0, content);
    title_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    titleRow->addWidget(title_);
    pills_ = new QHBoxLayout;
    pills_->setSpacing(10);
    titleRow->addLayout(pills_);
    titleRow->addStretch();
    texts->addLayout(titleRow);
    subtitle_ = new MiddleElidedLabel(Typography::body(), content);
    texts->addWidget(subtitle_);
    header->addLayout(texts, 1);
    open_ = new QPushButton(content);
    stop_ = new QPushButton(content);
    connect(open_, &QPushButton::clicked, this, [this] { actions_.open(); });
    connect(stop_, &QPushButton::clicked, this, [this] { actions_.stop(); });
    header->addWidget(open_, 0, Qt::AlignTop);
    header->addWidget(stop_, 0, Qt::AlignTop);
    page->addLayout(header);

    figuresRow_ = new QWidget(content);
    figures_ = new QGridLayout(figuresRow_);
    figures_->setContentsMargins(0, 0, 0, 0);
    figures_->setSpacing(10);
    figuresRow_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    page->addWidget(figuresRow_);

    // The timeline on the left, the cards in a column of their own on the right.
    body_ = new QBoxLayout(QBoxLayout::LeftToRight);
    body_->setSpacing(columnGap);
    timelineColumn_ = new QWidget(content);
    auto* left = new QVBoxLayout(timelineColumn_);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(0);
    auto* timelineHeader = new QHBoxLayout;
    auto* heading = new QLabel(QStringLiteral("Timeline"), timelineColumn_);
    heading->setFont(Typography::headline());
    timelineHeader->addWidget(heading);
    timelineHeader->addSpacing(12);
    timelineHeader->addStretch();
    if (actions_.chooseFilter) {
        timelineHeader->addWidget(new QLabel(QStringLiteral("Show"), timelineColumn_));
        timelineHeader->addSpacing(6);
        filter_ = new QComboBox(timelineColumn_);
        for (TimelineFilter filter : TimelineFilters::cases)
            filter_->addItem(TimelineFilters::title(filter), TimelineFilters::rawValue(filter));
        connect(filter_, &QComboBox::activated, this, [this](int index) {
            if (auto chosen = TimelineFilters::fromRawValue(filter_->itemData(index).toString().toStdString()))
                actions_.chooseFilter(*chosen);
        });
        timelineHeader->addWidget(filter_);
    }
    left->addLayout(timelineHeader);
    left->addSpacing(8);
    timeline_ = new TimelineList(timelineColumn_);
    left->addWidget(timeline_, 1);
    note_ = new SecondaryLabel(QString(), Typography::caption(), timelineColumn_);
    note_->setWordWrap(true);
    note_->setContentsMargins(0, 8, 0, 0);
    note_->hide();
    left->addWidget(note_);
    body_->addWidget(timelineColumn_, 1);
    // Beside the cards the timeline only ever has the width left over, which is enough, or the
    // cards move under it: its own minimum does not hold the page wide.
    timelineColumn_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    cardScroll_ = new QScrollArea(content);
    cardScroll_->setFrameShape(QFrame::NoFrame);
    cardScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    cardScroll_->setWidgetResizable(true);
    scrollsByKeyboard(cardScroll_);
    cardScroll_->setFixedWidth(cardWidth + cardScroll_->verticalScrollBar()->sizeHint().width());
    cards_ = new CardColumns;
    cards_->setFixedWidth(cardWidth);
    cardScroll_->setWidget(cards_);
    // The cards lie on the page itself, whatever its background.
    cards_->setAutoFillBackground(false);
    body_->addWidget(cardScroll_);
    page->addLayout(body_, 1);
    page_->setWidget(content);
    content->setAutoFillBackground(false);
}

void SessionDetailView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange();
}

void SessionDetailView::arrange() {
    const int scrollBar = page_->verticalScrollBar()->sizeHint().width();
    const bool stacked =
        width() < 2 * pageMargin + timelineComfortWidth + columnGap + cardScroll_->minimumWidth() + scrollBar;
    if (stacked != stacked_) {
        stacked_ = stacked;
        if (stacked) {
            // The cards leave their own scroll area and go under the timeline, where the page scrolls.
            cardScroll_->takeWidget();
            cards_->setParent(timelineColumn_->parentWidget());
            cards_->setMinimumWidth(0);
            cards_->setMaximumWidth(QWIDGETSIZE_MAX);
            body_->insertWidget(1, cards_);
            cards_->show();
            cardScroll_->hide();
            body_->setDirection(QBoxLayout::TopToBottom);
            timelineColumn_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
            timelineColumn_->setMinimumHeight(stackedTimelineHeight);
            page_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        } else {
            body_->removeWidget(cards_);
            cards_->setFixedWidth(cardWidth);
            cardScroll_->setWidget(cards_);
            cards_->setAutoFillBackground(false);
            cardScroll_->show();
            body_->setDirection(QBoxLayout::LeftToRight);
            timelineColumn_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            timelineColumn_->setMinimumHeight(0);
            // Beside the timeline the cards scroll in their column; the page itself stays put.
            page_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        }
        placeFigures();
    }
    if (figuresPerRow() != figuresPerRow_) placeFigures();
    // Under the timeline, two columns of cards when each card keeps its width in one.
    const int room = width() - 2 * pageMargin - scrollBar;
    const bool twoColumns = stacked_ && cards_->cardCount() > 1 && room >= 2 * cards_->widestCard() + cardGap;
    cards_->setColumnCount(twoColumns ? 2 : 1);
    pageChanged();
}

int SessionDetailView::figuresPerRow() const {
    // Six tiles in one row; in two rows of three when the page is narrow, or when a figure
    // ("347k · 155k") would be cut in a sixth of the row.
    const int count = std::max<int>(1, int(figureTiles_.size()));
    if (stacked_) return std::min(count, 3);
    const int room = width() - 2 * pageMargin - page_->verticalScrollBar()->sizeHint().width();
    const int tile = (room - (count - 1) * figures_->horizontalSpacing()) / count;
    for (const MiniStat* figure : figureTiles_)
        if (figure->wholeWidth() > tile) return std::min(count, 3);
    return count;
}

void SessionDetailView::placeFigures() {
    release(figures_);
    const int perRow = figuresPerRow();
    figuresPerRow_ = perRow;
    for (int i = 0; i < int(figureTiles_.size()); ++i) figures_->addWidget(figureTiles_[i], i / perRow, i % perRow);
    for (int column = 0; column < figures_->columnCount(); ++column)
        figures_->setColumnStretch(column, column < perRow ? 1 : 0);
    figuresRow_->updateGeometry();
    pageChanged();
}

void SessionDetailView::pageChanged() {
    page_->updateGeometry();
    // The scroll area fits its page to the page's new size only when asked.
    QCoreApplication::postEvent(page_, new QEvent(QEvent::LayoutRequest));
}

void SessionDetailView::setHeader(const DetailHeader& header) {
    title_->setText(header.title);
    title_->setToolTip(header.title);
    clear(pills_);
    for (const PillStyle& pill : header.pills) pills_->addWidget(new Pill(pill, title_->parentWidget()));
    if (header.badge) pills_->addWidget(new AssistantBadge(*header.badge, title_->parentWidget()));
    subtitle_->setFullText(header.subtitle);
    open_->setVisible(header.openText.has_value());
    open_->setText(header.openText.value_or(QString()));
    open_->setEnabled(header.openEnabled);
    stop_->setVisible(header.stopText.has_value());
    stop_->setText(header.stopText.value_or(QString()));
    pageChanged();
}

void SessionDetailView::setFigures(const std::vector<MiniStatViewModel>& figures) {
    release(figures_);
    for (MiniStat* tile : figureTiles_) delete tile;
    figureTiles_.clear();
    for (const MiniStatViewModel& figure : figures)
        figureTiles_.push_back(new MiniStat(figure.label, figure.value, figure.color, figuresRow_));
    figuresRow_->setVisible(!figures.empty());
    placeFigures();
}

void SessionDetailView::setFilter(TimelineFilter filter) {
    if (filter_) filter_->setCurrentIndex(filter_->findData(TimelineFilters::rawValue(filter)));
}

void SessionDetailView::setTimeline(const std::vector<TimelineRow>& rows) { timeline_->setRows(rows); }

void SessionDetailView::setTimelineNote(const std::optional<QString>& note) {
    note_->setText(note.value_or(QString()));
    note_->setVisible(note.has_value());
}

void SessionDetailView::setPanels(const std::vector<QWidget*>& panels) {
    cards_->setPanels(panels);
    arrange();
}

EmptyDetailView::EmptyDetailView(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->addStretch();
    title_ = new QLabel(this);
    title_->setFont(Typography::system(17, QFont::DemiBold));
    title_->setAlignment(Qt::AlignCenter);
    column->addWidget(title_);
    description_ = new SecondaryLabel(QString(), Typography::body(), this);
    description_->setAlignment(Qt::AlignCenter);
    column->addWidget(description_);
    column->addStretch();
}

void EmptyDetailView::setText(const EmptyDetailViewModel& model) {
    title_->setText(model.title);
    description_->setText(model.description);
}
