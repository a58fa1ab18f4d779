/*
 * Picks a badge's label, colour and accessible name in separate steps, because the same inputs
 * rank differently in each.
 */
#include "Kit/PillStyles.h"

namespace PillStyles {

using Token = Theme::Token;

BadgeStyle kind(Resource::Kind kind, bool leftover, bool dev) {
    BadgeStyle style;
    // The order decides overlaps: leftover hides the kind, and a VM stays "VM" even with `dev`
    // set.
    if (leftover) style.label = QStringLiteral("!");
    else if (kind == Resource::Kind::vm) style.label = QStringLiteral("VM");
    else if (dev) style.label = QStringLiteral("DC");
    else if (kind == Resource::Kind::container) style.label = QStringLiteral("CT");
    else style.label = QStringLiteral("PR");

    switch (kind) {
    case Resource::Kind::vm: style.color = Token::vm; break;
    case Resource::Kind::container: style.color = Token::container; break;
    case Resource::Kind::process: style.color = Token::process; break;
    }
    // Comes after the switch so that it replaces the kind's colour.
    if (leftover) style.color = Token::leftover;

    // `leftover` plays no part here: a container left running shows "!" but is still announced as
    // "Container".
    if (kind == Resource::Kind::vm) style.accessibleName = QStringLiteral("Virtual machine");
    else if (dev) style.accessibleName = QStringLiteral("Dev container");
    else if (kind == Resource::Kind::container) style.accessibleName = QStringLiteral("Container");
    else style.accessibleName = QStringLiteral("Process");
    return style;
}

} // namespace PillStyles
