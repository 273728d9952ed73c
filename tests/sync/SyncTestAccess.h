#pragma once

#include "model/LinkStore.h"
#include "platform/files/FileCoordinator.h"
#include "sync/ExportData.h"

#include <QObject>
#include <QTest>

namespace marbletray {

/// Reaches the store's private sync members from the sync tests.
class LinkStoreTestAccess
{
public:
    static void check(LinkStore& store, bool force) { store.checkSyncFileForExternalChanges(force); }
    static std::optional<FileStamp> lastKnown(const LinkStore& store)
    {
        return store.m_lastKnownSyncFileModDate;
    }
    /// As the folder watcher records a version it saw.
    static void setLastKnown(LinkStore& store, const FileStamp& stamp)
    {
        store.m_lastKnownSyncFileModDate = stamp;
    }
    static void setLastWrittenChecksum(LinkStore& store, const QString& hash)
    {
        store.setLastWrittenSyncChecksum(hash);
    }
    static void setLastImportedHash(LinkStore& store, const QString& hash)
    {
        store.m_lastImportedSyncHash = hash;
    }
    static void applySyncSettings(LinkStore& store, const ExportData& document)
    {
        store.applySyncSettings(document);
    }
    static QString backUpReplacedSyncFile(const QByteArray& bytes)
    {
        return LinkStore::backUpReplacedSyncFile(bytes);
    }
    static constexpr int maxListedKeptAside = LinkStore::maxListedKeptAside;
    static bool isValidLink(const LinkItem& link, qint64 depth = 0)
    {
        return LinkStore::isValidLink(link, depth);
    }
};

namespace test {

/// The log line of an armed write that a remote check cancels.
inline const QString cancelLine =
    QStringLiteral("Annulation de l'autoSync en attente — un check distant prend la priorité");

/// Waits until the work queued on the IO worker so far, and what it queued back on the main
/// thread, has run; `rounds` covers chains of hops.
inline bool drainSyncWorker(int rounds = 3)
{
    for (int i = 0; i < rounds; ++i) {
        QObject context;
        bool drained = false;
        FileCoordinator::run(
            &context, [] { return 0; }, [&](int) { drained = true; });
        if (!QTest::qWaitFor([&] { return drained; }, 15000)) {
            return false;
        }
    }
    return true;
}

} // namespace test
} // namespace marbletray
