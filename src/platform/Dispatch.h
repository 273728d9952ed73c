#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <functional>
#include <type_traits>
#include <utility>

namespace marbletray {

/// Helpers for work off the main thread. Results come back to the thread of `context`
/// with a queued call; when `context` is gone by then, the result is dropped.
namespace Dispatch {

/// The pool for background work (file checks, favicon searches…).
QThreadPool& backgroundPool();

/// Runs `work` on the background pool, then `done(result)` on `context`'s thread.
template <typename Work, typename Done>
void background(QObject* context, Work work, Done done)
{
    QPointer<QObject> guard(context);
    backgroundPool().start([guard, work = std::move(work), done = std::move(done)]() mutable {
        if constexpr (std::is_void_v<std::invoke_result_t<Work&>>) {
            work();
            if (!guard) {
                return;
            }
            QMetaObject::invokeMethod(guard.data(), [done = std::move(done)]() mutable { done(); },
                                      Qt::QueuedConnection);
        } else {
            auto result = work();
            if (!guard) {
                return;
            }
            QMetaObject::invokeMethod(
                guard.data(),
                [done = std::move(done), result = std::move(result)]() mutable { done(std::move(result)); },
                Qt::QueuedConnection);
        }
    });
}

/// Runs `fn` on `context`'s thread at its next turn of the event loop.
template <typename Fn>
void later(QObject* context, Fn fn)
{
    QMetaObject::invokeMethod(context, std::move(fn), Qt::QueuedConnection);
}

} // namespace Dispatch
} // namespace marbletray
