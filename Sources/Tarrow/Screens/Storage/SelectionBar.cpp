/*
 * Shows either the ticked items' count and size with two buttons, or a hint, depending on whether
 * the applied view model has a count. `apply` keeps a copy of that view model, and the buttons
 * read their ids from the copy when clicked, so they act on what was applied last.
 */
#include "Screens/Storage/SelectionBar.h"

#include "Kit/Typography.h"
#include "Kit/Widgets/Painting.h"
#include "Kit/Widgets/ProminentButton.h"
#include "Kit/Widgets/Texts.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

SelectionBar::SelectionBar(Actions actions, QWidget* parent) : QWidget(parent), actions_(std::move(actions)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(18, 10, 18, 10);
    count_ = new QLabel(this);
    count_->setTextFormat(Qt::PlainText);
    count_->setFont(Typography::system(13, QFont::DemiBold));
    row->addWidget(count_);
    size_ = new SecondaryLabel(QString(), Typography::body(), this);
    row->addWidget(size_);
    hint_ = new SecondaryLabel(QString(), Typography::body(), this);
    row->addWidget(hint_);
    row->addStretch();
    clear_ = new QPushButton(QStringLiteral("Clear"), this);
    connect(clear_, &QPushButton::clicked, this, [this] {
        if (actions_.clear) actions_.clear(vm_.ids);
    });
    row->addWidget(clear_);
    cleanUp_ = new ProminentButton(QStringLiteral("Clean up…"), this);
    connect(cleanUp_, &QPushButton::clicked, this, [this] {
        if (actions_.cleanUp) actions_.cleanUp(vm_.chosen);
    });
    row->addWidget(cleanUp_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Starts with no count, so the hint's place is shown and the rest hidden. `apply` touches the
    // labels and both buttons, so they must exist by now.
    apply({});
}

void SelectionBar::apply(const SelectionBarViewModel& vm) {
    vm_ = vm;
    const bool chosen = vm.count.has_value();
    count_->setVisible(chosen);
    size_->setVisible(chosen);
    clear_->setVisible(chosen);
    cleanUp_->setVisible(chosen);
    hint_->setVisible(!chosen);
    count_->setText(vm.count.value_or(QString()));
    size_->setText(vm.size);
    hint_->setText(vm.hint);
}

// `isHidden` tells what `apply` set, even while the bar's window is not on screen; `isVisible`
// would be false then.
QString SelectionBar::countText() const { return count_->isHidden() ? hint_->text() : count_->text(); }

void SelectionBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    Painting::selectionBarCard(painter, rect(), this);
}
