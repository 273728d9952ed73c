#pragma once

#include "platform/desktop/Workspace.h"
#include "platform/files/ExistenceChecker.h"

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

} // namespace marbletray::bench
