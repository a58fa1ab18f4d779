#pragma once
// A call made once a wait has passed, by an object that outlives the view that asked for it
// (a sheet that closes at once and opens the next one a moment later). It goes with its owner.

#include "Kit/OneShotTimer.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

void callAfter(QObject* owner, std::unique_ptr<OneShotTimer> timer, std::chrono::milliseconds wait,
               std::function<void()> call);
