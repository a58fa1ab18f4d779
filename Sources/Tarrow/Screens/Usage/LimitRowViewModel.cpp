/*
 * Builds the lines that show how much of a plan limit is used. `modelRows` goes through the plan's
 * model windows, words each reset time with `resets` and hands the rest to
 * `LimitRowViewModel::build`, which takes the bar colour, emphasis and figure colour from a single
 * level. A missing percentage is passed along as such, so that it reads "No reading" and not 0%
 * used.
 */
#include "Screens/Usage/LimitRowViewModel.h"

#include "Kit/Fmt.h"
#include "Usage/UsageText.h"

#include <cmath>

LimitRowViewModel LimitRowViewModel::build(QString id, QString title, QString note, std::optional<double> pct,
                                           const UsageSettings& settings) {
    const UsageSettings::Level level = settings.level(pct);
    LimitRowViewModel row;
    row.id = std::move(id);
    row.title = std::move(title);
    row.note = std::move(note);
    // Not capped here: 43 gives 0.43, and 120 would give 1.2.
    row.fraction = pct ? *pct / 100 : 0;
    row.barColor = Theme::usage(level);
    row.emphasised = level != UsageSettings::Level::ok;
    // Returns before the figure colours are set, so `secondary` alone decides how this figure
    // looks.
    if (!pct) {
        row.figure = QStringLiteral("No reading");
        row.secondary = true;
        return row;
    }
    row.figure = QString::fromStdString(PlanMath::pct(*pct)) + QStringLiteral(" used");
    if (level == UsageSettings::Level::amber) row.figureColor = Theme::Paint(Theme::Token::amber);
    if (level == UsageSettings::Level::red) row.figureColor = Theme::Paint(Theme::Token::red);
    return row;
}

namespace LimitRows {

QString resets(const std::optional<Instant>& at, Instant now, const QString& fallback, const QTimeZone& zone,
               const QLocale& locale) {
    if (!at) return fallback;
    auto dateTime = [&](Instant instant) {
        return QDateTime::fromMSecsSinceEpoch(std::llround(instant.milliseconds()), zone);
    };
    return QStringLiteral("Resets ") + Fmt::clock(dateTime(*at), dateTime(now), zone, locale);
}

std::vector<LimitRowViewModel> modelRows(const std::optional<Plan>& plan, const UsageSettings& settings, Instant now,
                                         const QTimeZone& zone, const QLocale& locale, const QString& suffix) {
    std::vector<LimitRowViewModel> rows;
    if (!plan) return rows;
    // A window without a model name goes by its label, and one without a reset time gets an empty
    // note through the empty fallback.
    for (const PlanWindow& window : plan->modelWindows())
        rows.push_back(LimitRowViewModel::build(
            QString::fromStdString(window.kind),
            QString::fromStdString(window.modelName().value_or(window.label)) + suffix,
            resets(window.resetsAt, now, QString(), zone, locale), window.percentUsed, settings));
    return rows;
}

} // namespace LimitRows
