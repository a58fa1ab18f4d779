/*
 * Shows one of two states, chosen in apply by whether the shown selection is empty: the hint, with
 * a select-all button if one is offered, or the count and size with the buttons to clear and to
 * trash. The buttons read the stored view model when clicked, so they act on the files last
 * applied.
 */
#include "Screens/Storage/FileSelectionBar.h"

#include "Kit/Typography.h"
#include "Kit/Widgets/Painting.h"
#include "Kit/Widgets/ProminentButton.h"
#include "Kit/Widgets/Texts.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

FileSelectionBar::FileSelectionBar(Actions actions, QWidget* parent) : QWidget(parent), actions_(std::move(actions)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(18, 10, 18, 10);
    count_ = new QLabel(this);
    count_->setTextFormat(Qt::PlainText);
    count_->setFont(Typography::system(13, QFont::DemiBold));
    row->addWidget(count_);
    size_ = new SecondaryLabel(QString(), Typography::body(), this);
    row->addWidget(size_);
    hint_ = new SecondaryLabel(QStringLiteral("Click files to select them."), Typography::body(), this);
    row->addWidget(hint_);
    row->addStretch();
    selectAll_ = new QPushButton(this);
    connect(selectAll_, &QPushButton::clicked, this, [this] {
        if (actions_.selectAll) actions_.selectAll(vm_.selectableShown);
    });
    row->addWidget(selectAll_);
    clear_ = new QPushButton(QStringLiteral("Clear"), this);
    connect(clear_, &QPushButton::clicked, this, [this] {
        if (actions_.clear) actions_.clear(vm_.shownSelection);
    });
    row->addWidget(clear_);
    trash_ = new ProminentButton(QStringLiteral("Move to Trash\u2026"), this);
    connect(trash_, &QPushButton::clicked, this, [this] {
        if (actions_.moveToTrash) actions_.moveToTrash(vm_.shownSelection);
    });
    row->addWidget(trash_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Comes last because apply sets the children made above, which must exist by then.
    apply({});
}

void FileSelectionBar::apply(const FilesViewModel::SelectionBar& vm) {
    vm_ = vm;
    const bool chosen = !vm.shownSelection.empty();
    count_->setVisible(chosen);
    size_->setVisible(chosen);
    clear_->setVisible(chosen);
    trash_->setVisible(chosen);
    hint_->setVisible(!chosen);
    // Needs both an empty selection and a label to put on it: with one file selected it hides even
    // if `selectAll` has a value.
    selectAll_->setVisible(!chosen && vm.selectAll.has_value());
    count_->setText(vm.count);
    size_->setText(vm.size);
    selectAll_->setText(vm.selectAll.value_or(QString()));
}

// isHidden tells what apply last set even while the bar is not on screen; isVisible would be false
// for every child until the window shows.
QString FileSelectionBar::countText() const { return count_->isHidden() ? hint_->text() : count_->text(); }

void FileSelectionBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    Painting::selectionBarCard(painter, rect(), this);
}
