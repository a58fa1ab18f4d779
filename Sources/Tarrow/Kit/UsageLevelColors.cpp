/*
 * Translates the settings' level to Theme's own level type; anything but red or amber gets the ok
 * paint.
 */
#include "Kit/UsageLevelColors.h"

namespace Theme {

Paint usage(UsageSettings::Level level) {
    switch (level) {
    case UsageSettings::Level::red: return usage(UsageLevel::red);
    case UsageSettings::Level::amber: return usage(UsageLevel::amber);
    case UsageSettings::Level::ok: break;
    }
    return usage(UsageLevel::ok);
}

} // namespace Theme
