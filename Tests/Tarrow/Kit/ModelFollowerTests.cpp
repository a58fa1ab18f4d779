// A screen follows its model: built once at once, then once for each burst of the changes it
// names, queued after the burst; never for a change it does not name, nor once it is gone.
// Other sources of change join the same burst; a screen drawn only while shown catches up once
// as it is shown.

#include "Kit/ModelFollower.h"

#include <QCoreApplication>
#include <QWidget>
#include <QObject>
#include <QPointer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

class Source : public QObject {
    Q_OBJECT

signals:
    void first();
    void second();
    void unnamed();
};

TEST(ModelFollower, RefreshesOncePerBurstOfTheNamedChanges) {
    struct Step {
        const char* what;
        std::function<void(Source&, std::unique_ptr<QObject>&)> act;
        int refreshes; // in all, so far
    };
    const Step steps[] = {
        {"following builds the screen at once", [](Source&, std::unique_ptr<QObject>&) {}, 1},
        {"a change waits for the event loop", [](Source& s, std::unique_ptr<QObject>&) { emit s.first(); }, 1},
        {"then refreshes once", [](Source&, std::unique_ptr<QObject>&) { QCoreApplication::processEvents(); }, 2},
        {"a burst of both changes, three signals: once",
         [](Source& s, std::unique_ptr<QObject>&) {
             emit s.first();
             emit s.second();
             emit s.first();
             QCoreApplication::processEvents();
         },
         3},
        {"a change the screen does not name: nothing",
         [](Source& s, std::unique_ptr<QObject>&) {
             emit s.unnamed();
             QCoreApplication::processEvents();
         },
         3},
        {"a change after the refresh: again",
         [](Source& s, std::unique_ptr<QObject>&) {
             emit s.second();
             QCoreApplication::processEvents();
         },
         4},
        {"the screen goes with a refresh waiting: nothing more",
         [](Source& s, std::unique_ptr<QObject>& screen) {
             emit s.first();
             screen.reset();
             emit s.second();
             QCoreApplication::processEvents();
         },
         4},
    };
    Source source;
    auto screen = std::make_unique<QObject>();
    int refreshes = 0;
    follow(source, screen.get(), {&Source::first, &Source::second}, [&] { ++refreshes; });
    for (const Step& step : steps) {
        step.act(source, screen);
        EXPECT_EQ(refreshes, step.refreshes) << step.what;
    }
}

// A second model, the shell's own asking and the model's changes: one refresh for the burst.
TEST(ModelFollower, OtherSourcesShareTheBurst) {
    Source model, other;
    auto screen = std::make_unique<QObject>();
    int refreshes = 0;
    const RefreshAsk ask = follow(model, screen.get(), {&Source::first}, [&] { ++refreshes; });
    askOn(other, {&Source::first, &Source::second}, ask);
    askOn(other, &Source::unnamed, ask);
    ASSERT_EQ(refreshes, 1);

    emit model.first();
    emit other.second();
    emit other.unnamed();
    ask();
    EXPECT_EQ(refreshes, 1) << "waits for the event loop";
    QCoreApplication::processEvents();
    EXPECT_EQ(refreshes, 2);

    emit other.first();
    QCoreApplication::processEvents();
    EXPECT_EQ(refreshes, 3) << "another source alone";

    emit other.second();
    screen.reset();
    ask();
    QCoreApplication::processEvents();
    EXPECT_EQ(refreshes, 3) << "the screen went with a refresh waiting";
}

// A screen drawn only while it is on view: news that comes while it is hidden waits, and it
// is drawn once, as it is shown; a showing without news draws nothing.
TEST(ModelFollower, AHiddenScreenDrawsTheNewsOnceItIsShown) {
    Source model;
    QWidget screen;
    int refreshes = 0;
    bool drawnWhenShown = false;
    follow(
        model, &screen, {&Source::first, &Source::second},
        [&] {
            ++refreshes;
            drawnWhenShown = screen.isVisible();
        },
        whileShown(&screen));
    EXPECT_EQ(refreshes, 1) << "built at once, hidden or not";

    emit model.first();
    emit model.second();
    QCoreApplication::processEvents();
    EXPECT_EQ(refreshes, 1) << "hidden: the news waits";

    screen.show();
    EXPECT_EQ(refreshes, 2) << "drawn as it is shown";
    EXPECT_TRUE(drawnWhenShown);
    QCoreApplication::processEvents();
    EXPECT_EQ(refreshes, 2) << "once";

    emit model.first();
    emit model.second();
    QCoreApplication::processEvents();
    EXPECT_EQ(refreshes, 3) << "shown: once per burst";

    screen.hide();
    screen.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(refreshes, 3) << "no news: nothing to draw";
}

} // namespace

#include "ModelFollowerTests.moc"
