/*
 * Builds the tab's widgets once and afterwards only refills, shows or hides them. The constructor
 * creates every row, including those with nothing to show yet, and ends by calling apply, which
 * each later redraw uses as well. apply keeps a copy of the view model in vm_, and the main
 * buttons of the hook and the plug-in read that copy when clicked to choose between reinstalling
 * and adding. Only the lines of the uninstall report are created anew, and only when they differ.
 */
#include "Screens/Settings/SettingsMonitoringView.h"

#include "Screens/Settings/CodexMonitoringSection.h"
#include "Screens/Settings/MonitoringRows.h"

#include "Kit/Typography.h"
#include "Kit/Widgets/Spinner.h"
#include "Kit/Widgets/Texts.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Wraps, because outcome messages and report lines can be longer than the form is wide.
SecondaryLabel* resultLabel(QWidget* parent) {
    auto* result = new SecondaryLabel(QString(), Typography::caption(), parent);
    result->setWordWrap(true);
    return result;
}

// Creates the widgets without texts or states; applyControl must run before the control is shown.
// The widget is the parent of everything in it and the context of both connections, so they end
// with it.
SettingsMonitoringView::Control makeControl(QWidget* parent, std::function<void()> primary,
                                            std::function<void()> remove) {
    SettingsMonitoringView::Control control;
    control.widget = new QWidget(parent);
    auto* row = new QHBoxLayout(control.widget);
    row->setContentsMargins(0, 0, 0, 0);
    control.busy = new Spinner(14, control.widget);
    row->addWidget(control.busy, 0, Qt::AlignVCenter);
    control.status = new SecondaryLabel(QString(), Typography::body(), control.widget);
    row->addWidget(control.status, 0, Qt::AlignVCenter);
    control.primary = new QPushButton(control.widget);
    // Inside a dialog a push button is auto-default, and Enter could press it while it has the
    // focus. Turned off here and for the other buttons, so that Enter does not start a removal or
    // reinstall.
    control.primary->setAutoDefault(false);
    QObject::connect(control.primary, &QPushButton::clicked, control.widget, std::move(primary));
    row->addWidget(control.primary, 0, Qt::AlignVCenter);
    control.remove = new QPushButton(control.widget);
    control.remove->setAutoDefault(false);
    QObject::connect(control.remove, &QPushButton::clicked, control.widget, std::move(remove));
    row->addWidget(control.remove, 0, Qt::AlignVCenter);
    return control;
}

void applyControl(const SettingsMonitoringView::Control& control, const SettingsMonitoringViewModel::Control& vm) {
    control.busy->setVisible(vm.busy);
    control.status->setText(vm.status);
    control.primary->setText(vm.primary);
    control.primary->setEnabled(vm.primaryEnabled);
    // No remove text means there is nothing to remove: the button is hidden and its old text
    // cleared.
    control.remove->setVisible(vm.remove.has_value());
    control.remove->setText(vm.remove.value_or(QString()));
    control.remove->setEnabled(vm.removeEnabled);
}

// A text in a row that shows only while there is one.
void showText(QWidget* row, QLabel* label, const std::optional<QString>& text) {
    // The row is hidden rather than just the label, so that no empty line stays in the section.
    label->setText(text.value_or(QString()));
    row->setVisible(text.has_value());
}

} // namespace

