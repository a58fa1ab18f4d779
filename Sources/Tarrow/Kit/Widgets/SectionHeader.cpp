/*
 * Builds a screen's heading as a column: a title line with a wrapping subtitle under it. The
 * spinner, the rescan text and the picker are made with the title line but stay hidden until
 * setStorageParts shows them. The user's choice leaves through onAssistantPicked.
 */
#include "Kit/Widgets/SectionHeader.h"

#include "Kit/Typography.h"
#include "Kit/Widgets/Pills.h"
#include "Kit/Widgets/SegmentedPicker.h"
#include "Kit/Widgets/Spinner.h"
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
    spinner_ = new Spinner(14, this);
    spinner_->hide();
    line->addWidget(spinner_);
    rescan_ = new SecondaryLabel(QString(), Typography::callout(), this);
    rescan_->hide();
    line->addWidget(rescan_);
    line->addStretch();
    QStringList titles;
    // The picker knows only positions, and both directions cast between position and
    // AssistantFilter, so this order has to match the enum's values: position 1 is titled for
    // claude and is reported as the filter with value 1.
    for (AssistantFilter filter : {AssistantFilter::all, AssistantFilter::claude, AssistantFilter::codex})
        titles << StorageHeaderParts::title(filter);
    picker_ = new SegmentedPicker(titles, 220, this);
    picker_->setAccessibleName(QStringLiteral("Show"));
    picker_->hide();
    connect(picker_, &SegmentedPicker::chosen, this, [this](int index) {
        // An empty std::function throws when called, and a screen may leave this one unset.
        if (onAssistantPicked) onAssistantPicked(static_cast<AssistantFilter>(index));
    });
    line->addWidget(picker_);
    column->addLayout(line);
    subtitle_ = new SecondaryLabel(subtitle, Typography::body(), this);
    subtitle_->setWordWrap(true);
    column->addWidget(subtitle_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SectionHeader::setSubtitle(const QString& subtitle) {
    if (subtitle_->text() != subtitle) subtitle_->setText(subtitle);
}

QString SectionHeader::subtitle() const { return subtitle_->text(); }

void SectionHeader::setStorageParts(const StorageHeaderParts& parts) {
    spinner_->setVisible(parts.rescan.has_value());
    rescan_->setVisible(parts.rescan.has_value());
    rescan_->setText(parts.rescan.value_or(QString()));
    picker_->setVisible(parts.picker);
    // setIndex does not emit chosen, so a filter set from here never comes back through
    // onAssistantPicked.
    picker_->setIndex(static_cast<int>(parts.filter));
}

// isHidden reads the label's own flag, so this also works before the window is on screen.
QString SectionHeader::rescanText() const { return rescan_->isHidden() ? QString() : rescan_->text(); }
