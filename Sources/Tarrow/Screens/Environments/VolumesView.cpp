/*
 * Shows the volume page and turns clicks into state changes or requests to the owner. A handler
 * edits state_ and calls changed(), which tells the owner through onStateChanged; the owner
 * answers with a new view model in apply, which fills the widgets. Sorting and filtering are
 * therefore not done here. scanArrived keeps the scan that "Select All" and "Delete" work on, and
 * both ways of deleting meet in confirmDeletion. The refresh timer runs from the show event to the
 * hide event.
 */
#include "Screens/Environments/VolumesView.h"

#include "Kit/Typography.h"
#include "Kit/Widgets/EmptyState.h"
#include "Kit/Widgets/Painting.h"
#include "Kit/Widgets/Pills.h"
#include "Kit/Widgets/Spinner.h"
#include "Kit/Widgets/Texts.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

// One of the three tiles: a dot and a title, the size, and the count line.
class VolumeTile : public QWidget {
public:
    // The tile starts with empty texts and a neutral dot; apply gives it its content, so the same
    // three tiles serve every refresh.
    explicit VolumeTile(QWidget* parent) : QWidget(parent) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(12, 12, 12, 12);
        column->setSpacing(3);
        auto* heading = new QHBoxLayout;
        heading->setSpacing(6);
        dot_ = new Dot(Theme::Token::secondary, 8, this);
        heading->addWidget(dot_);
        title_ = new SecondaryLabel(QString(), Typography::caption(QFont::DemiBold), this);
        heading->addWidget(title_, 1);
        column->addLayout(heading);
        size_ = new QLabel(this);
        size_->setTextFormat(Qt::PlainText);
        size_->setFont(Typography::system(17, QFont::DemiBold));
        column->addWidget(size_);
        count_ = new FittedText(QString(), Typography::caption(), Theme::Token::secondary, 1.0, this);
        // The count line may become narrower than its text, so a long line doesn't widen the tile.
        // apply repeats the whole text as the tooltip.
        count_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        column->addWidget(count_);
    }

    void apply(const VolumeTileViewModel& tile) {
        dot_->setColor(tile.color);
        title_->setText(tile.title);
        size_->setText(tile.size);
        count_->setText(tile.count);
        count_->setToolTip(tile.count);
    }

protected:
    // Paints only the rounded background; the labels are child widgets and draw themselves on top.
    // The tint is resolved at each paint instead of being stored.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(Painting::rounded(QRectF(rect()), 10),
                         Painting::resolve(Theme::Paint(Theme::Token::secondary, 0.07), this));
    }

private:
    Dot* dot_;
    QLabel* title_;
    QLabel* size_;
    FittedText* count_;
};

