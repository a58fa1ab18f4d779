/*
 * Lays out the activity page once and then fills it from view models. apply() stores the view
 * model first and updates each part from it; the banner, the count tiles and the empty note are
 * made and removed as needed, while the rest stands from the constructor on. Clicks go out through
 * the callbacks in actions_, each tested before use, so an unset one does nothing. Expanding a
 * session or showing all lines changes state here and calls onStateChanged; the page follows only
 * when the owner answers with a new apply().
 */
#include "Screens/Activity/ActivityView.h"

#include "Screens/Activity/LiveTileView.h"
#include "Screens/Activity/SessionTableView.h"

#include "Kit/IdListModel.h"
#include "Kit/Typography.h"
#include "Kit/Widgets/Bars.h"
#include "Kit/Widgets/Cards.h"
#include "Kit/Widgets/EmptyState.h"
#include "Kit/Widgets/Painting.h"
#include "Kit/Widgets/ScrollingPage.h"
#include "Kit/Widgets/SectionHeader.h"
#include "Kit/Widgets/TabOrder.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

// A count of sessions or of what they started, as one button that jumps to where they are
// listed.
class CountTileView : public QAbstractButton {
public:
    explicit CountTileView(QWidget* parent) : QAbstractButton(parent) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
    }

    void setTile(const CountTile& tile) {
        // Every refresh sets every tile again, so an equal one stops here without a repaint.
        if (tile == tile_) return;
        tile_ = tile;
        // The texts are painted by hand, so assistive tools get them from this name: label
        // "Sessions", value "3" and note "2 busy" give "Sessions: 3, 2 busy".
        setAccessibleName(tile.label + QStringLiteral(": ") + tile.value + QStringLiteral(", ") + tile.note);
        update();
    }

    QSize sizeHint() const override {
        const int texts = QFontMetrics(Typography::system(13, QFont::DemiBold)).height() + 1 +
                          QFontMetrics(Typography::caption()).height();
        // The 20 is the 10 pixel margin above and below that paintEvent() leaves, and the 1 in the
        // text height is its gap between label and note. Change them together, or the note is cut
        // off. The width is only nominal, as the tile expands to its share of the row.
        return {10, 20 + std::max(texts, QFontMetrics(valueFont()).height())};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Appearance appearance = Painting::appearanceOf(this);
        QColor background = Painting::figureCardBackground(this);
        if (isDown()) background = background.darker(108);
        painter.fillPath(Painting::rounded(rect(), 12), background);

        const QRect inner = rect().adjusted(14, 10, -14, -10);
        const QFont label = Typography::system(13, QFont::DemiBold);
        const QFontMetrics labelMetrics(label), valueMetrics(valueFont());
        // Value and label share their first baseline.
        const int baseline = inner.top() + std::max(valueMetrics.ascent(), labelMetrics.ascent());
        painter.setFont(valueFont());
        painter.setPen(tile_.color ? tile_.color->resolve(appearance) : palette().color(QPalette::WindowText));
        painter.drawText(inner.left(), baseline, tile_.value);
        const int textLeft = inner.left() + valueMetrics.horizontalAdvance(tile_.value) + 10;
        // Keeps 16 pixels free at the right for the chevron. In a tile 200 wide, inner.right() is
        // 185; with a value 30 wide the texts start at 54 and get 115 pixels. A very wide value
        // would make this negative, hence the floor of 0.
        const int textWidth = std::max(0, inner.right() - 16 - textLeft);
        painter.setFont(label);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(textLeft, baseline, labelMetrics.elidedText(tile_.label, Qt::ElideRight, textWidth));
        const QFont caption = Typography::caption();
        painter.setFont(caption);
        painter.setPen(Theme::color(Theme::Token::secondary, appearance));
        // The note's baseline lies below the label's by the label's descent, the gap of 1 and the
        // note's own ascent: with 31, 3 and 10 it is 31 + 3 + 1 + 10 = 45.
        painter.drawText(textLeft, baseline + labelMetrics.descent() + 1 + QFontMetrics(caption).ascent(),
                         QFontMetrics(caption).elidedText(tile_.note, Qt::ElideRight, textWidth));
        // The chevron that says the tile leads somewhere.
        QPainterPath chevron;
        const QPointF at(inner.right() - 4, rect().center().y());
        chevron.moveTo(at + QPointF(-2, -4));
        chevron.lineTo(at + QPointF(2, 0));
        chevron.lineTo(at + QPointF(-2, 4));
        QPen pen(Theme::Paint(Theme::Token::secondary, 0.6).resolve(appearance), 1.5);
        pen.setCapStyle(Qt::RoundCap);
        painter.strokePath(chevron, pen);
        // Nothing else draws the keyboard focus, since this paintEvent() does all the painting.
        if (hasFocus()) Painting::focusRing(painter, rect(), 12, this);
    }

