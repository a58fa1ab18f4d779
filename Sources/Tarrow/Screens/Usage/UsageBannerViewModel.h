#pragma once
// A banner of the usage screens: a reading warning or a note, with its button when it has one.

#include "Kit/Theme.h"

#include <QString>

struct UsageBannerViewModel {
    enum class Action { none, setUp, hide };

    Theme::Paint color = Theme::Token::accent;
    QString title;
    QString detail;
    bool info = false; // the information symbol, not the warning triangle
    Action action = Action::none;
    bool operator==(const UsageBannerViewModel&) const = default;
};
