#include "Kit/NameOrder.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

// Sets the locale QLocale() gives for the test's length.
struct LocaleScope {
    explicit LocaleScope(const char* name) { QLocale::setDefault(QLocale(QString::fromLatin1(name))); }
    ~LocaleScope() { QLocale::setDefault(saved); }
    QLocale saved;
};

TEST(NameOrder, NumbersByValueThenLetters) {
    LocaleScope english("en_US");
    struct Case {
        const char* before;
        const char* after;
    };
    const Case cases[] = {
        {"Session 2", "Session 10"}, {"Session 9", "Session 10"},
        {"v1.9.2", "v1.10.0"},       {"alpha", "Beta"}, // case does not put capitals first
        {"Beta", "gamma"},           {"session 2", "Session 10"},
        {"Émile", "Eric"},    // an accent does not send a name to the end
        {"eclair", "éclair"}, // the plain letter first where nothing else differs
        {"Zürich", "Zuse"},          {"Émile", "Zoe"},
        {"日本", "日本語"},
    };
    for (const Case& c : cases) {
        EXPECT_LT(NameOrder::compare(c.before, c.after), 0) << c.before << " / " << c.after;
        EXPECT_GT(NameOrder::compare(c.after, c.before), 0) << c.after << " / " << c.before;
    }
    EXPECT_EQ(NameOrder::compare("Same", "Same"), 0);
}

TEST(NameOrder, FollowsTheLocale) {
    // Swedish sorts "ö" after "z"; German sorts it with "o".
    {
        LocaleScope swedish("sv_SE");
        EXPECT_GT(NameOrder::compare("öl", "zebra"), 0);
    }
    {
        LocaleScope german("de_DE");
        EXPECT_LT(NameOrder::compare("öl", "zebra"), 0);
    }
}

} // namespace