private:
    static QFont valueFont() { return Typography::system(22, QFont::Bold); }

    CountTile tile_;
};

namespace {

// Makes a widget with a margin-free horizontal layout and hands the layout back through the
// reference. Widgets added to that layout become children of the row, so deleting the row deletes
// them too.
QWidget* row(QWidget* parent, QBoxLayout*& layout, int spacing) {
    auto* widget = new QWidget(parent);
    layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return widget;
}

} // namespace

ActivityView::ActivityView(Actions actions, QWidget* parent, const OneShotTimers& timers)
    : QScrollArea(parent), actions_(std::move(actions)) {
    QVBoxLayout* column = scrollingPage(this, 18);
    QWidget* page = widget();

    header_ = new SectionHeader(QStringLiteral("Activity"), false, QString(), page);
    column->addWidget(header_);
    // An empty layout that holds the banner's place above the tiles, so a banner made later still
    // lands there.
    bannerSlot_ = new QVBoxLayout;
    bannerSlot_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(bannerSlot_);
    tileRows_ = new QVBoxLayout;
    tileRows_->setSpacing(10);
    column->addLayout(tileRows_);

    QBoxLayout* shareRow = nullptr;
    column->addWidget(row(page, shareRow, 6));
    shareRow->addWidget(new SubHeader(QStringLiteral("Claude’s share"), std::nullopt, page));
    range_ = new ChartRangePicker(page);
    shareRow->addWidget(range_);
    // The index is cast straight to ChartRange here, and apply() casts the other way, so the
    // picker's order has to match the enum's values.
    connect(range_, &ChartRangePicker::rangeChosen, this, [this](int index) {
        if (actions_.chooseRange) actions_.chooseRange(static_cast<ChartRange>(index));
    });

    live_ = new LiveTileRow(5, page, timers);
    live_->setCoreLoads(actions_.coreLoads);
    column->addWidget(live_);

    auto* memory = new QVBoxLayout;
    memory->setSpacing(8);
    memoryBar_ = new StackedBar({}, page);
    memory->addWidget(memoryBar_);
    legend_ = new LegendRow(page);
    memory->addWidget(legend_);
    column->addLayout(memory);

    auto* table = new QVBoxLayout;
    table->setSpacing(0);
    auto* subHeader =
        new SubHeader(QStringLiteral("Sessions, and what they started"), QStringLiteral("Busiest first"), page);
    table->addWidget(subHeader);
    table->addSpacing(6);
    table->addWidget(new SessionTableHeader(page));
    // Lies between the column header and the table, so the empty note appears where the first
    // lines would be.
    emptySlot_ = new QVBoxLayout;
    table->addLayout(emptySlot_);
    table_ = new SessionTable(page, timers);
    table_->setCoreLoads(actions_.coreLoads);
    table->addWidget(table_);
    showAllButton_ = new QPushButton(page);
    showAllButton_->setFlat(true);
    showAllButton_->setCursor(Qt::PointingHandCursor);
    QPalette link = showAllButton_->palette();
    link.setColor(QPalette::ButtonText, link.color(QPalette::Link));
    showAllButton_->setPalette(link);
    table->addSpacing(10);
    table->addWidget(showAllButton_, 0, Qt::AlignLeft);
    table->addSpacing(10);
    column->addLayout(table);
    column->addStretch();

    connect(showAllButton_, &QPushButton::clicked, this, [this] { setShowAll(!showAll_); });
    SessionLineDelegate* delegate = table_->delegate();
    connect(delegate, &SessionLineDelegate::toggleRequested, this,
            [this](const QString& id) { toggle(id.toStdString()); });
    connect(delegate, &SessionLineDelegate::showRequested, this, [this](const QString& id) {
        if (actions_.showSession) actions_.showSession(id.toStdString());
    });
    // The signal carries only a line id, and the line is looked up in the view model now shown. If
    // it has gone, or is a line of another kind, get_if gives null and nothing is stopped. The
    // item is copied into the list before the callback runs, so a refresh during the call cannot
    // pull it away.
    connect(delegate, &SessionLineDelegate::stopResourceRequested, this, [this](const QString& lineId) {
        const TableLine* found = line(lineId);
        const auto* resource = found ? std::get_if<ResourceLine>(&found->content) : nullptr;
        if (resource && actions_.stop) actions_.stop({resource->item}, std::nullopt);
    });
    connect(delegate, &SessionLineDelegate::stopProcessRequested, this, [this](const QString& lineId) {
        const TableLine* found = line(lineId);
        const auto* process = found ? std::get_if<ProcessLine>(&found->content) : nullptr;
        if (process && actions_.stop) actions_.stop({process->stop}, std::nullopt);
    });
    connect(table_, &SessionTable::contextMenuForSession, this, &ActivityView::showMenu);
}

