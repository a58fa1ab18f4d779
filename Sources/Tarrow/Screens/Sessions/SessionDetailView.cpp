#include "Screens/Sessions/SessionDetailView.h"

#include "Screens/Sessions/TimelineView.h"

#include "Kit/Typography.h"
#include "Kit/Widgets/DetailCards.h"
#include "Kit/Widgets/Pills.h"
#include "Kit/Widgets/Texts.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

namespace {

void clear(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

} // namespace

SessionDetailView::SessionDetailView(Actions actions, QWidget* parent) : QWidget(parent), actions_(std::move(actions)) {
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(24, 24, 24, 24);
    page->setSpacing(16);

    // Header: title, pills and description; the buttons on the right.
    auto* header = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    title_ = new QLabel(this);
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(Typography::system(20, QFont::Bold));
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    titleRow->addWidget(title_, 1);
    pills_ = new QHBoxLayout;
    pills_->setSpacing(10);
    titleRow->addLayout(pills_);
    titleRow->addStretch();
    texts->addLayout(titleRow);
    subtitle_ = new MiddleElidedLabel(Typography::body(), this);
    texts->addWidget(subtitle_);
    header->addLayout(texts, 1);
    open_ = new QPushButton(this);
    stop_ = new QPushButton(QStringLiteral("Stop Session…"), this);
    connect(open_, &QPushButton::clicked, this, [this] { actions_.open(); });
    connect(stop_, &QPushButton::clicked, this, [this] { actions_.stop(); });
    header->addWidget(open_, 0, Qt::AlignTop);
    header->addWidget(stop_, 0, Qt::AlignTop);
    page->addLayout(header);

    figuresRow_ = new QWidget(this);
    figures_ = new QHBoxLayout(figuresRow_);
    figures_->setContentsMargins(0, 0, 0, 0);
    figures_->setSpacing(10);
    figuresRow_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    page->addWidget(figuresRow_);

    // The timeline on the left, the cards in a column of their own on the right.
    auto* body = new QHBoxLayout;
    body->setSpacing(18);
    auto* left = new QVBoxLayout;
    left->setSpacing(0);
    auto* timelineHeader = new QHBoxLayout;
    auto* heading = new QLabel(QStringLiteral("Timeline"), this);
    heading->setFont(Typography::headline());
    timelineHeader->addWidget(heading);
    timelineHeader->addSpacing(12);
    timelineHeader->addStretch();
    if (actions_.chooseFilter) {
        timelineHeader->addWidget(new QLabel(QStringLiteral("Show"), this));
        timelineHeader->addSpacing(6);
        filter_ = new QComboBox(this);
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
    timeline_ = new TimelineList(this);
    left->addWidget(timeline_, 1);
    note_ = new SecondaryLabel(QString(), Typography::caption(), this);
    note_->setWordWrap(true);
    note_->setContentsMargins(0, 8, 0, 0);
    note_->hide();
    left->addWidget(note_);
    body->addLayout(left, 1);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    auto* column = new QWidget(scroll);
    column->setFixedWidth(270);
    auto* outer = new QVBoxLayout(column);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(12);
    panels_ = new QVBoxLayout;
    panels_->setSpacing(12);
    outer->addLayout(panels_);
    outer->addStretch();
    scroll->setWidget(column);
    scroll->setFixedWidth(270 + scroll->verticalScrollBar()->sizeHint().width());
    body->addWidget(scroll);
    page->addLayout(body, 1);
}

void SessionDetailView::setHeader(const DetailHeader& header) {
    title_->setText(header.title);
    title_->setToolTip(header.title);
    title_->setMaximumWidth(QFontMetrics(title_->font()).horizontalAdvance(header.title) + 4);
    clear(pills_);
    for (const PillStyle& pill : header.pills) pills_->addWidget(new Pill(pill, this));
    if (header.badge) pills_->addWidget(new AssistantBadge(*header.badge, this));
    subtitle_->setFullText(header.subtitle);
    open_->setVisible(header.openText.has_value());
    open_->setText(header.openText.value_or(QString()));
    open_->setEnabled(header.openEnabled);
    stop_->setVisible(header.canStop);
}

void SessionDetailView::setFigures(const std::vector<MiniStatModel>& figures) {
    clear(figures_);
    for (const MiniStatModel& figure : figures)
        figures_->addWidget(new MiniStat(figure.label, figure.value, figure.color, figuresRow_));
    figuresRow_->setVisible(!figures.empty());
}

void SessionDetailView::setFilter(TimelineFilter filter) {
    if (filter_) filter_->setCurrentIndex(filter_->findData(TimelineFilters::rawValue(filter)));
}

void SessionDetailView::setTimeline(const std::vector<ToolEvent>& events, const std::vector<TrackedResource>& resources,
                                    const Timeline::Clock& clock) {
    timeline_->setEvents(events, resources, clock);
}

void SessionDetailView::setTimelineNote(const std::optional<QString>& note) {
    note_->setText(note.value_or(QString()));
    note_->setVisible(note.has_value());
}

void SessionDetailView::setPanels(const std::vector<QWidget*>& panels) {
    clear(panels_);
    for (QWidget* panel : panels) panels_->addWidget(panel);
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

void EmptyDetailView::setText(const EmptyDetailModel& model) {
    title_->setText(model.title);
    description_->setText(model.description);
}
