#pragma once
// The desktop's screens as the model's window rules see them. A screen's number is taken
// from its name, so that a setting naming a screen finds it again when screens come and go
// or change their order.

#include "Model/WindowSystem.h"

#include <optional>
#include <vector>

class QScreen;

namespace ScreenAreas {

int64_t number(const QScreen& screen);
ScreenArea of(const QScreen& screen);
// Every screen in the system's order; the primary one, when there is one.
std::vector<ScreenArea> all();
std::optional<ScreenArea> primary();

} // namespace ScreenAreas
