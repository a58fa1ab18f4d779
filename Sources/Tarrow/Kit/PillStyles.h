#pragma once
// What the pills and badges show for a value of the model: their texts and colours, chosen
// here as pure functions so each rule is tested without painting.

#include "Kit/Theme.h"

#include "Environments/Environments.h"

#include <QString>

#include <optional>

struct PillStyle {
    QString text;
    Theme::Paint color = Theme::Token::gray;
    std::optional<Theme::Paint> text2; // the text's colour when it differs from `color`
    bool dot = false;
    bool operator==(const PillStyle&) const = default;
};

struct BadgeStyle {
    QString label;
    Theme::Paint color = Theme::Token::gray;
    QString accessibleName;
    bool operator==(const BadgeStyle&) const = default;
};

namespace PillStyles {

// "!" for what was left running, else "VM", "DC" (dev container), "CT" or "PR".
BadgeStyle kind(Resource::Kind kind, bool leftover, bool dev);

} // namespace PillStyles
