#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

class QThreadPool;

namespace marbletray {

/// What a path names, as a background inspection found it (symbolic links followed).
enum class PathKind
{
    Missing,
    File,
    Directory,
};

/// Tests whether something exists at a path, off the main thread. It has its own small
/// pool, so that a hung mount blocks only these tests and never other background work;
/// one test per path is in flight at a time, and every caller asking for that path gets
/// its answer. Main thread only (the tests themselves run on the pool).
class ExistenceChecker : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ExistenceChecker)

public:
    explicit ExistenceChecker(int maxThreads = 2, QObject* parent = nullptr);
    ~ExistenceChecker() override;

    /// The application's checker; never destroyed (a test stuck on a dead mount must not
    /// hold up the exit).
    static ExistenceChecker& shared();

    /// Tests `path` exactly as stored (no "~" expansion, no bookmark) and calls
    /// `done(exists)` on the main thread, unless `context` is gone by then.
    virtual void check(const QString& path, QObject* context, std::function<void(bool exists)> done);

    /// Looks at `path` exactly as given: whether it exists and whether it is a folder.
    /// `done(kind)` runs on the main thread unless `context` is gone by then.
    virtual void inspect(const QString& path, QObject* context, std::function<void(PathKind kind)> done);

protected:
    /// Hands the answer for `path` to every caller waiting for it.
    void deliver(const QString& path, bool exists);

private:
    struct Waiter
    {
        QPointer<QObject> context;
        std::function<void(bool)> done;
    };

    QThreadPool* m_pool;
    QHash<QString, std::vector<Waiter>> m_waiting;
};

} // namespace marbletray
