// A screen follows its model: built once at once, then once for each burst of the changes it
// names, queued after the burst; never for a change it does not name, nor once it is gone.

#include "Kit/ModelFollower.h"

#include <QCoreApplication>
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

} // namespace

#include "ModelFollowerTests.moc"
