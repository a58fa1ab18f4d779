/*
 * Lays out the storage summary once and afterwards only refills it. The constructor builds the
 * page from top to bottom: header, a slot for a warning, three cards, the level bar, the lines by
 * kind of item, two notes and the buttons. `apply` keeps a copy of the view model and pushes its
 * texts, sizes and enabled states into those widgets, reusing line widgets by row id. Clicks go
 * out through the callbacks in `actions_`, and the clean-up button reads its ids from the kept
 * copy.
 */
#include "Screens/Storage/Overview/OverviewView.h"

#include "Kit/Typography.h"
#include "Kit/Widgets/Bars.h"
#include "Kit/Widgets/Cards.h"
#include "Kit/Widgets/LevelViews.h"
#include "Kit/Widgets/ProminentButton.h"
#include "Kit/Widgets/ScrollingPage.h"
#include "Kit/Widgets/SectionHeader.h"
#include "Kit/Widgets/Texts.h"
#include "Kit/Widgets/Divider.h"
#include "Screens/Storage/Common/ItemPill.h"
#include "Screens/Storage/Common/SizeAndLevel.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

// The title box and the size and level columns get set widths and the gauge takes what is left, so
// the gauges line up from one line to the next.
constexpr int titleWidth = 320;
constexpr int sizeWidth = 80;
constexpr int pillWidth = 100;

QPushButton* largeButton(const QString& title, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setFont(Typography::system(14));
    button->setMinimumHeight(32);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

// One line of "What’s taking up space": title and explanation, gauge, size and level.
class OverviewView::Line : public QWidget {
public:
    // Builds the line empty; `apply` supplies its texts, gauge and level, so one widget can serve
    // changing data for the same row.
    explicit Line(QWidget* parent) : QWidget(parent) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 8, 0, 8);
        row->setSpacing(14);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        title_ = new FittedText(QString(), Typography::system(13, QFont::DemiBold), std::nullopt, 1.0, this);
        texts->addWidget(title_);
        subtitle_ = new FittedText(QString(), Typography::caption(), Theme::Token::secondary, 1.0, this);
        texts->addWidget(subtitle_);
        auto* textBox = new QWidget(this);
        textBox->setFixedWidth(titleWidth);
        textBox->setLayout(texts);
        // Now that it is the layout of a widget, `texts` would take the style's default margins,
        // which would indent the title against the page's edge.
        texts->setContentsMargins(0, 0, 0, 0);
        row->addWidget(textBox);
        gauge_ = new LevelGauge({}, 1, this);
        row->addWidget(gauge_, 1);
        const SizeAndLevel ending = addSizeAndLevel(row, this, sizeWidth, pillWidth);
        size_ = ending.size;
        pill_ = ending.pill;
        help_ = std::make_unique<PillPopover>(pill_, 380, fillLevelHelp); // the pill explains its level
        column->addLayout(row);
        column->addWidget(divider(this));
    }

    // `largest` is the same for all the lines of one refresh, so the gauges can be compared: with
    // a largest of 400 bytes, a line of 100 is drawn on a scale of 400, not on its own. Titles and
    // subtitles are repeated as tooltips because the fixed box may be too narrow for them.
    void apply(const OverviewViewModel::Line& line, int64_t largest) {
        title_->setText(line.row.title);
        title_->setToolTip(line.row.title);
        subtitle_->setText(line.row.subtitle);
        subtitle_->setToolTip(line.row.subtitle);
        gauge_->setParts(levelGaugeParts({{line.row.level, line.row.bytes}}), largest);
        size_->setText(line.size);
        pill_->setLevel(line.row.level);
        pill_->setToolTip(ItemPillViewModel::levelTooltip(line.row.level));
    }

    QString title() const { return title_->text(); }

private:
    FittedText* title_;
    FittedText* subtitle_;
    LevelGauge* gauge_;
    QLabel* size_;
    LevelPill* pill_;
    std::unique_ptr<PillPopover> help_;
};

