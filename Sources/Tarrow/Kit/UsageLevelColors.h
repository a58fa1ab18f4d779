#pragma once
// The colour of a usage level as the settings' thresholds give it (Theme's usage colours by
// the model's level type). Apart from Theme.h, which moc reads and which stays free of the
// core's headers.

#include "Kit/Theme.h"
#include "Usage/Plan.h"

namespace Theme {

Paint usage(UsageSettings::Level level);

} // namespace Theme