// Rows hold a reference to rowActions_, so it is a member and is filled here before any row can be
// created.
VolumesView::VolumesView(Actions actions, std::chrono::milliseconds every, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)) {
    rowActions_.tick = [this](const QString& id, bool ticked) {
        if (ticked) state_.selected.insert(id.toStdString());
        else state_.selected.erase(id.toStdString());
        changed();
    };
    // A row's button asks about that one volume, whatever else is ticked.
    rowActions_.remove = [this](const ContainerVolume& volume) { confirmDeletion({volume}); };
    rowActions_.showSession = actions_.showSession;
    timer_ = new QTimer(this);
    // Only the interval is set here; showEvent starts the timer. A coarse Qt timer may be off by 5
    // %, which is 3 s in the default 60 s, hence the precise type.
    timer_->setInterval(every);
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_, &QTimer::timeout, this, [this] {
        if (actions_.refresh) actions_.refresh();
    });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    note_ = new SecondaryLabel(QString(), Typography::body(), this);
    note_->setWordWrap(true);
    note_->setContentsMargins(0, 10, 0, 10);
    column->addWidget(note_);

    // Everything except the note lives in main_, so apply can swap the whole page for the note
    // with one visibility change.
    main_ = new QWidget(this);
    auto* page = new QVBoxLayout(main_);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(16);
    auto* tileRow = new QHBoxLayout;
    tileRow->setSpacing(10);
    for (int i = 0; i < 3; ++i) {
        tiles_.push_back(new VolumeTile(main_));
        tileRow->addWidget(tiles_.back(), 1);
    }
    page->addLayout(tileRow);

    auto* toolbar = new QHBoxLayout;
    toolbar->setSpacing(12);
    auto* sortLabel = new QLabel(QStringLiteral("Sort by"), main_);
    toolbar->addWidget(sortLabel);
    sort_ = new QComboBox(main_);
    sort_->setFixedWidth(180);
    sort_->setAccessibleName(QStringLiteral("Sort by"));
    // The items follow VolumeSorts::all(), because both the handler below and vm.sortIndex treat
    // the combo box index as a position in that list.
    for (VolumeSort sort : VolumeSorts::all()) sort_->addItem(VolumeSorts::title(sort));
    toolbar->addWidget(sort_);
    notInUse_ = new QCheckBox(QStringLiteral("Not in use only"), main_);
    toolbar->addWidget(notInUse_);
    toolbar->addStretch(1);
    spinner_ = new Spinner(14, main_);
    toolbar->addWidget(spinner_);
    busy_ = new SecondaryLabel(QString(), Typography::caption(), main_);
    // Reserving the wider of the two texts keeps the spinner in place when "Measuring…" changes to
    // "Deleting…".
    const QFontMetrics metrics(busy_->font());
    busy_->setMinimumWidth(std::max(metrics.horizontalAdvance(QStringLiteral("Measuring…")),
                                    metrics.horizontalAdvance(QStringLiteral("Deleting…"))));
    toolbar->addWidget(busy_);
    selectAll_ = new QPushButton(QStringLiteral("Select All Not in Use"), main_);
    toolbar->addWidget(selectAll_);
    delete_ = new QPushButton(QStringLiteral("Delete…"), main_);
    QPalette destructive = delete_->palette();
    // Only while enabled: a disabled button keeps the style's dimmed text.
    const QColor red = Theme::color(Theme::Token::red, Theme::appearanceOf(destructive));
    destructive.setColor(QPalette::Active, QPalette::ButtonText, red);
    destructive.setColor(QPalette::Inactive, QPalette::ButtonText, red);
    delete_->setPalette(destructive);
    toolbar->addWidget(delete_);
    page->addLayout(toolbar);

    scanNote_ = new SecondaryLabel(QString(), Typography::caption(), main_);
    scanNote_->setWordWrap(true);
    page->addWidget(scanNote_);
    auto* list = new QVBoxLayout;
    list->setSpacing(0);
    list->addWidget(new VolumeHeaderView(main_));
    listEmpty_ = new EmptyState(main_);
    list->addWidget(listEmpty_);
    // The volume rows get a layout of their own, so the KeyedRows made below starts at index 0 and
    // the headings and the empty note stay outside it.
    list_ = new QVBoxLayout;
    list_->setSpacing(0);
    list->addLayout(list_);
    page->addLayout(list);
    rows_ = std::make_unique<KeyedRows<VolumeRowView>>(list_, 0);
    auto* footnote = new SecondaryLabel(VolumesPage::footnote, Typography::caption(), main_);
    footnote->setWordWrap(true);
    page->addWidget(footnote);
    column->addWidget(main_);

    // `activated` fires only on a user's choice, unlike currentIndexChanged. apply can therefore
    // call setCurrentIndex without starting another round of changed().
    connect(sort_, &QComboBox::activated, this, [this](int index) {
        state_.sort = VolumeSorts::all()[static_cast<size_t>(index)];
        changed();
    });
    connect(notInUse_, &QCheckBox::clicked, this, [this](bool on) {
        state_.notInUseOnly = on;
        changed();
    });
    // Replaces the ticks instead of adding to them. The ids come from the stored scan, so nothing
    // happens before the first one.
    connect(selectAll_, &QPushButton::clicked, this, [this] {
        if (!scan_) return;
        state_.selected = VolumesPage::deletable(*scan_);
        changed();
    });
    // The ticks are checked against the scan again here, so a ticked volume that is gone or may
    // not be deleted doesn't reach the confirmation.
    connect(delete_, &QPushButton::clicked, this, [this] {
        if (scan_) confirmDeletion(VolumesPage::chosen(*scan_, state_.selected));
    });
}