void ActivityView::toggle(const std::string& sessionId) {
    // erase() returns how many ids it removed: 1 means the session was expanded and is now closed,
    // 0 means it was closed and gets inserted.
    if (!expanded_.erase(sessionId)) expanded_.insert(sessionId);
    stateChanged();
}

void ActivityView::setShowAll(bool showAll) {
    showAll_ = showAll;
    stateChanged();
}

void ActivityView::stateChanged() {
    if (onStateChanged) onStateChanged();
}

// Finds a line of the current view model by id, or null. The pointer is into viewModel_, so it
// must not be kept past the next apply(), which replaces the lines.
const TableLine* ActivityView::line(const QString& lineId) const {
    const auto found = std::find_if(viewModel_.lines.begin(), viewModel_.lines.end(),
                                    [&](const TableLine& line) { return line.id == lineId; });
    return found == viewModel_.lines.end() ? nullptr : &*found;
}

void ActivityView::apply(const ActivityViewModel& vm) {
    // Stored before anything is shown, because the click handlers and line() read from this copy,
    // not from the argument.
    viewModel_ = vm;
    header_->setSubtitle(viewModel_.subtitle);
    showBanner(viewModel_.banner);
    showTiles(viewModel_.tileRows);
    range_->setRange(static_cast<int>(viewModel_.range));
    live_->setTiles(viewModel_.live);
    showMemory(viewModel_.memory);

    // An empty note with the same text stays as it is; one whose text changed is deleted here and
    // made anew below; one no longer wanted is only deleted. The text shown is remembered in a
    // property of the view, and the test for a missing note comes first so that it is not
    // dereferenced.
    if (emptyState_ && (!viewModel_.emptyNote || property("emptyText").toString() != *viewModel_.emptyNote)) {
        delete emptyState_;
        emptyState_ = nullptr;
    }
    if (viewModel_.emptyNote && !emptyState_) {
        emptyState_ = new EmptyState(widget());
        emptyState_->setTexts(QStringLiteral("waveform"), *viewModel_.emptyNote, QString());
        setProperty("emptyText", *viewModel_.emptyNote);
        emptySlot_->addWidget(emptyState_);
    }
    table_->setLines(viewModel_.lines);
    showAllButton_->setVisible(viewModel_.showAllButton.has_value());
    if (viewModel_.showAllButton) showAllButton_->setText(*viewModel_.showAllButton);
    // The banner and the count tiles are made as they come, after the table.
    chainInReadingOrder(widget());
}

void ActivityView::showBanner(const std::optional<ActivityBanner>& banner) {
    const QVariant shown = property("bannerText");
    const QString wanted = banner ? banner->title + QLatin1Char('\n') + banner->detail : QString();
    // Keeps the present banner while its texts are the same, so a refresh does not replace the
    // button under the pointer or the focus. Before the first call the property is unset and reads
    // as empty text, which matches having no banner.
    if (shown.toString() == wanted && (banner_ != nullptr) == banner.has_value()) return;
    delete banner_;
    banner_ = nullptr;
    setProperty("bannerText", wanted);
    if (!banner) return;
    auto* review = new QPushButton(QStringLiteral("Review…"));
    const ActivityTarget target = banner->review;
    connect(review, &QPushButton::clicked, this, [this, target] {
        if (actions_.go) actions_.go(target);
    });
    banner_ = new Banner(banner->color, banner->title, banner->detail, false, review, widget());
    bannerSlot_->addWidget(banner_);
}

