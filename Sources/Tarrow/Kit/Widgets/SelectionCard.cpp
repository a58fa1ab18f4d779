/*
 * Holds two faces in one row, the count, size and buttons or the hint, and showChosen swaps them.
 * The buttons are connected to nothing here: the owner reaches them through actionButton and
 * clearButton.
 */
#include "Kit/Widgets/SelectionCard.h"

#include "Kit/Typography.h"
#include "Kit/Widgets/Painting.h"
#include "Kit/Widgets/ProminentButton.h"
#include "Kit/Widgets/Texts.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

SelectionCard::SelectionCard(const QString& actionText, QWidget* parent) : QWidget(parent) {
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(18, 10, 18, 10);
    count_ = new QLabel(this);
    count_->setTextFormat(Qt::PlainText);
    count_->setFont(Typography::system(13, QFont::DemiBold));
    row_->addWidget(count_);
    size_ = new SecondaryLabel(QString(), Typography::body(), this);
    row_->addWidget(size_);
    hint_ = new SecondaryLabel(QString(), Typography::body(), this);
    row_->addWidget(hint_);
    row_->addStretch();
    clear_ = new QPushButton(QStringLiteral("Clear"), this);
    row_->addWidget(clear_);
    action_ = new ProminentButton(actionText, this);
    row_->addWidget(action_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Starts on the hint; without this both faces would show together.
    showChosen(false, QString(), QString());
}

// Buttons added through addBeforeClear are not touched here and keep their own visibility.
void SelectionCard::showChosen(bool chosen, const QString& count, const QString& size) {
    count_->setVisible(chosen);
    size_->setVisible(chosen);
    clear_->setVisible(chosen);
    action_->setVisible(chosen);
    hint_->setVisible(!chosen);
    count_->setText(count);
    size_->setText(size);
}

void SelectionCard::setHint(const QString& hint) { hint_->setText(hint); }

// The place of "Clear" is looked up on each call, so buttons added one after another stand in the
// order they were added. The layout makes the card their parent.
void SelectionCard::addBeforeClear(QPushButton* button) { row_->insertWidget(row_->indexOf(clear_), button); }

QString SelectionCard::countText() const { return count_->isHidden() ? hint_->text() : count_->text(); }

void SelectionCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    Painting::selectionBarCard(painter, rect(), this);
}
