#pragma once

#include "platform/desktop/Workspace.h"
#include "platform/files/ExistenceChecker.h"

#include <QDir>
#include <QTemporaryDir>

namespace marbletray::bench {

// Existence tests are background work; the figures here are about the main thread.
class SilentChecker final : public ExistenceChecker
{
public:
    void check(const QString&, QObject*, std::function<void(bool)>) override {}
    void inspect(const QString&, QObject*, std::function<void(PathKind)>) override {}
};

// Nothing is opened while measuring.
class NullWorkspace final : public Workspace
{
public:
    void openAsync(const QUrl&, std::function<void()>) override {}
    void openViaFinder(const QUrl&) override {}
    void reveal(const QString&) override {}
};

// Points HOME and the XDG folders at folders of `dir`, so that the shared settings, caches
// and backups made on first use all stay in there.
inline void homeIn(const QTemporaryDir& dir)
{
    for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        const QString path = dir.filePath(QString::fromLatin1(variable));
        QDir().mkpath(path);
        qputenv(variable, path.toUtf8());
    }
}

} // namespace marbletray::bench
