#pragma once

#include "platform/desktop/Workspace.h"

#include <QStringList>
#include <QUrl>

#include <functional>
#include <vector>

namespace marbletray::test {

/// A workspace that records what it was asked to open or reveal and opens nothing.
/// Completions run at once, as after a successful open.
class FakeWorkspace final : public Workspace
{
public:
    void openAsync(const QUrl& url, std::function<void()> completion = {}) override
    {
        opened.push_back(url);
        if (completion)
            completion();
    }
    void openViaFinder(const QUrl& url) override { openedViaFinder.push_back(url); }
    void reveal(const QString& path) override { revealed << path; }

    std::vector<QUrl> opened;
    std::vector<QUrl> openedViaFinder;
    QStringList revealed;
};

} // namespace marbletray::test
