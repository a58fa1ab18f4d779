/*
 * Lays out the sidebar's column and keeps its list in step with the navigation model. The model's
 * sections are flattened into lines, the lines become list items whose data roles drive a custom
 * delegate, and a parallel vector maps each row back to its navigation item. Model updates and
 * user picks both arrive through the list's current-item signal, so a flag held during an update
 * tells them apart. The footer's clicks are passed on as signals, and the memory card is shown or
 * hidden by the height the rows need.
 */
#include "Shell/MainWindow/Sidebar.h"

#include "Kit/Typography.h"
#include "Kit/Widgets/Painting.h"
#include "Kit/Widgets/Pills.h"
#include "Shell/MainWindow/SidebarCardsView.h"

#include <QBoxLayout>
#include <QEvent>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>

namespace {

// Data stored on each list item. Only headers are given headerRole, so whether it holds a valid
// value is the test for a header throughout this code.
enum Role { keyRole = Qt::UserRole, symbolRole, badgeRole, headerRole };

constexpr int rowHeight = 28;
constexpr int headerHeight = 30;
constexpr int footerSpacing = 8;

// Rows: symbol, title and count; headers: a small caption, with the assistant's dot and the
// beta tag where the section has them.
class SidebarDelegate : public QStyledItemDelegate {
public:
    // The beta tag has no parent and is never shown; it exists to be rendered into header rows. No
    // layout sizes it, so it takes its size hint here.
    explicit SidebarDelegate(QListWidget* list) : QStyledItemDelegate(list), list_(list), beta_(nullptr) {
        beta_.resize(beta_.sizeHint());
        beta_.setAttribute(Qt::WA_DontShowOnScreen);
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        // These heights also reach fitCards through sizeHintForRow, so changing them changes when
        // the memory card fits.
        return {100, index.data(headerRole).isValid() ? headerHeight : rowHeight};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // paintHeader may move the painter's origin and both paths change its pen and font; save
        // and restore keep that from reaching the next row.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (index.data(headerRole).isValid()) paintHeader(painter, option.rect, index);
        else paintRow(painter, option, index);
        painter->restore();
    }

private:
    void paintHeader(QPainter* painter, const QRect& rect, const QModelIndex& index) const {
        const auto header = static_cast<SidebarSection::Header>(index.data(headerRole).toInt());
        QRect area = rect.adjusted(12, 8, -8, 0);
        painter->setFont(Typography::caption(QFont::DemiBold));
        painter->setPen(Painting::resolve(Theme::Token::secondary, list_));
        if (header == SidebarSection::Header::claude || header == SidebarSection::Header::codex) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(Painting::resolve(
                header == SidebarSection::Header::claude ? Theme::Token::claude : Theme::Token::codex, list_));
            // The dot is 7 wide and the title then starts 13 further right, which leaves a gap of
            // 6.
            painter->drawEllipse(QRectF(area.left(), area.center().y() - 3, 7, 7));
            area.adjust(13, 0, 0, 0);
            // The pen was switched off so that the dot gets no outline; without setting it again
            // the title would not be drawn.
            painter->setPen(Painting::resolve(Theme::Token::secondary, list_));
        }
        const QString title = index.data(Qt::DisplayRole).toString();
        painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter, title);
        if (header == SidebarSection::Header::codex) {
            // The tag starts 6 past the end of the title, measured in the caption font set above,
            // so the font has to be set before this.
            const int x = area.left() + QFontMetrics(painter->font()).horizontalAdvance(title) + 6;
            const int y = area.center().y() - beta_.height() / 2 + 1;
            painter->translate(x, y);
            // Having no parent, the tag does not inherit the list's colours and is handed the
            // current palette on each paint. Rendering with DrawChildren alone leaves out the
            // tag's window background, so the row behind it stays visible.
            beta_.setPalette(list_->palette());
            beta_.render(painter, QPoint(), QRegion(), QWidget::DrawChildren);
        }
    }

    void paintRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
        const bool selected = option.state & QStyle::State_Selected;
        const QRectF back = QRectF(option.rect).adjusted(6, 1, -6, -1);
        // Selection is tested before hover, so a selected row under the mouse keeps the accent
        // fill.
        if (selected) painter->fillPath(Painting::rounded(back, 6), Painting::resolve(Theme::Token::accent, list_));
        else if (option.state & QStyle::State_MouseOver)
            painter->fillPath(Painting::rounded(back, 6),
                              Painting::resolve(Theme::Paint(Theme::Token::gray, 0.14), list_));

        const QColor text = selected ? QColor(Qt::white) : list_->palette().color(QPalette::WindowText);
        const QColor symbolColour = selected ? QColor(Qt::white) : Painting::resolve(Theme::Token::accent, list_);
        const int left = option.rect.left() + 16;
        const int middle = option.rect.center().y();
        painter->drawPixmap(left, middle - 8,
                            Painting::symbol(index.data(symbolRole).toString(), symbolColour, 16, list_));

        // Right edge of the space left for the title; a badge moves it further left.
        int right = option.rect.right() - 14;
        const int badge = index.data(badgeRole).toInt();
        if (badge > 0) {
            painter->setFont(Typography::caption(QFont::DemiBold));
            const QString number = QString::number(badge);
            // The capsule is at least 20 wide: a number 6 wide gives 18 and is raised to 20, one
            // 14 wide gives 26.
            const int width = std::max(20, QFontMetrics(painter->font()).horizontalAdvance(number) + 12);
            const QRectF capsule(right - width, middle - 8, width, 17);
            painter->fillPath(Painting::capsule(capsule),
                              selected ? QColor(255, 255, 255, 60)
                                       : Painting::resolve(Theme::Paint(Theme::Token::gray, 0.22), list_));
            painter->setPen(selected ? QColor(Qt::white) : Painting::resolve(Theme::Token::secondary, list_));
            painter->drawText(capsule, Qt::AlignCenter, number);
            right -= width + 6;
        }
        painter->setFont(Typography::body());
        painter->setPen(text);
        // 24 covers the 16 wide symbol and a gap of 8. The title ends where the badge begins and
        // is elided to that width, so long titles never run under the count.
        const QRect titleRect(left + 24, option.rect.top(), right - left - 24, option.rect.height());
        painter->drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(painter->font())
                              .elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, titleRect.width()));
        if (option.state & QStyle::State_HasFocus) {
            if (selected) Painting::focusRing(*painter, back, 6, text);
            else Painting::focusRing(*painter, back, 6, list_);
        }
    }

    QListWidget* list_;
    mutable BetaTag beta_; // painted into header rows
};

