#include "Kit/Widgets/SectionHeader.h"

#include "Kit/Typography.h"
#include "Kit/Widgets/Pills.h"
#include "Kit/Widgets/Texts.h"

#include <QBoxLayout>
#include <QLabel>

SectionHeader::SectionHeader(const QString& title, bool beta, const QString& subtitle, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* line = new QHBoxLayout;
    line->setSpacing(10);
    auto* titleLabel = new QLabel(title, this);
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setFont(Typography::system(22, QFont::Bold));
    line->addWidget(titleLabel);
    if (beta) line->addWidget(new BetaTag(this));
    line->addStretch();
    column->addLayout(line);
    subtitle_ = new SecondaryLabel(subtitle, Typography::body(), this);
    subtitle_->setWordWrap(true);
    column->addWidget(subtitle_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SectionHeader::setSubtitle(const QString& subtitle) {
    if (subtitle_->text() != subtitle) subtitle_->setText(subtitle);
}
