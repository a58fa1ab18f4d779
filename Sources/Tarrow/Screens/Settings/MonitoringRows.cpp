/*
 * Builds the widgets that show which versions are installed, carried and in use. Each view creates
 * its fixed parts once in its constructor, and apply() then copies a view model in and pushes its
 * texts, marks and visibility into those parts. The session block also has a variable list of
 * rows, which is torn down and built afresh from the stored view model when the rows differ. Data
 * flows one way, and the stored copy is what shown() returns.
 */
#include "Screens/Settings/MonitoringRows.h"

#include "Kit/Typography.h"
#include "Kit/Widgets/SymbolView.h"
#include "Kit/Widgets/Texts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int markSize = 13;
constexpr int sessionIndent = 12;

Theme::Paint markColour(bool current) { return current ? Theme::Token::working : Theme::Token::amber; }

// Installs the new layout on `owner`, which then owns it, so `owner` must not have a layout yet.
QHBoxLayout* line(QWidget* owner, int spacing) {
    auto* row = new QHBoxLayout(owner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    return row;
}

// One session: its title on the leading side, its version (and mark) on the trailing one.
QWidget* sessionRow(const PluginSessionRowsViewModel::Row& vm, QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName(QString::fromStdString(vm.id));
    auto* across = line(row, 12);
    // Replaces the zero margins set by line(), so that the sessions sit indented under the
    // heading.
    across->setContentsMargins(sessionIndent, 0, 0, 0);
    auto* title = new FittedText(vm.title, Typography::body(), std::nullopt, 1.0, row);
    across->addWidget(title, 1);
    auto* value = new QWidget(row);
    value->setToolTip(vm.tooltip);
    auto* group = line(value, 6);
    auto* version = new FittedText(vm.value, Typography::body(),
                                   vm.amber ? Theme::Paint(Theme::Token::amber) : Theme::Paint(Theme::Token::secondary),
                                   1.0, value);
    // With the minimum at the full text width, a narrow row takes its space from the title, which
    // has the stretch.
    version->setMinimumWidth(version->sizeHint().width()); // a long title gives way, the version never
    group->addWidget(version);
    if (vm.check)
        group->addWidget(
            new SymbolView(QStringLiteral("checkmark-circle-fill"), Theme::Token::working, markSize, value));
    across->addWidget(value, 0, Qt::AlignVCenter);
    return row;
}

} // namespace

VersionRowsView::VersionRowsView(QWidget* parent) : QWidget(parent) {
    auto* row = line(this, 6);
    installed_ = new SecondaryLabel(QString(), Typography::body(), this);
    row->addWidget(installed_, 0, Qt::AlignVCenter);
    // The tertiary level: the secondary colour, fainter.
    row->addWidget(
        new FittedText(QStringLiteral("|"), Typography::body(), Theme::Paint(Theme::Token::secondary, 0.5), 1.0, this),
        0, Qt::AlignVCenter);
    carried_ = new SecondaryLabel(QString(), Typography::body(), this);
    row->addWidget(carried_, 0, Qt::AlignVCenter);
    // The symbol and colour here only hold until the first apply(), which sets both from the view
    // model.
    mark_ = new SymbolView(QStringLiteral("checkmark-circle-fill"), Theme::Token::working, markSize, this);
    row->addWidget(mark_, 0, Qt::AlignVCenter);
    row->addStretch(1);
}

void VersionRowsView::apply(const VersionRowsViewModel& vm) {
    vm_ = vm;
    installed_->setText(vm.installed);
    carried_->setText(vm.carried);
    mark_->setSymbol(vm.symbol, markColour(vm.current));
    mark_->setToolTip(vm.tooltip);
}

PluginSessionRowsView::PluginSessionRowsView(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* top = new QHBoxLayout;
    top->setSpacing(12);
    heading_ = new QLabel(this);
    heading_->setFont(Typography::body());
    heading_->setTextFormat(Qt::PlainText);
    top->addWidget(heading_);
    top->addStretch(1);
    empty_ = new SecondaryLabel(QString(), Typography::body(), this);
    top->addWidget(empty_);
    column->addLayout(top);
    rows_ = new QWidget(this);
    auto* rows = new QVBoxLayout(rows_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(6);
    column->addWidget(rows_);
    note_ = new SecondaryLabel(QString(), Typography::caption(), this);
    note_->setWordWrap(true);
    column->addWidget(note_);
}

void PluginSessionRowsView::apply(const PluginSessionRowsViewModel& vm) {
    // Built again only when a row changed: the block follows every activity refresh.
    const bool rowsChanged = vm.rows != vm_.rows;
    // The comparison above needs the old rows and rebuildRows() reads the new ones from vm_, so
    // the copy has to sit between the two.
    vm_ = vm;
    heading_->setText(vm.heading);
    empty_->setText(vm.empty.value_or(QString()));
    empty_->setVisible(vm.empty.has_value());
    note_->setText(vm.note.value_or(QString()));
    note_->setVisible(vm.note.has_value());
    // A first apply() without rows builds nothing, as the default view model has none either.
    if (rowsChanged) rebuildRows();
    // A hidden widget takes no room in the column, so an empty list leaves no double spacing above
    // the note.
    rows_->setVisible(!vm.rows.empty());
}

void PluginSessionRowsView::rebuildRows() {
    QLayout* rows = rows_->layout();
    // takeAt() hands the item over to the caller, and a layout item doesn't own its widget, so
    // both are deleted here. The widget goes first because it is reached through the item.
    while (QLayoutItem* item = rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const auto& row : vm_.rows) rows->addWidget(sessionRow(row, rows_));
}