SettingsMonitoringView::SettingsMonitoringView(const SettingsMonitoringViewModel& vm, Actions a, QWidget* parent)
    : SettingsForm(parent) {
    setObjectName(QStringLiteral("settingsMonitoring"));

    // The main button's callback tests vm_.hook.remove at the moment of the click, not when the
    // form is built. One connection thus serves both states: with a remove text it reinstalls,
    // without one it adds. The actions are captured by copy, since the parameter is gone by then.
    SettingsSection* hook = addSection(vm.hookHeader);
    // "Reinstall" while the hook is in, else "Add…".
    hook_ = makeControl(
        this, [this, a] { vm_.hook.remove ? a.reinstallHook() : a.addHook(); }, a.removeHook);
    hook->addRow(vm.hookLabel, hook_.widget);
    hookVersion_ = new VersionRowsView(this);
    hookVersionRow_ = hook->addWide(hookVersion_);
    hookResult_ = resultLabel(this);
    hookResultRow_ = hook->addWide(hookResult_);
    lastRecorded_ = new ValueLabel(this);
    lastRecordedRow_ = hook->addRow(QStringLiteral("Last recorded"), lastRecorded_);
    hook->setFooter(vm.hookFooter);

    // Same arrangement as the hook's section, with vm_.plugin.remove deciding between reinstall
    // and install.
    SettingsSection* plugin = addSection(vm.pluginHeader);
    plugin_ = makeControl(
        this, [this, a] { vm_.plugin.remove ? a.reinstallPlugin() : a.installPlugin(); }, a.removePlugin);
    plugin->addRow(vm.pluginLabel, plugin_.widget);
    pluginVersion_ = new VersionRowsView(this);
    pluginVersionRow_ = plugin->addWide(pluginVersion_);
    pluginSessions_ = new PluginSessionRowsView(this);
    pluginSessionsRow_ = plugin->addWide(pluginSessions_);
    pluginResult_ = resultLabel(this);
    pluginResultRow_ = plugin->addWide(pluginResult_);
    planLimits_ = new ValueLabel(this);
    // This label and the next are taken from the first view model only; apply updates just the
    // values beside them.
    plugin->addRow(vm.planLimits.label, planLimits_);
    appAccess_ = new ValueLabel(this);
    plugin->addRow(vm.appAccess.label, appAccess_);
    plugin->setFooter(vm.pluginFooter);

    // The section is created even when Codex is off, from empty inputs, so that apply can fill and
    // show it later without changing the order of the sections.
    codex_ = new CodexMonitoringSection(vm.codex.value_or(CodexMonitoringViewModel::build({})), this);
    addSection(codex_);

    SettingsSection* uninstall = addSection(vm.uninstallHeader);
    uninstall_ = new QPushButton(vm.uninstallButton, this);
    uninstall_->setAutoDefault(false);
    connect(uninstall_, &QPushButton::clicked, this, a.uninstall);
    uninstall->addRow(vm.uninstallLabel, uninstall_);
    // An empty container for now; apply adds one label per line of the report.
    report_ = new QWidget(this);
    auto* reportLines = new QVBoxLayout(report_);
    reportLines->setContentsMargins(0, 0, 0, 0);
    reportLines->setSpacing(4);
    reportRow_ = uninstall->addWide(report_);
    uninstall->setFooter(vm.uninstallFooter);
    QLabel* command = uninstall->addFooterText(vm.commandFooter);
    command->setObjectName(QStringLiteral("uninstallCommand"));
    // Lets the user select and copy the command into a terminal, with the mouse or the keyboard.
    command->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    finish();
    // vm_ is still default-constructed here, so a report already present in vm counts as changed
    // and gets its labels.
    apply(vm);
}

void SettingsMonitoringView::apply(const SettingsMonitoringViewModel& vm) {
    // Has to be compared before vm_ is overwritten on the next line; afterwards the two would
    // always be equal.
    const bool reportChanged = vm.report != vm_.report;
    vm_ = vm;
    applyControl(hook_, vm.hook);
    // An absent value leaves the old contents in the widget, which does no harm because its row is
    // hidden right after.
    if (vm.hookVersion) hookVersion_->apply(*vm.hookVersion);
    hookVersionRow_->setVisible(vm.hookVersion.has_value());
    showText(hookResultRow_, hookResult_, vm.hookResult);
    if (vm.lastRecorded) lastRecorded_->setValue(vm.lastRecorded->value);
    lastRecordedRow_->setVisible(vm.lastRecorded.has_value());

    applyControl(plugin_, vm.plugin);
    if (vm.pluginVersion) pluginVersion_->apply(*vm.pluginVersion);
    pluginVersionRow_->setVisible(vm.pluginVersion.has_value());
    if (vm.pluginSessions) pluginSessions_->apply(*vm.pluginSessions);
    pluginSessionsRow_->setVisible(vm.pluginSessions.has_value());
    showText(pluginResultRow_, pluginResult_, vm.pluginResult);
    planLimits_->setValue(vm.planLimits.value);
    appAccess_->setValue(vm.appAccess.value);

    if (vm.codex) codex_->apply(*vm.codex);
    codex_->setVisible(vm.codex.has_value());

    if (reportChanged) {
        QLayout* lines = report_->layout();
        // takeAt gives null once the layout is empty, which ends the loop. It hands over only the
        // layout item, so the label and the item each have to be deleted.
        while (QLayoutItem* item = lines->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (const QString& line : vm.report) {
            QLabel* label = resultLabel(report_);
            label->setText(line);
            lines->addWidget(label);
        }
    }
    // Going from two lines to none clears the labels above and hides the row here.
    reportRow_->setVisible(!vm.report.empty());
}
