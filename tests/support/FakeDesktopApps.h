#pragma once

#include "platform/desktop/DesktopApps.h"

#include <QFileInfo>
#include <QStringList>

#include <atomic>
#include <vector>

namespace marbletray::test {

/// Desktop applications from a fixed list: an entry is known by its id and by its file path;
/// launches are recorded, never started. `applications()` may run on a worker: the list is
/// set before the first call and not changed while one may run.
class FakeDesktopApps final : public DesktopApps
{
public:
    explicit FakeDesktopApps(std::vector<DesktopAppEntry> entries = {})
        : m_entries(std::move(entries))
    {}

    void setEntries(std::vector<DesktopAppEntry> entries) { m_entries = std::move(entries); }

    std::optional<DesktopAppEntry> find(const QString& id) const override
    {
        for (const DesktopAppEntry& entry : m_entries) {
            if (entry.id == id) {
                return entry;
            }
        }
        return std::nullopt;
    }

    std::optional<QString> idForFile(const QString& path) const override
    {
        const QString canonical = QFileInfo(path).absoluteFilePath();
        for (const DesktopAppEntry& entry : m_entries) {
            if (QFileInfo(entry.filePath).absoluteFilePath() == canonical) {
                return entry.id;
            }
        }
        return std::nullopt;
    }

    std::vector<DesktopAppEntry> applications() const override
    {
        ++m_listings;
        return m_entries;
    }

    void launch(const QString& id, Launched completion = {}) override
    {
        launched << id;
        if (completion) {
            std::optional<OpenFailure> failure;
            if (!find(id))
                failure = OpenFailure{
                    OpenFailure::Cause::Gone, {}, {}, QStringLiteral("no application %1").arg(id)};
            completion(failure);
        }
    }

    void launchDefaultFor(const QString& mimeType, Launched completion = {}) override
    {
        launched << mimeType;
        if (completion) {
            completion(std::nullopt);
        }
    }

    /// How many times the list was asked for.
    int listings() const { return m_listings; }

    QStringList launched;

private:
    std::vector<DesktopAppEntry> m_entries;
    mutable std::atomic<int> m_listings{0};
};

} // namespace marbletray::test
