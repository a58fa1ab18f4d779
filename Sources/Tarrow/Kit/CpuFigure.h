#pragma once
// How a CPU reading reads in a table cell and how busy a core looks: pure rules shared by the
// tables of the screens and the per-core views.

#include "Kit/Theme.h"

#include <QString>

#include <cstdint>
#include <optional>

// What the per-core popover of a CPU figure shows.
struct CoresSpec {
    QString title;
    std::optional<double> perCore; // percent of one core; none: no header and no footnote
    std::optional<int> cores;      // none: this computer's
    std::optional<int32_t> vmPID;  // the virtual machine's process; none: this computer's cores
    int machineCores = 0;          // this computer's cores, as the model knows them (the demo's are made up)
    bool operator==(const CoresSpec&) const = default;
};

struct CpuFigure {
    QString share;                    // share of the machine (or of the given cores), "–" with no reading
    std::optional<QString> cores;     // "2.5 of 8 cores" from 10 % of one core up
    std::optional<CoresSpec> popover; // what resting the pointer on the figure opens; none without a reading
    bool operator==(const CpuFigure&) const = default;
};

namespace CpuFigures {

// A reading in percent of one core, shared over `cores` (else the machine's `activeCores`),
// capped at 100 %.
CpuFigure cell(std::optional<double> perCore, std::optional<int> cores, int activeCores);
// The same figure for a table row, with the per-core popover it opens.
CpuFigure cell(const CoresSpec& spec, int activeCores);
// The per-core popover's texts. `vm`: the cores are a virtual machine's; `title` "This VM"
// marks the machine itself.
struct CoresText {
    std::optional<QString> headline; // "ubuntu-dev: 31%", with a reading only
    std::optional<QString> busy;     // "2.5 of 8 cores busy", with a reading only
    QString subtitle;
    std::optional<QString> footnote; // with a reading of this computer's cores only
    bool operator==(const CoresText&) const = default;
};
CoresText coresText(const QString& title, std::optional<double> perCore, std::optional<int> cores, bool vm,
                    int activeCores);
// The colour of a core's load: red from 90 %, amber from 60 %, else the process colour.
Theme::Paint coreLevel(double percent);

} // namespace CpuFigures
