#pragma once

#include "core/timer.h"

#include <QObject>
#include <QTimer>

#include <functional>

namespace dravnik::app {

// Deferred tasks on the event loop that die with their context object.
inline core::Defer deferOn(QObject& context)
{
    return [&context](int delay, std::function<void()> task) {
        QTimer::singleShot(delay, Qt::PreciseTimer, &context, std::move(task));
    };
}

} // namespace dravnik::app