// One row of the list before it becomes an item. A header line sets header and leaves item empty,
// a navigation line does the opposite.
struct Line {
    QString key;
    QString title;
    QString symbol;
    int badge = 0;
    std::optional<SidebarSection::Header> header;
    std::optional<NavItem> item;
};

// Flattens the sections into rows from top to bottom. A section whose header is none adds only its
// rows. Header keys are "#" and the title, such as "#Claude", which lets apply compare headers and
// rows alike.
std::vector<Line> linesOf(const NavigationViewModel& vm) {
    std::vector<Line> lines;
    for (const SidebarSection& section : vm.sections) {
        if (section.header != SidebarSection::Header::none)
            lines.push_back({QStringLiteral("#") + section.title, section.title, {}, 0, section.header, {}});
        for (const SidebarRow& row : section.rows)
            lines.push_back({row.item.key(), row.title, row.symbol, row.badge, {}, row.item});
    }
    return lines;
}

} // namespace

Sidebar::Sidebar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("sidebar"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 10, 0, 0);
    column->setSpacing(0);
    column->addWidget(new BrandHeader(this));

    list_ = new QListWidget(this);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setItemDelegate(new SidebarDelegate(list_));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Move events then arrive with no button pressed, which the hover fill in paintRow relies on.
    list_->setMouseTracking(true);
    list_->setAttribute(Qt::WA_MacShowFocusRect, false);
    list_->viewport()->setAutoFillBackground(false);
    list_->setAutoFillBackground(false);
    list_->setFocusPolicy(Qt::StrongFocus);
    // The stretch of 1 gives the list all spare height, which holds the footer at the bottom.
    column->addWidget(list_, 1);
    // This signal also fires when code changes the current row, so userPicked has to filter.
    connect(list_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) { userPicked(item); });

    auto* footer = new QVBoxLayout;
    footer->setContentsMargins(12, 12, 12, 12);
    footer->setSpacing(footerSpacing);
    update_ = new UpdateCard(this);
    connect(update_, &QAbstractButton::clicked, this, &Sidebar::updateClicked);
    footer->addWidget(update_);
    monitoring_ = new MonitoringCard(this);
    connect(monitoring_, &QAbstractButton::clicked, this, &Sidebar::monitoringClicked);
    footer->addWidget(monitoring_);
    memory_ = new MemoryCard(this);
    footer->addWidget(memory_);

    settings_ = new QPushButton(QStringLiteral("Settings"), this);
    settings_->setObjectName(QStringLiteral("settingsRow"));
    settings_->setFlat(true);
    settings_->setToolTip(QStringLiteral("Settings (Ctrl+,)"));
    settings_->setCursor(Qt::PointingHandCursor);
    connect(settings_, &QPushButton::clicked, this, &Sidebar::settingsClicked);
    footer->addWidget(settings_);
    column->addLayout(footer);
    recolour();
}

void Sidebar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitCards();
}

