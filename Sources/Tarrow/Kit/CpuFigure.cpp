#include "Kit/CpuFigure.h"

#include "Kit/Fmt.h"

#include <algorithm>

namespace CpuFigures {

CpuFigure cell(std::optional<double> perCore, std::optional<int> cores, int activeCores) {
    if (!perCore) return {QStringLiteral("–"), std::nullopt};
    const int count = cores.value_or(activeCores);
    const int divisor = count >= 2 ? count : 1;
    CpuFigure figure{Fmt::cpu(std::min(*perCore / divisor, 100.0)), std::nullopt};
    if (*perCore >= 10) figure.cores = Fmt::cores(*perCore, cores, activeCores);
    return figure;
}

Theme::Paint coreLevel(double percent) {
    if (percent >= 90) return Theme::Token::red;
    if (percent >= 60) return Theme::Token::amber;
    return Theme::Token::process;
}

} // namespace CpuFigures
