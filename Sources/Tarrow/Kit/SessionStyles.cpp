/*
 * Maps session states, links and assistants to the text and colours their pills and badges show.
 * The functions keep no state, so the same input gives the same style.
 */
#include "Kit/SessionStyles.h"

#include "Kit/Fmt.h"

namespace SessionStyles {

using Token = Theme::Token;

PillStyle state(SessionInfo::State state, double quietFor) {
    switch (state) {
    case SessionInfo::State::working:
        return {QStringLiteral("Working"), Token::working, Theme::Paint(Token::accent), true};
    case SessionInfo::State::waiting:
        return {QStringLiteral("Waiting for you"), Token::waiting, Theme::Paint(Token::amber), true};
    case SessionInfo::State::idle:
        // The one state that uses quietFor; the others have fixed text.
        return {QStringLiteral("Idle ") + Fmt::duration(quietFor), Token::idle, Theme::Paint(Token::secondary), true};
    case SessionInfo::State::background:
        return {QStringLiteral("Background"), Token::idle, Theme::Paint(Token::secondary), true};
    }
    // Reached only by a value outside the enum. The switch has no default, so a compiler can warn
    // about a state without a case.
    return {};
}

PillStyle link(const std::optional<Attribution>& link, bool codexEnabled) {
    // Settled before the switch, which dereferences the link.
    if (!link)
        return {codexEnabled ? QStringLiteral("Not an agent") : QStringLiteral("Not Claude"), Token::gray,
                Theme::Paint(Token::secondary), false};
    switch (link->how) {
    case Attribution::How::child: return {QStringLiteral("Child process"), Token::accent, std::nullopt, false};
    case Attribution::How::hook: return {QStringLiteral("Hook"), Token::accent, std::nullopt, false};
    case Attribution::How::history:
        return {QStringLiteral("History"), Token::waiting, Theme::Paint(Token::amber), false};
    }
    return {};
}

BadgeStyle assistant(Assistant assistant) {
    // Any value other than codex gets the Claude badge.
    if (assistant == Assistant::codex) return {QStringLiteral("Codex"), Token::codex, QStringLiteral("Codex")};
    return {QStringLiteral("Claude"), Token::claude, QStringLiteral("Claude")};
}

} // namespace SessionStyles
