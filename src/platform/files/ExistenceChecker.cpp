/*
 * Runs path tests on a small thread pool and posts each answer to the main thread through the
 * application object's event queue. Existence tests of one path are merged: callers wait in
 * `m_waiting` until `deliver` answers them together. Inspections are not merged; each call starts
 * its own task.
 */
#include "platform/files/ExistenceChecker.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaObject>
#include <QThreadPool>

namespace marbletray {

ExistenceChecker::ExistenceChecker(int maxThreads, QObject* parent)
    : QObject(parent)
    , m_pool(new QThreadPool(this))
{
    m_pool->setMaxThreadCount(std::max(1, maxThreads));
}

ExistenceChecker::~ExistenceChecker()
{
    // Tests not yet started are dropped; running ones finish before the pool goes.
    m_pool->clear();
}

ExistenceChecker& ExistenceChecker::shared()
{
    static ExistenceChecker* const instance = new ExistenceChecker(2);
    return *instance;
}

void ExistenceChecker::check(const QString& path, QObject* context, std::function<void(bool exists)> done)
{
    auto& waiters = m_waiting[path];
    // A non-empty list means a test of this path is queued or running: three calls in a row start
    // one test.
    const bool inFlight = !waiters.empty();
    waiters.push_back(Waiter{QPointer<QObject>(context), std::move(done)});
    if (inFlight) {
        return;
    }
    QPointer<ExistenceChecker> self(this);
    m_pool->start([self, path] {
        const bool exists = !path.isEmpty() && QFileInfo::exists(path);
        // The checker lives on the main thread; the answer goes back there.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, path, exists] {
                // The checker may be destroyed while the answer waits in the event queue.
                if (self) {
                    self->deliver(path, exists);
                }
            },
            Qt::QueuedConnection);
    });
}

void ExistenceChecker::inspect(const QString& path, QObject* context, std::function<void(PathKind kind)> done)
{
    QPointer<QObject> target(context);
    m_pool->start([target, path, done = std::move(done)] {
        const QFileInfo info(path);
        // A broken symbolic link is Missing, as `exists` follows links; whatever else is no folder
        // is File.
        const PathKind kind = path.isEmpty() || !info.exists() ? PathKind::Missing
                              : info.isDir()                   ? PathKind::Directory
                                                               : PathKind::File;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [target, kind, done] {
                if (target) {
                    done(kind);
                }
            },
            Qt::QueuedConnection);
    });
}

void ExistenceChecker::deliver(const QString& path, bool exists)
{
    // Taken out before the callbacks run: one that asks for the same path again starts a new test
    // and cannot change the list being walked.
    const std::vector<Waiter> waiters = m_waiting.take(path);
    for (const Waiter& waiter : waiters) {
        if (waiter.context) {
            waiter.done(exists);
        }
    }
}

} // namespace marbletray
