/*
 * Words a CPU reading for table cells and the per-core popover, and picks a core's colour. The
 * popover's headline takes its share from the table cell's own rule, so both show the same
 * percentage.
 */
#include "Kit/CpuFigure.h"

#include "Kit/Fmt.h"

#include <algorithm>

namespace CpuFigures {

CpuFigure cell(std::optional<double> perCore, std::optional<int> cores, int activeCores) {
    if (!perCore) return {QStringLiteral("–"), std::nullopt};
    const int count = cores.value_or(activeCores);
    // Counts below 2, zero and negative ones included, divide by 1. A reading of 250 on 8 cores
    // gives 31.25, shown as 31%, with "2.5 of 8 cores" beside it.
    const int divisor = count >= 2 ? count : 1;
    CpuFigure figure{Fmt::cpu(std::min(*perCore / divisor, 100.0)), std::nullopt};
    if (*perCore >= 10) figure.cores = Fmt::cores(*perCore, cores, activeCores);
    return figure;
}

CpuFigure cell(const CoresSpec& spec, int activeCores) {
    CpuFigure figure = cell(spec.perCore, spec.cores, activeCores);
    if (spec.perCore) {
        figure.popover = spec;
        // Set on the copy, so whatever `machineCores` the caller's spec held is replaced.
        figure.popover->machineCores = activeCores;
    }
    return figure;
}

CoresText coresText(const QString& title, std::optional<double> perCore, std::optional<int> cores, bool vm,
                    int activeCores) {
    const int count = cores.value_or(activeCores);
    CoresText text;
    if (perCore) {
        text.headline = title + QStringLiteral(": ") + cell(perCore, cores, activeCores).share;
        text.busy = Fmt::cores(*perCore, cores, activeCores) + QStringLiteral(" busy");
        if (!vm)
            text.footnote = QStringLiteral(
                "Linux moves a process between cores as it runs, so its own use can’t be "
                "split by core.");
    }
    if (!vm) text.subtitle = QStringLiteral("Each of this computer’s %1 cores, for everything running").arg(count);
    else if (title == QStringLiteral("This VM"))
        text.subtitle = QStringLiteral("Each of its %1 virtual cores").arg(count);
    else text.subtitle = QStringLiteral("The VM’s %1 cores, shared by all its containers").arg(count);
    return text;
}

Theme::Paint coreLevel(double percent) {
    // The highest limit must be tested first, or 95 would come out amber.
    if (percent >= 90) return Theme::Token::red;
    if (percent >= 60) return Theme::Token::amber;
    return Theme::Token::process;
}

} // namespace CpuFigures
