/*
 * Shows the storage items as sections by group, each a heading with its size over item rows. The
 * constructor sets up the page frame, level key and selection bar; `apply` then fills them from
 * the view model. Reuse works on two levels: `sections_` matches sections by group name, and a
 * section's `rows_` matches rows by item id. The lookups for tests go the same way, from group
 * name to section to row.
 */
#include "Screens/Storage/Overview/StorageListView.h"

#include "Screens/Storage/Common/SelectionPage.h"

#include "Kit/Theme.h"
#include "Kit/Typography.h"
#include "Kit/Widgets/LevelViews.h"
#include "Kit/Widgets/Painting.h"
#include "Kit/Widgets/SectionHeader.h"
#include "Kit/Widgets/Texts.h"

#include "ZovazozErar/ScanModel.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QScrollArea>

namespace {

// A section's id: its group's stored name.
QString key(ZovazozErar::Group group) {
    // A `string_view` need not end in a null character, so its length is passed along.
    const std::string_view name = StoredJson::nameOf(group);
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

} // namespace

// One group's heading (its title in the accent colour and its size) over its item rows.
class StorageListView::Section : public QWidget {
public:
    // Sets up the heading only; the rows are made in `apply`, as the data calls for them.
    Section(const ItemRowView::Actions& actions, QWidget* parent) : QWidget(parent), actions_(actions) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 8, 0, 0);
        column->setSpacing(0);
        auto* heading = new QHBoxLayout;
        title_ = new QLabel(this);
        title_->setTextFormat(Qt::PlainText);
        title_->setFont(Typography::headline());
        heading->addWidget(title_);
        heading->addStretch();
        total_ = new SecondaryLabel(QString(), Typography::headline(), this);
        heading->addWidget(total_);
        column->addLayout(heading);
        column->addSpacing(4);
        // The column holds the heading and the gap by now, so its count of 2 puts the rows beneath
        // both.
        rows_ = std::make_unique<KeyedRows<ItemRowView>>(column, column->count());
    }

    void apply(const StorageListViewModel::Section& section) {
        title_->setText(section.title);
        // Starts from the label's own palette and changes just the text colour. The accent is
        // resolved for this widget on every `apply`, not once in the constructor.
        QPalette colors = title_->palette();
        colors.setColor(QPalette::WindowText, Painting::resolve(Theme::Token::accent, this));
        title_->setPalette(colors);
        total_->setText(section.total);
        rows_->show(
            section.rows, [](const ItemRowViewModel& row) { return row.id; },
            [this] { return new ItemRowView(actions_, this); },
            [](ItemRowView& view, const ItemRowViewModel& row) { view.apply(row); });
    }

    QString title() const { return title_->text(); }
    ItemRowView* row(const QString& id) const { return rows_->find(id); }

private:
    // A copy, because rows are still created long after the constructor's reference has been used.
    ItemRowView::Actions actions_;
    QLabel* title_;
    QLabel* total_;
    std::unique_ptr<KeyedRows<ItemRowView>> rows_;
};

// The callbacks are read from `actions_` throughout the body, since the parameter has already been
// moved from.
StorageListView::StorageListView(Actions actions, QWidget* parent) : QWidget(parent), actions_(std::move(actions)) {
    const SelectionPage frame(this, QStringLiteral("Locations"), 12, actions_.pickAssistant);
    scroll_ = frame.scroll;
    header_ = frame.header;
    QVBoxLayout* page = frame.page;
    page->addWidget(new LevelKey(scroll_->widget()), 0, Qt::AlignLeft);
    // Sections go in after what the page holds so far, which ends with the level key. The stretch
    // is added afterwards so that it stays below them and takes the spare height.
    sections_ = std::make_unique<KeyedRows<Section>>(page, page->count());
    page->addStretch();
    bar_ = frame.addBar(actions_.bar);
}

// Defined here because destroying `sections_` needs the full definition of `Section`.
StorageListView::~StorageListView() = default;

void StorageListView::applyHeader(const StorageHeaderParts& parts) { header_->setStorageParts(parts); }

void StorageListView::apply(const StorageListViewModel& vm) {
    header_->setSubtitle(vm.subtitle);
    QWidget* content = scroll_->widget();
    // A group found in both the old and the new model keeps its section, and with it the row
    // widgets inside.
    sections_->show(
        vm.sections, [](const StorageListViewModel::Section& section) { return key(section.group); },
        [this, content] { return new Section(actions_.row, content); },
        [](Section& view, const StorageListViewModel::Section& section) { view.apply(section); });
    bar_->apply(vm.bar);
}

// Tries the groups one by one, as the id alone does not tell which section holds the row. Groups
// without a section are passed over, and the result is null if no section has the id.
ItemRowView* StorageListView::row(const QString& id) const {
    for (const auto& entry : StoredJson::EnumNames<ZovazozErar::Group>::names)
        if (Section* section = sections_->find(key(entry.first)))
            if (ItemRowView* found = section->row(id)) return found;
    return nullptr;
}

// The titles come in the order of the enum's table of names, whatever the order on screen.
QStringList StorageListView::sectionTitles() const {
    QStringList titles;
    for (const auto& entry : StoredJson::EnumNames<ZovazozErar::Group>::names)
        if (Section* section = sections_->find(key(entry.first))) titles << section->title();
    return titles;
}
