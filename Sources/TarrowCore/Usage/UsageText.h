#pragma once
// The short forms in which token counts, percentages, lengths of time, model ids and entry
// points are shown everywhere: 12k, 43%, 5 min, Opus 4.5, Terminal (CLI).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace PlanMath {

// 999, 1.0k, 10k, 1000k, 1.0M, 25M, 3.4B; below 1,000 (negative counts too) the plain integer.
std::string count(int64_t tokens);
// "43%" from 42.5, "9.9%" from 9.94, "0%" from -0.04; "–" with no value or one that is not finite.
std::string pct(std::optional<double> percent);
// A whole number and one unit, cut toward zero: "59 s", "1 min", "23 h", "400 d". Negative
// and not-a-number values count as 0; an infinite or out-of-range value reads "—".
std::string duration(double seconds);
// "Opus 4.5" from claude-opus-4-5-20251001, "GPT-5.5 Codex" from gpt-5.5-codex; other ids unchanged.
std::string prettyModel(std::string_view model);
// "Terminal (CLI)" from cli, "VS Code" from claude-vscode, …; other ids unchanged.
std::string prettyEntry(std::string_view entry);

} // namespace PlanMath