VolumesView::~VolumesView() = default;

// Only the pointer is kept, so the scan must stay alive until the next call replaces it. A null
// scan disarms "Select All" and "Delete" but leaves the ticks and seen_ alone. The same scan
// delivered twice has the same date and trims nothing.
void VolumesView::scanArrived(const Volumes::Scan* scan) {
    scan_ = scan;
    if (!scan) return;
    // The first scan the browser sees is not a change: what was ticked before stays.
    if (seen_ && *seen_ != scan->date) state_.selected = VolumesPage::trimmed(state_.selected, *scan);
    seen_ = scan->date;
}

// vm_ is stored before the early return, so viewModel() and rowNames() answer for the note
// displays too. In those cases the hidden page keeps its earlier contents until a list arrives.
void VolumesView::apply(const VolumesViewModel& vm) {
    vm_ = vm;
    const bool list = vm.display == VolumesViewModel::Display::list;
    note_->setVisible(!list);
    note_->setText(vm.note);
    main_->setVisible(list);
    if (!list) return;
    // Stops at the shorter of the two lists, so a model without tiles leaves the tile widgets as
    // they are.
    for (size_t i = 0; i < tiles_.size() && i < vm.tiles.size(); ++i) tiles_[i]->apply(vm.tiles[i]);
    sort_->setCurrentIndex(vm.sortIndex);
    notInUse_->setChecked(vm.notInUseOnly);
    spinner_->setVisible(vm.busy.has_value());
    busy_->setVisible(vm.busy.has_value());
    busy_->setText(vm.busy.value_or(QString()));
    selectAll_->setEnabled(vm.canSelectAll);
    delete_->setText(vm.deleteButton);
    delete_->setEnabled(vm.canDelete);
    scanNote_->setVisible(vm.scanNote.has_value());
    scanNote_->setText(vm.scanNote.value_or(QString()));
    listEmpty_->setVisible(vm.listEmpty.has_value());
    listEmpty_->setTexts(QStringLiteral("internaldrive"), vm.listEmpty.value_or(QString()), QString());
    // Rows are matched by volume id: the second function makes a row for a new id, and the third
    // fills a row from its model.
    rows_->show(
        vm.rows, [](const VolumeRowViewModel& row) { return row.id; },
        [this] { return new VolumeRowView(rowActions_, main_); },
        [](VolumeRowView& view, const VolumeRowViewModel& row) { view.apply(row); });
}

void VolumesView::changed() {
    if (onStateChanged) onStateChanged();
}

// Without a confirm function nothing is deleted. Title and message are built from the same list
// that is handed on, so the user agrees to exactly those volumes.
void VolumesView::confirmDeletion(std::vector<ContainerVolume> volumes) {
    if (volumes.empty() || !confirm_) return;
    if (!confirm_(VolumesPage::confirmTitle(volumes), VolumesPage::confirmMessage(volumes))) return;
    // The ticks must go before the call below, which moves the list away. The final changed() then
    // lets the page be rebuilt without them.
    for (const auto& volume : volumes) state_.selected.erase(volume.id());
    // The volumes as the confirmation showed them: only their stopped holders go with them.
    if (actions_.remove) actions_.remove(std::move(volumes));
    changed();
}

bool VolumesView::rescanning() const { return timer_->isActive(); }

QStringList VolumesView::rowNames() const {
    QStringList names;
    for (const auto& row : vm_.rows) names << row.name;
    return names;
}

// A show event while the timer runs must not ask for another scan. The extra refresh is needed
// because the timer's first timeout comes only after a full interval.
void VolumesView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (timer_->isActive()) return;
    timer_->start();
    if (actions_.refresh) actions_.refresh();
}

// Stopping also clears the way for showEvent, whose isActive check would otherwise skip the
// immediate refresh on the next showing.
void VolumesView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    timer_->stop();
}
