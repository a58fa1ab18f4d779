/*
 * Gives each storage level its label, symbol, colours and explanation in one place. The label and
 * bar colour come from the scan model and the theme, so they match other users of those, while the
 * rest is set here.
 */
#include "Kit/LevelStyles.h"

namespace LevelStyles {

using Token = Theme::Token;

// The `extern` declaration in the header gives this constant external linkage; a const at
// namespace scope is otherwise private to its file.
const char* const helpNote = "Each bar’s length shows its size compared with the largest row in the list.";

LevelStyle of(Level level) {
    const QString label =
        QString::fromUtf8(ZovazozErar::label(level).data(), qsizetype(ZovazozErar::label(level).size()));
    // Without a default case, a compiler that warns about unhandled enum values can point out a
    // level added later.
    switch (level) {
    case Level::safe:
        return {label, QStringLiteral("circle-fill"), Token::accent, Theme::bar(level),
                QStringLiteral("Rebuilt automatically or temporary: caches, old versions, closed sessions’ temp files. "
                               "Selected for you; clearing them loses nothing you made.")};
    case Level::review:
        return {label, QStringLiteral("circle-fill"), Token::review, Theme::bar(level),
                QStringLiteral("Your own work or history: images, older chats, worktrees, test output. Never selected "
                               "for you. Press Check… on any of them, or Go through them on Overview, and the app "
                               "checks each one for you (for example, asking git whether a worktree has unsaved "
                               "work) and shows what it found before you decide.")};
    case Level::keep:
        // The hollow circle tells this level from the filled ones by shape as well as by colour.
        return {label, QStringLiteral("circle"), Token::keep, Theme::bar(level),
                QStringLiteral("Never removed: memories, settings, skills, plugins, the app’s VM image.")};
    case Level::inUse:
        return {label, QStringLiteral("lock-fill"), Token::inUse, Theme::bar(level),
                QStringLiteral("Belongs to something running now, such as an open session or the Claude app. Can’t "
                               "be selected until it stops.")};
    }
    // Reached only for a value outside the listed levels; the texts are then empty and the colours
    // are the struct's defaults.
    return {};
}

// The array is static, so the returned reference stays valid for the whole run.
const std::array<Level, 4>& legendOrder() {
    static constexpr std::array<Level, 4> order{Level::safe, Level::review, Level::inUse, Level::keep};
    return order;
}

} // namespace LevelStyles
