/*
 * Builds the frame the resource tables share and keeps their lines in step with the view models.
 * `TableFrame` stacks the title and note, the column headings, the empty-table text and the
 * `rows_` layout; each table hands that layout to a `KeyedRows`, which places its lines there. An
 * `apply` sets the heading and empty text, then gives `KeyedRows` three functions: one for a
 * line's key, one to make its widget and one to fill it.
 */
#include "Screens/Environments/ResourceTablesView.h"

#include "Kit/Typography.h"
#include "Kit/Widgets/Texts.h"

#include <QBoxLayout>
#include <QLabel>

TableFrame::TableFrame(const QString& kindTitle, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* heading = new QHBoxLayout;
    title_ = new QLabel(this);
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(Typography::headline());
    heading->addWidget(title_, 0, Qt::AlignBaseline);
    heading->addStretch(1);
    note_ = new SecondaryLabel(QString(), Typography::caption(), this);
    heading->addWidget(note_, 0, Qt::AlignBaseline);
    column->addLayout(heading);
    column->addSpacing(6);
    column->addWidget(new ResourceHeaderView(kindTitle, this));
    empty_ = new SecondaryLabel(QString(), Typography::body(), this);
    empty_->setContentsMargins(0, 10, 0, 10);
    column->addWidget(empty_);
    rows_ = new QVBoxLayout;
    rows_->setSpacing(0);
    column->addLayout(rows_);
    // The fixed vertical policy holds the frame to the height its contents ask for, so spare room
    // in the window doesn't stretch it.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TableFrame::setTitle(const QString& title, const std::optional<QString>& note) {
    title_->setText(title);
    note_->setVisible(note.has_value());
    note_->setText(note.value_or(QString()));
}

void TableFrame::setEmpty(const std::optional<QString>& empty) {
    empty_->setVisible(empty.has_value());
    empty_->setText(empty.value_or(QString()));
}

// Visibility is asked relative to the frame's parent, so the text is reported even before the
// window is shown, but not when the label or the frame itself is hidden.
QString TableFrame::emptyText() const { return empty_->isVisibleTo(parentWidget()) ? empty_->text() : QString(); }

// `rows_` can be passed on here because the base constructor has already created it.
ResourceTableView::ResourceTableView(QString prefix, const ResourceRowView::Actions& actions, QWidget* parent)
    : TableFrame(QStringLiteral("Kind"), parent),
      prefix_(std::move(prefix)),
      actions_(actions),
      lines_(std::make_unique<KeyedRows<ResourceRowView>>(rows_, 0)) {}

void ResourceTableView::apply(const ResourceTableViewModel& model, const QString& selected) {
    setTitle(model.title, std::nullopt);
    setEmpty(model.rows.empty() ? std::optional(model.empty) : std::nullopt);
    // The same prefixed id serves as key, as the widget's `lineId` and in the comparison with
    // `selected`, so callers must pass `selected` and look up rows with the prefix included.
    auto id = [this](const ResourceRowViewModel& row) { return prefix_ + QString::fromStdString(row.item.id()); };
    lines_->show(
        model.rows, id, [&](const ResourceRowViewModel& row) { return new ResourceRowView(id(row), actions_, this); },
        [&](ResourceRowView& view, const ResourceRowViewModel& row) {
            // The constructor gets only the id and the actions, so a row has no content until this
            // call. Selection is set afresh on each update, which also clears it from the row that
            // had it before.
            view.apply(row);
            view.setSelected(view.lineId() == selected);
        });
}

ResourceRowView* ResourceTableView::row(const QString& lineId) const { return lines_->find(lineId); }

ContainerTableView::ContainerTableView(QString prefix, const ResourceRowView::Actions& actions,
                                       std::function<void(const QString&)> toggle, QWidget* parent)
    : TableFrame(QStringLiteral("Image"), parent),
      prefix_(std::move(prefix)),
      actions_(actions),
      toggle_(std::move(toggle)),
      lines_(std::make_unique<KeyedRows<SelectableLine>>(rows_, 0)) {
    setTitle(QStringLiteral("Containers"), std::nullopt);
}

void ContainerTableView::apply(const ContainerTableViewModel& model, const QString& selected) {
    setTitle(QStringLiteral("Containers"), model.note);
    setEmpty(model.lines.empty() ? std::optional(QStringLiteral("No containers running.")) : std::nullopt);
    lines_->show(
        model.lines, [this](const ContainerLine& line) { return prefix_ + line.id; },
        [this](const ContainerLine& line) -> SelectableLine* {
            // The widget's class follows the content: a compose group gets a header row that can
            // fold, anything else a plain resource row. Both keep a reference to `actions_`, not a
            // copy, so it must outlive them.
            if (std::holds_alternative<ContainerGroupViewModel>(line.content))
                return new ContainerGroupView(prefix_ + line.id, actions_, toggle_, this);
            return new ResourceRowView(prefix_ + line.id, actions_, this);
        },
        [&](SelectableLine& view, const ContainerLine& line) {
            // The casts rest on the choice made when the widget was created, so a line id must
            // stand for the same kind of content as long as its widget is kept.
            if (const auto* group = std::get_if<ContainerGroupViewModel>(&line.content))
                static_cast<ContainerGroupView&>(view).apply(*group);
            else static_cast<ResourceRowView&>(view).apply(std::get<ResourceRowViewModel>(line.content));
            view.setSelected(view.lineId() == selected);
        });
}

SelectableLine* ContainerTableView::line(const QString& lineId) const { return lines_->find(lineId); }
