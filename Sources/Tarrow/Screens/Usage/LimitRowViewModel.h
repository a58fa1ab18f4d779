#pragma once
// One plan limit as a line: its name and note, a bar of how much is used, and the figure in
// the colour of its level. The Overview and Models tabs list their limits with it.

#include "Kit/UsageLevelColors.h"
#include "Usage/Plan.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <optional>

struct LimitRowViewModel {
    QString id;
    QString title;
    QString note;
    double fraction = 0;
    Theme::Paint barColor = Theme::Token::accent;
    QString figure;                          // "43% used", "No reading"
    bool emphasised = false;                 // semibold above ok
    std::optional<Theme::Paint> figureColor; // none: the primary colour; see `secondary`
    bool secondary = false;                  // no reading: the secondary colour

    static LimitRowViewModel build(QString id, QString title, QString note, std::optional<double> pct,
                                   const UsageSettings& settings);
    bool operator==(const LimitRowViewModel&) const = default;
};

namespace LimitRows {

// "Resets Fri 09:00", or `fallback` without a reset time.
QString resets(const std::optional<Instant>& at, Instant now, const QString& fallback, const QTimeZone& zone,
               const QLocale& locale);
// One row per model window of the plan, in its order: "<model> this week".
std::vector<LimitRowViewModel> modelRows(const std::optional<Plan>& plan, const UsageSettings& settings, Instant now,
                                         const QTimeZone& zone, const QLocale& locale, const QString& suffix);

} // namespace LimitRows
