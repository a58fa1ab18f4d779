/*
 * Turns raw numbers and ids into short display text. The number functions pick a unit or precision
 * by the size of the value, and handle values that cannot be cast to a 64-bit integer before any
 * cast. The id functions split a model id at its dashes and rebuild it, or look an entry point up
 * in a fixed table, and hand back the id itself when they do not recognise it. Nothing is kept
 * between calls.
 */
#include "Usage/UsageText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

namespace PlanMath {

namespace {

std::string format(const char* pattern, double value) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

// Splits at dashes and drops empty pieces, so "4--5-" gives "4" and "5". The pieces are views into
// `text`, which must outlive them.
std::vector<std::string_view> pieces(std::string_view text) {
    std::vector<std::string_view> out;
    while (!text.empty()) {
        size_t dash = text.find('-');
        if (dash != 0) out.push_back(text.substr(0, dash));
        if (dash == std::string_view::npos) break;
        text.remove_prefix(dash + 1);
    }
    return out;
}

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

std::string capitalised(std::string_view word) {
    std::string out(word);
    if (!out.empty() && out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 'a' + 'A');
    return out;
}

// Finds family and version in either order: claude-opus-4-5-20251001 gives "Opus 4.5" and
// claude-3-5-sonnet-20241022 gives "Sonnet 3.5". Without a family the whole id comes back,
// including whatever stands before `at`.
std::string claudeName(std::string_view model, size_t at) {
    std::string_view text = model.substr(at);
    // Otherwise the 5 in "claude-opus-4-5@20251001" would stay joined to what follows and not
    // count as a number.
    if (size_t cut = text.find_first_of("@:"); cut != std::string_view::npos) text = text.substr(0, cut);
    auto parts = pieces(text);
    if (parts.size() < 2) return std::string(model);
    std::optional<std::string_view> family;
    std::vector<std::string_view> numbers;
    for (size_t i = 1; i < parts.size(); ++i) {
        std::string_view part = parts[i];
        bool letters = std::all_of(part.begin(), part.end(), isAsciiLetter);
        // The first all-letter piece wins; one starting with v needs at least four letters.
        if (!family && letters && part.size() >= 2 && (part[0] != 'v' || part.size() >= 4)) family = part;
        // At most two digits, which keeps an eight-digit date out of the version.
        if (part.size() <= 2 && std::all_of(part.begin(), part.end(), isAsciiDigit)) numbers.push_back(part);
    }
    if (!family) return std::string(model);
    std::string out = capitalised(*family);
    // Appended piece by piece: GCC 12 at -O3 wrongly flags `" " + string&&` as an overlapping copy.
    if (!numbers.empty()) out.append(" ").append(numbers[0]);
    if (numbers.size() >= 2) out.append(".").append(numbers[1]);
    return out;
}

} // namespace

std::string count(int64_t tokens) {
    if (tokens < 1'000) return std::to_string(tokens);
    const double n = static_cast<double>(tokens);
    // The unit is chosen before rounding, so 9,999 reads "10.0k" and 999,999 reads "1000k".
    if (tokens < 10'000) return format("%.1fk", n / 1e3);
    if (tokens < 1'000'000) return format("%.0fk", n / 1e3);
    if (tokens < 10'000'000) return format("%.1fM", n / 1e6);
    if (tokens < 1'000'000'000) return format("%.0fM", n / 1e6);
    if (tokens < 10'000'000'000) return format("%.1fB", n / 1e9);
    return format("%.0fB", n / 1e9);
}

std::string pct(std::optional<double> percent) {
    if (!percent || !std::isfinite(*percent)) return "\u2013";
    if (*percent >= 10) {
        // Beyond the 64-bit range the rounded value is written as a whole double.
        double whole = std::round(*percent);
        if (whole < 9.2e18) return std::to_string(static_cast<int64_t>(whole)) + "%";
        return format("%.0f%%", whole);
    }
    // One decimal place, and %g then drops a trailing zero: 9.04 reads "9%", and 9.96 reads "10%".
    double rounded = std::round(*percent * 10) / 10;
    if (rounded == 0) rounded = 0; // -0.04 rounds to -0, shown as 0%, not -0%
    return format("%g%%", rounded);
}

std::string duration(double seconds) {
    if (std::isnan(seconds) || seconds < 0) seconds = 0;
    // Stops infinity and huge values here, since casting them to int64_t below would be undefined.
    if (!(seconds < 9.2e18)) return "\u2014";
    // The cast cuts rather than rounds: 119 seconds give "1 min".
    auto whole = [&](double unit) { return std::to_string(static_cast<int64_t>(seconds / unit)); };
    if (seconds < 60) return whole(1) + " s";
    if (seconds < 3600) return whole(60) + " min";
    if (seconds < 86400) return whole(3600) + " h";
    return whole(86400) + " d";
}

std::string prettyModel(std::string_view model) {
    if (model.starts_with("gpt-")) {
        auto parts = pieces(model.substr(4));
        std::string out = "GPT-";
        if (!parts.empty()) out += parts[0];
        // Only the first letter of each later piece changes, and spaces replace the remaining
        // dashes.
        for (size_t i = 1; i < parts.size(); ++i) out.append(" ").append(capitalised(parts[i]));
        return out;
    }
    if (model.starts_with("codex-")) return "Codex " + std::string(model.substr(6));
    // Matches anywhere in the id, so a prefix before "claude-" does not prevent a short name.
    if (size_t at = model.find("claude-"); at != std::string_view::npos) return claudeName(model, at);
    return std::string(model);
}

std::string prettyEntry(std::string_view entry) {
    static constexpr std::pair<std::string_view, std::string_view> labels[] = {
        {"claude-desktop", "Desktop app"}, {"cli", "Terminal (CLI)"},          {"claude-vscode", "VS Code"},
        {"sdk-ts", "Agent SDK (TS)"},      {"sdk-py", "Agent SDK (Py)"},       {"sdk-cli", "Agent SDK"},
        {"remote", "Remote / web"},        {"dev-container", "Dev container"},
    };
    for (const auto& [id, label] : labels)
        if (id == entry) return std::string(label);
    return std::string(entry);
}

} // namespace PlanMath
