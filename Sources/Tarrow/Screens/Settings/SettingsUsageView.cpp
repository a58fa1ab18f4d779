/*
 * Builds the Usage form once, in the constructor, and afterwards only pushes values into it. Each
 * control is given its action when it is made, and apply() hands it the matching part of a fresh
 * view model. The row labels, the re-arm button's text and the alerts footer are read in the
 * constructor alone, so a later apply() does not change them.
 */
#include "Screens/Settings/SettingsUsageView.h"

#include "Kit/Typography.h"
#include "Kit/Widgets/Texts.h"

SettingsUsageView::SettingsUsageView(const SettingsUsageViewModel& vm, Actions a, QWidget* parent)
    : SettingsForm(parent) {
    setObjectName(QStringLiteral("settingsUsage"));

    SettingsSection* budget = addSection(QStringLiteral("Daily budget"));
    workDays_ = new PickerBox<int64_t>(a.workDays, this);
    budget->addRow(vm.workDays.label, workDays_);
    budgetNote_ = new SecondaryLabel(QString(), Typography::caption(), this);
    budgetNote_->setWordWrap(true);
    budget->addWide(budgetNote_);

    SettingsSection* alerts = addSection(QStringLiteral("Alerts"));
    amber_ = new PickerBox<double>(a.amber, this);
    alerts->addRow(vm.amber.label, amber_);
    red_ = new PickerBox<double>(a.red, this);
    alerts->addRow(vm.red.label, red_);
    notify_ = new ToggleRow(a.notifyLimits, this);
    alerts->addWide(notify_);
    rearm_ = new QPushButton(vm.rearm, this);
    // In a QDialog a push button is auto-default unless told otherwise, and Return could then
    // press it.
    rearm_->setAutoDefault(false);
    connect(rearm_, &QPushButton::clicked, this, a.rearm);
    alerts->addRow(QString(), rearm_);
    alerts->setFooter(vm.alertsFooter);

    SettingsSection* figures = addSection(QStringLiteral("Figures"));
    refresh_ = new PickerBox<double>(a.usageRefreshSeconds, this);
    figures->addRow(vm.refresh.label, refresh_);
    recent_ = new PickerBox<int64_t>(a.recentHours, this);
    figures->addRow(vm.recent.label, recent_);

    // Kept as a member, unlike the other sections, because apply() sets its footer again.
    planSection_ = addSection(QStringLiteral("Plan limits"));
    planLimits_ = new ToggleRow(a.planLimits, this);
    planSection_->addWide(planLimits_);
    finish();
    // Last, because apply() dereferences the controls made above.
    apply(vm);
}

void SettingsUsageView::apply(const SettingsUsageViewModel& vm) {
    workDays_->apply(vm.workDays);
    budgetNote_->setText(vm.budgetNote);
    amber_->apply(vm.amber);
    red_->apply(vm.red);
    notify_->apply(vm.notify);
    refresh_->apply(vm.refresh);
    recent_->apply(vm.recent);
    planLimits_->apply(vm.planLimits);
    planSection_->setFooter(vm.planLimitsFooter);
}
