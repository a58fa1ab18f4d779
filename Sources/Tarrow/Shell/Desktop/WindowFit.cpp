/*
 * Judges whether a saved window frame can still be used, centres a default one when it cannot, and
 * turns frames into text and back. A kept text goes through fromText, and its rectangle through
 * frame, which asks isReachable whether the title strip can be grabbed. Mirrored rectangles are
 * straightened for that test, but a usable saved frame is returned just as it came, so the caller
 * must cope with a negative width or height.
 */
#include "Shell/Desktop/WindowFit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace WindowFit {

namespace {

Rect standardized(Rect r) {
    if (r.width < 0) {
        r.x += r.width;
        r.width = -r.width;
    }
    if (r.height < 0) {
        r.y += r.height;
        r.height = -r.height;
    }
    return r;
}

} // namespace

bool isReachable(const Rect& window, const std::vector<Rect>& screens) {
    Rect frame = standardized(window);
    // A window 100 wide needs all 100 on one screen, one 800 wide needs 120.
    const double needWidth = std::min(grabWidth, frame.width);
    for (const Rect& screenArea : screens) {
        Rect screen = standardized(screenArea);
        // The strip: the window's full width, the top 28 points.
        double left = std::max(frame.x, screen.x);
        double right = std::min(frame.x + frame.width, screen.x + screen.width);
        double top = std::max(frame.y, screen.y);
        // On a screen 1080 high, a window at y 1055 has its strip cut from 28 to 25, which is
        // enough; at y 1065 only 15 remain and the screen does not count.
        double bottom = std::min(frame.y + titleStripHeight, screen.y + screen.height);
        double width = right - left, height = bottom - top;
        if (!(width > 0 && height > 0)) continue; // no overlap (or not a number)
        if (width >= needWidth && height >= grabHeight) return true;
    }
    return false;
}

Rect frame(const std::optional<Rect>& saved, const std::vector<Rect>& screens, const std::optional<Rect>& main,
           Size defaultSize, Size minSize) {
    // Written so that a not-a-number anywhere fails the test.
    if (saved && std::fabs(saved->width) >= minimumShare * minSize.width &&
        std::fabs(saved->height) >= minimumShare * minSize.height && isReachable(*saved, screens))
        return *saved;

    Rect area = main               ? standardized(*main)
                : !screens.empty() ? standardized(screens.front())
                                   : Rect{0, 0, defaultSize.width, defaultSize.height};
    // The default size is cut to the area, but minSize is not applied here.
    Size size{std::min(area.width, defaultSize.width), std::min(area.height, defaultSize.height)};
    // std::round takes halves away from zero.
    double x = std::round(area.x + area.width / 2 - size.width / 2);
    // An area at y 40, 1040 high, with a window 700 high gives 40 + 520 - 350 = 210.
    double y = std::round(area.y + area.height / 2 - size.height / 2);
    return Rect{x, y, size.width, size.height};
}

std::string toText(const Rect& frame) {
    auto number = [](double value) {
        char buffer[32];
        // Seventeen significant digits let the text be read back as the very same double.
        std::snprintf(buffer, sizeof buffer, "%.17g", value);
        return std::string(buffer);
    };
    return "{{" + number(frame.x) + ", " + number(frame.y) + "}, {" + number(frame.width) + ", " +
           number(frame.height) + "}}";
}

std::optional<Rect> fromText(std::string_view text) {
    double values[4] = {0, 0, 0, 0};
    const std::string copy(text);
    const char* at = copy.c_str();
    // Braces and commas are skipped, not checked: "{{10, 20}, {800, 600}}" gives 10, 20, 800, 600.
    // Reading stops at the end or at a lone sign, and the rest stay 0.
    for (double& value : values) {
        while (*at && !std::strchr("+-.0123456789", *at)) ++at;
        if (!*at) break;
        char* end = nullptr;
        value = std::strtod(at, &end);
        if (end == at) break;
        at = end;
    }
    const Rect frame{values[0], values[1], values[2], values[3]};
    // The negated comparison also turns away a width or height that is not a number; a negative
    // one passes.
    if (!std::isfinite(frame.x) || !std::isfinite(frame.y) || !(std::fabs(frame.width) > 0) ||
        !(std::fabs(frame.height) > 0) || !std::isfinite(frame.width) || !std::isfinite(frame.height))
        return std::nullopt;
    return frame;
}

} // namespace WindowFit
