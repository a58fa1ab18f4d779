#pragma once
// Calls a screen's refresh once for each burst of model changes: one activity refresh changes
// several of the model's values in a row, and the screen needs to be built only once for them.
// `follow` hands back its ask for a refresh, so changes from other sources (a second model, the
// updater, the shell itself) join the same burst (`askOn`). A screen that is drawn only while
// it is on view (`whileShown`) lets the news wait while it is hidden and is refreshed once when
// it is shown.

#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>

// The widget whose showing a follower waits for; see `whileShown`.
struct FollowGate {
    QWidget* widget = nullptr;
};

// Refreshes only while `widget` is visible; news that came while it was hidden is drawn once
// as it is shown.
inline FollowGate whileShown(QWidget* widget) { return FollowGate{widget}; }

// Asks for the refresh of one screen; copies ask for the same refresh.
class RefreshAsk {
public:
    RefreshAsk() = default;
    // Asks for `refresh` of `screen`, held by `gate` when it has a widget.
    RefreshAsk(QObject* screen, std::function<void()> refresh, FollowGate gate) : state_(std::make_shared<State>()) {
        state_->screen = screen;
        state_->refresh = std::move(refresh);
        if (gate.widget) {
            state_->gated = true;
            state_->gate = gate.widget;
            gate.widget->installEventFilter(new ShowWatch(state_, screen));
        }
    }

    // Queues the refresh after this burst unless it is queued already; with a gate that is
    // hidden, it waits for the showing instead.
    void operator()() const {
        if (!state_) return;
        State& state = *state_;
        if (state.queued || !state.screen) return;
        if (state.gated && !(state.gate && state.gate->isVisible())) {
            state.waiting = true;
            return;
        }
        state.queued = true;
        QMetaObject::invokeMethod(
            state.screen,
            [state = state_] {
                state->queued = false;
                state->refresh();
            },
            Qt::QueuedConnection);
    }
    // The screen whose life the asking is tied to.
    QObject* screen() const { return state_ ? state_->screen.data() : nullptr; }

private:
    struct State {
        QPointer<QObject> screen;
        std::function<void()> refresh;
        bool gated = false;
        QPointer<QWidget> gate;
        bool queued = false;
        bool waiting = false; // news came while the gate was hidden
    };

    // Refreshes a gated screen as its gate is shown, when news waited.
    class ShowWatch : public QObject {
    public:
        ShowWatch(std::shared_ptr<State> state, QObject* parent) : QObject(parent), state_(std::move(state)) {}

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (watched == state_->gate && event->type() == QEvent::Show && state_->waiting) {
                state_->waiting = false;
                state_->refresh();
            }
            return false;
        }

    private:
        std::shared_ptr<State> state_;
    };

    std::shared_ptr<State> state_;
};

// Follows `changes` of `model` for `screen`: refreshes at once, then once per burst, never once
// the screen is gone. Returns the ask for a refresh, for other sources of the same burst.
template <typename Model, typename Signal>
RefreshAsk follow(Model& model, QObject* screen, std::initializer_list<Signal> changes, std::function<void()> refresh,
                  FollowGate gate = {}) {
    RefreshAsk ask(screen, refresh, gate);
    for (Signal change : changes) QObject::connect(&model, change, screen, ask);
    refresh();
    return ask;
}

// Makes each of `changes` of `sender` ask for the refresh `ask` asks for, in the same burst.
template <typename Sender, typename Signal>
void askOn(Sender& sender, std::initializer_list<Signal> changes, const RefreshAsk& ask) {
    for (Signal change : changes) QObject::connect(&sender, change, ask.screen(), ask);
}

template <typename Sender, typename Signal>
void askOn(Sender& sender, Signal change, const RefreshAsk& ask) {
    QObject::connect(&sender, change, ask.screen(), ask);
}
