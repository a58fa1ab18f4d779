/*
 * Checks the pills and badges that describe a session: its state, how a resource is linked to it,
 * and which assistant runs it. Most checks compare a whole PillStyle or BadgeStyle, so a change to
 * any compared member shows up here.
 */
#include "Kit/SessionStyles.h"

#include <gtest/gtest.h>

namespace {

using Theme::Paint;
using Theme::Token;

TEST(SessionStyles, StatePills) {
    using State = SessionInfo::State;
    EXPECT_EQ(SessionStyles::state(State::working, 0),
              (PillStyle{"Working", Token::working, Paint(Token::accent), true}));
    EXPECT_EQ(SessionStyles::state(State::waiting, 0),
              (PillStyle{"Waiting for you", Token::waiting, Paint(Token::amber), true}));
    // 125 seconds hold two whole minutes, and the 5 left over are dropped. The background pill
    // below gets the same 125 and shows no time.
    EXPECT_EQ(SessionStyles::state(State::idle, 125),
              (PillStyle{"Idle 2 min", Token::idle, Paint(Token::secondary), true}));
    EXPECT_EQ(SessionStyles::state(State::background, 125),
              (PillStyle{"Background", Token::idle, Paint(Token::secondary), true}));
}

TEST(SessionStyles, LinkPillsReadOnlyHowTheLinkWasMade) {
    // With no link, the flag alone picks the text.
    EXPECT_EQ(SessionStyles::link(std::nullopt, false).text, "Not Claude");
    EXPECT_EQ(SessionStyles::link(std::nullopt, true),
              (PillStyle{"Not an agent", Token::gray, Paint(Token::secondary), false}));
    // One link serves all three checks and only its how changes between them, so the differences
    // in text and colour come from how.
    Attribution link;
    link.how = Attribution::How::child;
    link.started = false;
    link.command = "npm test";
    EXPECT_EQ(SessionStyles::link(link, true), (PillStyle{"Child process", Token::accent, std::nullopt, false}));
    link.how = Attribution::How::hook;
    EXPECT_EQ(SessionStyles::link(link, false), (PillStyle{"Hook", Token::accent, std::nullopt, false}));
    link.how = Attribution::How::history;
    EXPECT_EQ(SessionStyles::link(link, false), (PillStyle{"History", Token::waiting, Paint(Token::amber), false}));
}

TEST(SessionStyles, AssistantBadges) {
    EXPECT_EQ(SessionStyles::assistant(Assistant::claude), (BadgeStyle{"Claude", Token::claude, "Claude"}));
    EXPECT_EQ(SessionStyles::assistant(Assistant::codex), (BadgeStyle{"Codex", Token::codex, "Codex"}));
}

} // namespace
