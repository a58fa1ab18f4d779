/*
 * Builds the heading line and the volume lines of one table on a shared column grid. Both
 * constructors lay out a stretching name column and seven other cells in the same order, then hand
 * those seven to setCells, so headings and values line up. A volume line creates its widgets once
 * and starts empty. apply fills them from a model and keeps a copy, which the click handlers read
 * to tell the caller which volume was meant.
 */
#include "Screens/Environments/VolumeRowView.h"

#include "Screens/Environments/ResourceRowView.h"

#include "Kit/Typography.h"
#include "Kit/Widgets/Pills.h"
#include "Kit/Widgets/Texts.h"
#include "Kit/Widgets/Divider.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace {

namespace Columns = VolumeColumns;

// A faint line gets a half grey at alpha 153 of 255, which is 60 % opaque; otherwise the divider
// keeps its own colour.
QFrame* rowLine(QWidget* parent, bool faint) {
    QFrame* line = divider(parent);
    line->setFixedHeight(1);
    if (faint) line->setStyleSheet(QStringLiteral("color: rgba(128, 128, 128, 153);"));
    return line;
}

// The inner widget is already in `column` when this returns, so callers only add cells to the row.
// There is no side margin, which keeps headings and volume lines starting at the same x.
QHBoxLayout* lineOf(QWidget* owner, QVBoxLayout* column, int vertical) {
    auto* line = new QWidget(owner);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, vertical, 0, vertical);
    row->setSpacing(Columns::grid.spacing);
    column->addWidget(line);
    return row;
}

} // namespace

VolumeHeaderView::VolumeHeaderView(QWidget* parent) : GridLine(Columns::grid, Columns::nameLeast, parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QHBoxLayout* row = lineOf(this, column, 6);
    std::vector<QWidget*> cells;
    // Every heading enters the layout, but the name stays out of `cells`: it has no grid column of
    // its own and takes the width that is left. Its Ignored policy lets it become narrower than
    // its text.
    auto heading = [&](const QString& text, Qt::Alignment alignment, bool name = false) {
        auto* label = new SecondaryLabel(text, Typography::caption(), this);
        label->setAlignment(alignment | Qt::AlignVCenter);
        if (name) label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        else cells.push_back(label);
        row->addWidget(label, name ? 1 : 0);
    };
    // The empty headings here and at the end stand over the checkbox and the button. Without them
    // the cells would no longer match the seven grid columns.
    heading(QString(), Qt::AlignHCenter);
    heading(QStringLiteral("Name"), Qt::AlignLeft, true);
    heading(QStringLiteral("Created"), Qt::AlignLeft);
    heading(QStringLiteral("Size"), Qt::AlignRight);
    heading(QStringLiteral("Last used"), Qt::AlignLeft);
    heading(QStringLiteral("Status"), Qt::AlignLeft);
    heading(QStringLiteral("Created by"), Qt::AlignLeft);
    heading(QString(), Qt::AlignHCenter);
    column->addWidget(rowLine(this, false));
    setCells(std::move(cells));
}

// `actions` is kept by reference, so the caller's object must outlive the row. Tick and remove are
// looked up in it at the moment of the click.
VolumeRowView::VolumeRowView(const Actions& actions, QWidget* parent)
    : GridLine(Columns::grid, Columns::nameLeast, parent), actions_(actions) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QHBoxLayout* row = lineOf(this, column, 7);
    check_ = new QCheckBox(this);
    row->addWidget(check_);
    auto* names = new QVBoxLayout;
    names->setSpacing(1);
    QFont medium = Typography::body();
    medium.setWeight(QFont::Medium);
    name_ = new FittedText(QString(), medium, std::nullopt, 1.0, this);
    // Cutting in the middle keeps both the start and the end of a long name readable; the tooltip
    // is set separately in apply.
    name_->setElideMode(Qt::ElideMiddle);
    name_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    names->addWidget(name_);
    subtitle_ = new FittedText(QString(), Typography::caption(), Theme::Token::secondary, 1.0, this);
    subtitle_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    names->addWidget(subtitle_);
    row->addLayout(names, 1);
    created_ = new SecondaryLabel(QString(), Typography::body(), this);
    row->addWidget(created_);
    size_ = new QLabel(this);
    size_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(size_);
    lastUsed_ = new SecondaryLabel(QString(), Typography::body(), this);
    row->addWidget(lastUsed_);
    // The wrapper takes the column's width while the pill keeps its own, pushed to the left by the
    // stretch. The delete button below is wrapped the same way, but pushed to the right.
    auto* statusCell = new QWidget(this);
    auto* statusRow = new QHBoxLayout(statusCell);
    statusRow->setContentsMargins(0, 0, 0, 0);
    status_ = new Pill({}, statusCell);
    statusRow->addWidget(status_);
    statusRow->addStretch(1);
    row->addWidget(statusCell);
    who_ = new WhoCellView(actions_.showSession, this);
    row->addWidget(who_);
    delete_ = new QPushButton(QStringLiteral("Delete"), this);
    delete_->setFont(Typography::callout());
    QPalette destructive = delete_->palette();
    // Only while enabled: a disabled button keeps the style's dimmed text.
    const QColor red = Theme::color(Theme::Token::red, Theme::appearanceOf(destructive));
    destructive.setColor(QPalette::Active, QPalette::ButtonText, red);
    destructive.setColor(QPalette::Inactive, QPalette::ButtonText, red);
    delete_->setPalette(destructive);
    auto* deleteCell = new QWidget(this);
    auto* deleteRow = new QHBoxLayout(deleteCell);
    deleteRow->setContentsMargins(0, 0, 0, 0);
    deleteRow->addStretch(1);
    deleteRow->addWidget(delete_);
    row->addWidget(deleteCell);
    column->addWidget(rowLine(this, true));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The order must be that of VolumeColumns::grid, and the wrappers go in rather than the pill
    // and the button. The two name texts are left out because they fill the remaining width.
    setCells({check_, created_, size_, lastUsed_, statusCell, who_, deleteCell});

    // `clicked` comes from the user and not from setChecked, so apply can set the box without
    // reporting a tick back.
    connect(check_, &QCheckBox::clicked, this, [this](bool ticked) {
        if (actions_.tick) actions_.tick(model_.id, ticked);
    });
    connect(delete_, &QPushButton::clicked, this, [this] {
        if (actions_.remove) actions_.remove(model_.volume);
    });
}

// The copy is taken first so that a later click refers to the volume now shown. canChoose governs
// both the checkbox and the button, so a volume that can't be ticked can't be deleted from its row
// either.
void VolumeRowView::apply(const VolumeRowViewModel& model) {
    model_ = model;
    check_->setChecked(model.selected);
    check_->setEnabled(model.canChoose);
    check_->setAccessibleName(QStringLiteral("Choose ") + model.name);
    name_->setText(model.name);
    name_->setToolTip(model.nameHelp);
    subtitle_->setText(model.subtitle);
    subtitle_->setToolTip(model.subtitle);
    created_->setText(model.created);
    created_->setToolTip(model.createdHelp);
    size_->setText(model.size);
    lastUsed_->setText(model.lastUsed);
    lastUsed_->setToolTip(model.lastUsedHelp);
    status_->setStyle(model.status);
    status_->setToolTip(model.statusHelp);
    who_->apply(model.who);
    delete_->setEnabled(model.canChoose);
    delete_->setToolTip(model.deleteHelp);
}
