/*
 * Turns the current usage settings into the texts, choices and selected values of the Usage tab.
 * build() works from Inputs alone and keeps nothing, so a changed setting shows only once it is
 * called again and its result applied. Each picker pairs the value to store with the text shown
 * for it.
 */
#include "Screens/Settings/SettingsUsageViewModel.h"

namespace {

// The stored number is the percentage itself, not a fraction: 85 becomes the value 85.0 with the
// text "85%".
std::vector<std::pair<double, QString>> percents(std::initializer_list<int> values) {
    std::vector<std::pair<double, QString>> out;
    for (int value : values) out.emplace_back(value, QString::number(value) + QLatin1Char('%'));
    return out;
}

} // namespace

SettingsUsageViewModel SettingsUsageViewModel::build(const Inputs& in) {
    std::vector<std::pair<int64_t, QString>> days;
    // n == 1 gives "1 day", n == 3 gives "3 days".
    for (int64_t n = 1; n <= 7; ++n)
        days.emplace_back(n, QString::number(n) + (n == 1 ? QStringLiteral(" day") : QStringLiteral(" days")));
    std::vector<std::pair<int64_t, QString>> hours;
    // The values are hours, so three days is stored as 72 and shown as "72 h".
    for (int64_t n : {1, 4, 12, 24, 72}) hours.emplace_back(n, QString::number(n) + QStringLiteral(" h"));
    // Designated initialisers must follow the order in which the struct declares its fields, so a
    // new field goes in the same place in both. The selected values are passed on as they are,
    // without a check that they are among the choices: the amber list has no 65, yet an amber of
    // 65 would still be handed to the picker.
    return {
        .workDays = {QStringLiteral("Working days"), std::move(days), in.usage.workDays},
        .budgetNote =
            QStringLiteral("Budget days run 24 hours from your weekly reset; the first %1 are working days. Each "
                           "working day\u2019s budget is what\u2019s left of the weekly limit, shared over the working "
                           "days left: a quiet day leaves more for the rest, a busy one less.")
                .arg(in.usage.workDays),
        .amber = {QStringLiteral("Amber at"), percents({50, 60, 70, 75, 80, 85}), in.usage.amber},
        .red = {QStringLiteral("Red at"), percents({70, 80, 85, 90, 95, 100}), in.usage.red},
        .notify = {QStringLiteral("Notify me at these levels"), in.notifyLimits},
        .rearm = QStringLiteral("Re-arm alerts"),
        .alertsFooter = QStringLiteral("For the 5-hour window, today\u2019s budget and the weekly limits. Each alert "
                                       "fires once per limit period."),
        .refresh = {QStringLiteral("Refresh usage every"),
                    {{30.0, QStringLiteral("30 seconds")},
                     {60.0, QStringLiteral("1 minute")},
                     {300.0, QStringLiteral("5 minutes")},
                     {1800.0, QStringLiteral("30 minutes")}},
                    in.usageRefreshSeconds},
        .recent = {QStringLiteral("Recent sessions"), std::move(hours), in.usage.recentHours},
        .planLimits = {QStringLiteral("Read plan limits through the status line"), in.planLimits},
        .planLimitsFooter =
            QString(in.connectorInstalled ? QString() : QStringLiteral("The companion plugin isn\u2019t installed. ")) +
            QStringLiteral("Claude Code passes plan limits only to its status line, so the companion plugin stands in "
                           "for yours and still shows it. It starts when a session next starts; turned off, your own "
                           "status line is put back exactly as it was."),
    };
}
