#pragma once
// Calls a screen's refresh once for each burst of model changes: one activity refresh changes
// several of the model's values in a row, and the screen needs to be built only once for them.

#include <QMetaObject>
#include <QObject>

#include <functional>
#include <initializer_list>
#include <memory>

template <typename Model, typename Signal>
void follow(Model& model, QObject* screen, std::initializer_list<Signal> changes, std::function<void()> refresh) {
    auto pending = std::make_shared<bool>(false);
    auto schedule = [screen, pending, refresh] {
        if (*pending) return;
        *pending = true;
        QMetaObject::invokeMethod(
            screen,
            [pending, refresh] {
                *pending = false;
                refresh();
            },
            Qt::QueuedConnection);
    };
    for (Signal change : changes) QObject::connect(&model, change, screen, schedule);
    refresh();
}
