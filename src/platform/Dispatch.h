#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace marbletray {

/// Helpers for work off the main thread. Results come back to the main thread with a
/// queued call; when `context` is gone by then, the result is dropped.
namespace Dispatch {

/// The pool for background work (file checks, favicon searches…).
QThreadPool& backgroundPool();

/// Runs `work` on `pool`, then `done(result)` on the main thread, unless `context` (an
/// object of the main thread) is gone by then.
template <typename Work, typename Done> void onPool(QThreadPool& pool, QObject* context, Work work, Done done)
{
    Q_ASSERT(context && context->thread() == QCoreApplication::instance()->thread());
    QPointer<QObject> guard(context);
    pool.start([guard, work = std::move(work), done = std::move(done)]() mutable {
        // The guard is read on the main thread only, where the context is deleted: a check
        // here could race with its deletion.
        QObject* anchor = QCoreApplication::instance();
        if constexpr (std::is_void_v<std::invoke_result_t<Work&>>) {
            work();
            QMetaObject::invokeMethod(
                anchor,
                [guard, done = std::move(done)]() mutable {
                    if (guard) {
                        done();
                    }
                },
                Qt::QueuedConnection);
        } else {
            auto result = work();
            QMetaObject::invokeMethod(
                anchor,
                [guard, done = std::move(done), result = std::move(result)]() mutable {
                    if (guard) {
                        done(std::move(result));
                    }
                },
                Qt::QueuedConnection);
        }
    });
}

/// Runs `work` on the background pool, then `done(result)` on the main thread, unless
/// `context` (an object of the main thread) is gone by then.
template <typename Work, typename Done> void background(QObject* context, Work work, Done done)
{
    onPool(backgroundPool(), context, std::move(work), std::move(done));
}

/// Lets go of `value` on the background pool: when it holds the last reference to a large
/// tree, freeing it would cost the main thread as much as building it.
template <typename T> void letGo(T value)
{
    if constexpr (std::is_copy_constructible_v<T>) {
        backgroundPool().start([value = std::move(value)]() mutable { [[maybe_unused]] T released = std::move(value); });
    } else {
        // The pool takes only what can be copied.
        backgroundPool().start([held = std::make_shared<T>(std::move(value))]() mutable { held.reset(); });
    }
}

/// Runs `fn` on `context`'s thread at its next turn of the event loop.
template <typename Fn> void later(QObject* context, Fn fn)
{
    QMetaObject::invokeMethod(context, std::move(fn), Qt::QueuedConnection);
}

} // namespace Dispatch
} // namespace marbletray