// Decides by the height the list has, or would have, with the card showing, so the answer is the
// same whether the card is up or not and it cannot flip back and forth. Take rows of 312 and a
// card of 90 plus 8 spacing: a list of 420 without the card would keep 322, so the card appears;
// the list shrinks to 322 and the next call still finds room. isHidden is used because isVisible
// is also false while the window itself is not yet shown.
void Sidebar::fitCards() {
    int rows = 0;
    for (int i = 0; i < list_->count(); ++i) rows += list_->sizeHintForRow(i);
    const int cardRoom = memory_->sizeHint().height() + footerSpacing;
    const int listWithCard = list_->height() - (memory_->isHidden() ? cardRoom : 0);
    memory_->setVisible(listWithCard >= rows);
}

void Sidebar::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) recolour();
}

void Sidebar::recolour() {
    // A style sheet fixes a widget's palette when it is applied, so the row would keep the
    // colours of the appearance it was made in: setting it again takes the new ones.
    settings_->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 4px 6px; border: none; }"));
    settings_->setIcon(
        QIcon(Painting::symbol(QStringLiteral("slider"), palette().color(QPalette::WindowText), 16, this)));
}

// Rows are rebuilt only if their keys or order differ; otherwise the items stay and just the
// badges are updated. applying_ must cover the whole body, since rebuilding and selecting both
// change the current item and would otherwise emit chosen as if the user had clicked.
void Sidebar::apply(const NavigationViewModel& vm) {
    applying_ = true;
    const std::vector<Line> lines = linesOf(vm);
    bool sameRows = static_cast<int>(lines.size()) == list_->count();
    for (size_t i = 0; sameRows && i < lines.size(); ++i)
        sameRows = list_->item(static_cast<int>(i))->data(keyRole).toString() == lines[i].key;
    if (!sameRows) {
        rebuild(vm);
        fitCards();
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        QListWidgetItem* item = list_->item(static_cast<int>(i));
        // Headers store no badge, which reads as 0 and equals their line's 0, so they are never
        // written to.
        if (item->data(badgeRole).toInt() != lines[i].badge) item->setData(badgeRole, lines[i].badge);
    }
    // If no row has the selected key, the list's current row is left as it is.
    QListWidgetItem* selected = itemOf(vm.selected.key());
    if (selected && list_->currentItem() != selected) list_->setCurrentItem(selected);
    applying_ = false;
}

// Must run with applying_ set, as apply does, because clearing the list changes the current item.
// The list and items_ are emptied and filled together so that their indexes stay equal.
void Sidebar::rebuild(const NavigationViewModel& vm) {
    list_->clear();
    items_.clear();
    for (const Line& line : linesOf(vm)) {
        auto* item = new QListWidgetItem(line.title, list_);
        item->setData(keyRole, line.key);
        if (line.header) {
            item->setData(headerRole, static_cast<int>(*line.header));
            // Without flags a header can be neither selected nor focused, so the arrow keys pass
            // over it.
            item->setFlags(Qt::NoItemFlags);
        } else {
            item->setData(symbolRole, line.symbol);
            item->setData(badgeRole, line.badge);
            item->setToolTip(line.title);
        }
        // Headers push an empty NavItem as a placeholder. With a header in row 0, the first real
        // row is 1 and its item is items_[1]; without the placeholder every later pick would be
        // off by one.
        items_.push_back(line.item.value_or(NavItem{}));
    }
}

void Sidebar::applyCards(const MonitoringCardViewModel& monitoring, const MemoryCardViewModel& memory) {
    monitoring_->apply(monitoring);
    memory_->apply(memory);
}

void Sidebar::applyUpdateCard(const UpdateCardViewModel& update) { update_->apply(update); }

// Gives the first row with the key, or null if there is none.
QListWidgetItem* Sidebar::itemOf(const QString& key) const {
    for (int i = 0; i < list_->count(); ++i)
        if (list_->item(i)->data(keyRole).toString() == key) return list_->item(i);
    return nullptr;
}

// Drops changes made by apply, the null item of an emptied list, and headers. What remains is
// looked up in items_ by row number.
void Sidebar::userPicked(QListWidgetItem* item) {
    if (applying_ || !item || item->data(headerRole).isValid()) return;
    emit chosen(items_[static_cast<size_t>(list_->row(item))]);
}

QStringList Sidebar::rowKeys() const {
    QStringList keys;
    for (int i = 0; i < list_->count(); ++i) keys << list_->item(i)->data(keyRole).toString();
    return keys;
}

QString Sidebar::selectedKey() const {
    return list_->currentItem() ? list_->currentItem()->data(keyRole).toString() : QString();
}

// An unknown key gives 0, the same as a row without a count.
int Sidebar::badge(const QString& key) const {
    QListWidgetItem* item = itemOf(key);
    return item ? item->data(badgeRole).toInt() : 0;
}

// Goes through the list's signal to userPicked, which emits chosen. A key already current changes
// nothing and so emits nothing; an unknown key is ignored.
void Sidebar::choose(const QString& key) {
    if (QListWidgetItem* item = itemOf(key)) list_->setCurrentItem(item);
}
