#pragma once
// How what closed sessions left running is told, the same on every screen that tells it.

#include "Activity/ActivityModel.h"

#include <QString>

#include <vector>

namespace LeftoverText {

// "2 node, Redis, 10x": up to three names, a count before a repeated one, in name order.
QString names(const std::vector<TrackedResource>& items);
// "Left running: " and the names.
QString title(const std::vector<TrackedResource>& items);
// "Started by 2 sessions that have since closed. They still use 1.2 GB of memory."
QString detail(const std::vector<TrackedResource>& items);

} // namespace LeftoverText
