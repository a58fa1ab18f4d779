/*
 * Lays out the read-only Codex rows of the settings and refreshes them in place. The constructor
 * creates the header, one label per row and the version group, then calls apply, which writes the
 * values, colour and footer. Later view models go through apply alone, so the header, the row
 * labels and the number of rows stay as first built.
 */
#include "Screens/Settings/CodexMonitoringSection.h"

#include "Kit/Typography.h"
#include "Kit/Widgets/Pills.h"
#include "Kit/Widgets/Texts.h"

CodexMonitoringSection::CodexMonitoringSection(const CodexMonitoringViewModel& vm, QWidget* parent)
    : SettingsSection(QString(), parent) {
    setObjectName(QStringLiteral("codexMonitoring"));
    auto* header = new QWidget(this);
    auto* title = new QHBoxLayout(header);
    title->setContentsMargins(0, 0, 0, 0);
    title->setSpacing(6);
    title->addWidget(new SecondaryLabel(vm.header, Typography::caption(QFont::DemiBold), header), 0, Qt::AlignVCenter);
    title->addWidget(new BetaTag(header), 0, Qt::AlignVCenter);
    title->addStretch(1);
    setHeaderWidget(header);
    for (const auto& row : vm.rows) {
        auto* value = new ValueLabel(this);
        // Kept in the order of vm.rows, because apply matches values to rows by position.
        values_.push_back(value);
        addRow(row.label, value);
    }
    auto* version = new QWidget(this);
    versionGroup_ = version;
    auto* group = new QHBoxLayout(version);
    group->setContentsMargins(0, 0, 0, 0);
    group->setSpacing(6);
    version_ = new SecondaryLabel(vm.version, Typography::body(), version);
    group->addWidget(version_, 0, Qt::AlignVCenter);
    recognition_ = new FittedText(vm.recognition, Typography::body(), Theme::Token::accent, 1.0, version);
    group->addWidget(recognition_, 0, Qt::AlignVCenter);
    addRow(vm.versionLabel, version);
    // Comes last, since it uses the labels and the group's layout created above.
    apply(vm);
}

void CodexMonitoringSection::apply(const CodexMonitoringViewModel& vm) {
    // Stops at the shorter of the two lists: extra rows are ignored, and labels without a row keep
    // their old value.
    for (size_t i = 0; i < values_.size() && i < vm.rows.size(); ++i) values_[i]->setValue(vm.rows[i].value);
    version_->setText(vm.version);
    recognition_->setText(vm.recognition);
    recognition_->setMinimumWidth(recognition_->sizeHint().width()); // never cut: it is the point of the row
    // The row keeps the group's first size otherwise, and a longer version would push it out.
    versionGroup_->layout()->invalidate();
    // Measured after the recognition text has its new minimum width, which is part of this sum.
    versionGroup_->setMinimumWidth(versionGroup_->layout()->sizeHint().width());
    recognition_->setColor(vm.recognised ? Theme::Paint(Theme::Token::accent) : Theme::Paint(Theme::Token::amber));
    setFooter(vm.footer);
}
