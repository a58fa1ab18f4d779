/*
 * Stacks a symbol, a title and a description in a column. The constructor builds them blank,
 * setTexts() fills all three, and the getters read back from the widgets, which hold the only
 * copy.
 */
#include "Kit/Widgets/EmptyState.h"

#include "Kit/Typography.h"
#include "Kit/Widgets/SymbolView.h"
#include "Kit/Widgets/Texts.h"

#include <QBoxLayout>
#include <QLabel>

EmptyState::EmptyState(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 40, 24, 24);
    column->setSpacing(6);
    symbol_ = new SymbolView(QString(), Theme::Token::secondary, 36, this);
    column->addWidget(symbol_, 0, Qt::AlignHCenter);
    column->addSpacing(4);
    title_ = plainLabel(QString(), Typography::system(15, QFont::DemiBold), this);
    title_->setAlignment(Qt::AlignHCenter);
    title_->setWordWrap(true);
    column->addWidget(title_);
    description_ = new SecondaryLabel(QString(), Typography::body(), this);
    description_->setAlignment(Qt::AlignHCenter);
    description_->setWordWrap(true);
    description_->setMaximumWidth(440);
    // Centred by stretches on either side rather than by an alignment, which would give the
    // label its one-line size and cut the lines its width needs.
    auto* centred = new QHBoxLayout;
    centred->addStretch(1);
    // The large stretch gives the description nearly all the width until its maximum of 440; the
    // side stretches then share the rest. In 640 of room that leaves 100 on each side.
    centred->addWidget(description_, 100);
    centred->addStretch(1);
    column->addLayout(centred);
    // Takes the spare height, so the group stays near the top.
    column->addStretch(1);
}

void EmptyState::setTexts(const QString& symbol, const QString& title, const QString& description) {
    symbol_->setSymbol(symbol, Theme::Token::secondary);
    title_->setText(title);
    description_->setText(description);
    // A hidden label takes no room in the column, while description() still returns its empty
    // text.
    description_->setVisible(!description.isEmpty());
}

QString EmptyState::title() const { return title_->text(); }

QString EmptyState::description() const { return description_->text(); }

QString EmptyState::symbol() const { return symbol_->symbol(); }