// Takes over the callbacks; any of them may be empty, which is why the handlers test theirs before
// calling. The widgets start with blank texts and need a first `apply`.
OverviewView::OverviewView(Actions actions, QWidget* parent) : QScrollArea(parent), actions_(std::move(actions)) {
    QVBoxLayout* page = scrollingPage(this, 20);
    QWidget* content = widget();

    header_ = new SectionHeader(QStringLiteral("Overview"), false, QString(), content);
    header_->onAssistantPicked = [this](AssistantFilter filter) {
        if (actions_.pickAssistant) actions_.pickAssistant(filter);
    };
    page->addWidget(header_);
    // An empty layout holds the banner's place between header and cards, so `apply` can add or
    // drop a banner without working out a position in the page.
    warningSlot_ = new QVBoxLayout;
    warningSlot_->setContentsMargins(0, 0, 0, 0);
    page->addLayout(warningSlot_);

    auto* cards = new QHBoxLayout;
    cards->setSpacing(14);
    // Created ahead of the cards and without a parent because it is handed to the second card,
    // which shows it.
    goThrough_ = new QPushButton(QStringLiteral("Go through them…"));
    goThrough_->setFont(Typography::callout());
    goThrough_->setCursor(Qt::PointingHandCursor);
    connect(goThrough_, &QPushButton::clicked, this, [this] {
        if (actions_.goThrough) actions_.goThrough();
    });
    // The positions matter: `apply` fills 0, 1 and 2 with the safe, review and kept figures, and
    // `card` hands them out by the same index.
    cards_[0] =
        new InfoCard(QStringLiteral("Safe to remove"), QString(), QString(), Theme::Token::accent, nullptr, content);
    cards_[1] =
        new InfoCard(QStringLiteral("Check first"), QString(), QString(), Theme::Token::review, goThrough_, content);
    cards_[2] = new InfoCard(QStringLiteral("Kept"), QString(), QString(), std::nullopt, nullptr, content);
    for (InfoCard* card : cards_) cards->addWidget(card, 1);
    page->addLayout(cards);

    levels_ = new StackedBar({}, content);
    page->addWidget(levels_);

    auto* space = new QVBoxLayout;
    space->setSpacing(4);
    auto* heading = new QHBoxLayout;
    auto* headingLabel = new QLabel(QStringLiteral("What’s taking up space"), content);
    headingLabel->setTextFormat(Qt::PlainText);
    headingLabel->setFont(Typography::headline());
    heading->addWidget(headingLabel, 0, Qt::AlignBaseline);
    heading->addStretch();
    heading->addWidget(new LevelKey(content), 0, Qt::AlignBaseline);
    space->addLayout(heading);
    // The layout's count is 1 here, the heading alone, so the lines are placed from position 1 on,
    // below it.
    lines_ = std::make_unique<KeyedRows<Line>>(space, space->count());
    page->addLayout(space);
    nothing_ = new SecondaryLabel(QString(), Typography::body(), content);
    nothing_->setWordWrap(true);
    nothing_->setContentsMargins(0, 6, 0, 6);
    page->addWidget(nothing_);

    partial_ = new SecondaryLabel(QString(), Typography::caption(), content);
    partial_->setWordWrap(true);
    page->addWidget(partial_);

    auto* buttons = new QHBoxLayout;
    cleanUp_ = new ProminentButton(QString(), content);
    cleanUp_->setFont(Typography::system(14));
    cleanUp_->setMinimumHeight(32);
    // The ids are looked up at the click, not when connecting, so the button sends those of the
    // latest `apply`. An empty set is never sent.
    connect(cleanUp_, &QPushButton::clicked, this, [this] {
        if (actions_.cleanUp && !vm_.safeIds.empty()) actions_.cleanUp(vm_.safeIds);
    });
    buttons->addWidget(cleanUp_);
    auto* projects = largeButton(QStringLiteral("Choose in Projects"), content);
    connect(projects, &QPushButton::clicked, this, [this] {
        if (actions_.chooseInProjects) actions_.chooseInProjects();
    });
    buttons->addWidget(projects);
    auto* storage = largeButton(QStringLiteral("Choose in Locations"), content);
    connect(storage, &QPushButton::clicked, this, [this] {
        if (actions_.chooseInStorage) actions_.chooseInStorage();
    });
    buttons->addWidget(storage);
    buttons->addStretch();
    page->addLayout(buttons);
    page->addStretch();
}

// Defined here, where `Line` is a complete type, because destroying `lines_` needs its definition.
OverviewView::~OverviewView() = default;

void OverviewView::applyHeader(const StorageHeaderParts& parts) { header_->setStorageParts(parts); }

// Copies the model first, since the clean-up handler and `lineTitles` read `vm_` later, when the
// caller's object may be gone.
void OverviewView::apply(const OverviewViewModel& vm) {
    vm_ = vm;
    header_->setSubtitle(vm.subtitle);
    // The banner is rebuilt only when the warning differs from the one shown, so a refresh with
    // the same warning leaves the widget alone. Deleting it also takes it out of the slot's
    // layout. The pointer is cleared at once: if no new warning follows, the next change deletes
    // null, which does nothing.
    if (vm.warning != shownWarning_) {
        delete warning_;
        warning_ = nullptr;
        if (vm.warning) {
            warning_ = new Banner(vm.warning->tint, vm.warning->title, vm.warning->detail, false, nullptr, widget());
            warningSlot_->addWidget(warning_);
        }
        shownWarning_ = vm.warning;
    }
    // Same order as `cards_` was filled in the constructor.
    const OverviewViewModel::Card* cards[] = {&vm.safe, &vm.review, &vm.kept};
    for (int i = 0; i < 3; ++i) cards_[i]->setTexts(cards[i]->value, cards[i]->note);
    goThrough_->setEnabled(vm.goThroughEnabled);
    levels_->setParts({vm.levels.begin(), vm.levels.end()});
    const int64_t largest = vm.largest;
    // Rows are matched by id, so a kind of item that is still present keeps its widget even when
    // its size or place changes. `largest` is captured by value for the updates.
    lines_->show(
        vm.lines, [](const OverviewViewModel::Line& line) { return line.row.id; },
        [this] { return new Line(widget()); },
        [largest](Line& view, const OverviewViewModel::Line& line) { view.apply(line, largest); });
    nothing_->setVisible(vm.emptyNote.has_value());
    nothing_->setText(vm.emptyNote.value_or(QString()));
    partial_->setVisible(vm.partialNote.has_value());
    partial_->setText(vm.partialNote.value_or(QString()));
    cleanUp_->setText(vm.cleanUpTitle);
    cleanUp_->setEnabled(!vm.safeIds.empty());
}

InfoCard* OverviewView::card(int index) const { return cards_[index]; }

// Reads the titles back from the widgets, in the model's order, and skips a line that has no
// widget.
QStringList OverviewView::lineTitles() const {
    QStringList titles;
    for (const OverviewViewModel::Line& line : vm_.lines)
        if (Line* view = lines_->find(line.row.id)) titles << view->title();
    return titles;
}
