#pragma once
// How a CPU reading reads in a table cell and how busy a core looks: pure rules shared by the
// tables of the screens and the per-core views.

#include "Kit/Theme.h"

#include <QString>

#include <optional>

struct CpuFigure {
    QString share;                // share of the machine (or of the given cores), "–" with no reading
    std::optional<QString> cores; // "2.5 of 8 cores" from 10 % of one core up
    bool operator==(const CpuFigure&) const = default;
};

namespace CpuFigures {

// A reading in percent of one core, shared over `cores` (else the machine's `activeCores`),
// capped at 100 %.
CpuFigure cell(std::optional<double> perCore, std::optional<int> cores, int activeCores);
// The colour of a core's load: red from 90 %, amber from 60 %, else the process colour.
Theme::Paint coreLevel(double percent);

} // namespace CpuFigures