void ActivityView::showTiles(const std::vector<std::vector<CountTile>>& rows) {
    size_t count = 0;
    for (const auto& tiles : rows) count += tiles.size();
    // The tiles are rebuilt only when their number changes; otherwise the same buttons get new
    // contents, so a press or the focus survives a refresh.
    if (count != tiles_.size()) {
        // takeAt() hands the item over without deleting it or its widget, so both are deleted
        // here. The row takes its tiles with it, which leaves the pointers in tiles_ dangling
        // until the clear() below.
        while (QLayoutItem* item = tileRows_->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        tiles_.clear();
        for (const auto& tiles : rows) {
            QBoxLayout* layout = nullptr;
            tileRows_->addWidget(row(widget(), layout, 10));
            for (size_t i = 0; i < tiles.size(); ++i) {
                auto* tile = new CountTileView(widget());
                // The button remembers its place in the flat count over all rows, not its action.
                // A click walks the current view model to that place, so a reused button follows
                // the newest action. With rows of 3 and 2 tiles, position 3 is the first tile of
                // the second row.
                const size_t position = tiles_.size();
                connect(tile, &QAbstractButton::clicked, this, [this, position] {
                    size_t k = 0;
                    for (const auto& tileRow : viewModel_.tileRows)
                        for (const CountTile& each : tileRow)
                            if (k++ == position && actions_.go) return actions_.go(each.action);
                });
                layout->addWidget(tile, 1);
                tiles_.push_back(tile);
            }
        }
    }
    // Counts across the rows in the same order in which the tiles were made; the rebuild above
    // makes sure there is a button for each.
    size_t k = 0;
    for (const auto& tiles : rows)
        for (const CountTile& tile : tiles) tiles_[k++]->setTile(tile);
}

void ActivityView::showMemory(const std::vector<MemoryPart>& parts) {
    std::vector<StackedBar::Part> bar;
    QStringList legends;
    for (const MemoryPart& part : parts) {
        bar.emplace_back(static_cast<double>(part.bytes), part.color);
        legends << part.legend;
    }
    memoryBar_->setParts(std::move(bar));
    memoryBar_->setVisible(!parts.empty());
    // The bar takes new sizes on every call, but the legend is set again only when its texts
    // differ from those last shown. With no parts the bar hides, and an earlier legend is emptied.
    if (property("legends").toStringList() == legends) return;
    setProperty("legends", legends);
    std::vector<std::pair<Theme::Paint, QString>> entries;
    for (const MemoryPart& part : parts) entries.emplace_back(part.color, part.legend);
    legend_->setEntries(entries);
}

// Opens the menu of a session's line, which is found by using the session id as the line id. Any
// other kind of line, or one that has gone, gets no menu.
void ActivityView::showMenu(const QString& sessionId, const QPoint& at) {
    const TableLine* found = line(sessionId);
    const auto* session = found ? std::get_if<SessionLine>(&found->content) : nullptr;
    if (!session) return;
    // Copied because exec() runs its own event loop: a refresh while the menu is open replaces
    // viewModel_, and the pointer into it would dangle. The actions capture their ids and the
    // offer by value as well.
    const SessionLine line = *session;
    QMenu menu(this);
    menu.addAction(QStringLiteral("Show Timeline"), this, [this, id = line.sessionId] {
        if (actions_.showSession) actions_.showSession(id);
    });
    menu.addAction(line.openText, this, [this, id = line.sessionId] {
        if (actions_.openSession) actions_.openSession(id);
    });
    if (line.stop) {
        menu.addSeparator();
        const SessionStopOffer offer = *line.stop;
        menu.addAction(offer.menuText, this, [this, id = line.sessionId, offer] {
            // An offer that names a process stops just that one, under the offer's title; without
            // one the request goes out by session id, and the receiver works out what to stop.
            if (offer.process) {
                if (actions_.stop) actions_.stop({*offer.process}, offer.title);
            } else if (actions_.stopSession) {
                actions_.stopSession(id);
            }
        });
    }
    // Blocks until the menu closes, so the menu can live on the stack.
    menu.exec(at);
}
