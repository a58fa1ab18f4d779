/*
 * Maps chart ranges and appearances to their lengths in seconds and display labels, with a
 * fallback for values outside the enums.
 */
#include "Model/ModelTypes.h"

double ChartRanges::span(ChartRange range) {
    switch (range) {
    case ChartRange::live: return 300;
    case ChartRange::hour: return 3600;
    case ChartRange::day: return 86400;
    case ChartRange::week: return 604800;
    }
    // Reached only by a value that matches no enumerator, such as one cast from an integer; it is
    // treated as `live`.
    return 300;
}

std::string_view ChartRanges::title(ChartRange range) {
    switch (range) {
    case ChartRange::live: return "Live";
    case ChartRange::hour: return "1 h";
    case ChartRange::day: return "24 h";
    case ChartRange::week: return "7 d";
    }
    return "Live";
}

std::string_view appearanceTitle(AppAppearance appearance) {
    switch (appearance) {
    case AppAppearance::automatic: return "Automatic";
    case AppAppearance::light: return "Light";
    case AppAppearance::dark: return "Dark";
    }
    return "Automatic";
}
