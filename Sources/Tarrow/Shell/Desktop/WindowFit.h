#pragma once
// Where the main window opens: its saved frame while that is still usable on the current
// screens, otherwise centred on the main screen at its default size. Pure geometry in the
// desktop's coordinates, where y grows downwards: a rectangle's top edge is its smallest y.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace WindowFit {

struct Size {
    double width = 0;
    double height = 0;

    bool operator==(const Size&) const = default;
};

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0; // a negative width or height counts as the mirror image
    double height = 0;

    bool operator==(const Rect&) const = default;
};

// Share of the minimum size a saved frame must keep in each dimension.
inline constexpr double minimumShare = 0.5;
// The title strip along the window's top edge, and how much of it must lie on one screen.
inline constexpr double titleStripHeight = 28;
inline constexpr double grabWidth = 120; // or the whole width of a narrower window
inline constexpr double grabHeight = 20;

// The frame to open the window with. `screens` and `main` are the screens' available areas.
Rect frame(const std::optional<Rect>& saved, const std::vector<Rect>& screens, const std::optional<Rect>& main,
           Size defaultSize, Size minSize);

// True when the window's title strip can be grabbed on one of the screens.
bool isReachable(const Rect& frame, const std::vector<Rect>& screens);

// A frame as the settings keep it: "{{x, y}, {width, height}}".
std::string toText(const Rect& frame);
// The numbers of a kept frame in that order, missing ones 0. No frame when the text holds
// an empty rectangle (no width or no height), as an unreadable text does.
std::optional<Rect> fromText(std::string_view text);

} // namespace WindowFit
