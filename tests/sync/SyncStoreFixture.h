#pragma once

#include "model/DebugModeManager.h"
#include "model/LinkCoding.h"
#include "model/LinkStore.h"
#include "platform/Clock.h"
#include "platform/Timings.h"
#include "platform/files/FileCoordinator.h"
#include "platform/settings/Defaults.h"
#include "support/LinkTrees.h"
#include "support/LogCapture.h"
#include "support/TempEnvironment.h"
#include "sync/ExportCoding.h"
#include "sync/ExportData.h"
#include "sync/SyncTestAccess.h"

#include <QDir>
#include <QSaveFile>
#include <QSemaphore>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace marbletray::test {

/// A document as the sync file holds it.
inline QByteArray encodeDocument(const ExportData& doc)
{
    return ExportCoding::encode(doc, LinkCoding::exportEncoder());
}

/// A sync folder in a temporary home, short delays on the real clock, and helpers to write
/// a peer's sync file and to hold the IO worker at a chosen point.
class SyncStoreFixture : public ::testing::Test
{
protected:
    static constexpr int waitMs = 15000;
    static constexpr const char* peerId = "PEER-MACHINE";

    void SetUp() override
    {
        DebugModeManager::shared().disableDebugMode();
        m_saved = Timings::current();
        Timings::current().autoSyncDelayMs = 10;
        Timings::current().syncWatchDebounceMs = 10;
        Timings::current().syncDownloadPollMs = 10;
        Timings::current().syncInitialWaitMissingMs = 0;
        m_folder = env.filesDir() + QStringLiteral("/share");
        ASSERT_TRUE(QDir().mkpath(m_folder));
        m_file = m_folder + QStringLiteral("/marbletray-sync.mtexport");
    }
    void TearDown() override
    {
        releaseWorker();
        Timings::current() = m_saved;
        DebugModeManager::shared().disableDebugMode();
    }

    /// A store with the folder chosen and automatic sync as asked.
    std::unique_ptr<LinkStore> makeStore(bool autoSync = true, bool chooseFolder = true)
    {
        Defaults& defaults = Defaults::instance();
        if (chooseFolder) {
            defaults.setValue(QString::fromLatin1(SyncFolder::pathKey), m_folder);
        }
        defaults.setValue(QStringLiteral("marbleTray_autoSyncEnabled"), autoSync);
        return std::make_unique<LinkStore>(defaults);
    }

    /// A store past its initial look at the sync folder.
    std::unique_ptr<LinkStore> readyStore()
    {
        auto store = makeStore();
        EXPECT_TRUE(QTest::qWaitFor([&] { return store->isInitialSyncComplete(); }, waitMs));
        EXPECT_TRUE(drainSyncWorker());
        return store;
    }

    /// A store whose first write is done: nothing armed, nothing under way, and no longer
    /// watching the folder, so that only the test starts checks and writes. Armed writes
    /// then stay armed until the test runs them.
    std::unique_ptr<LinkStore> settledStore()
    {
        auto store = readyStore();
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return QFileInfo::exists(m_file) && !store->isSavingToCloudSilently() &&
                       !store->isAutoSyncPending();
            },
            waitMs));
        store->stopSyncFileMonitoring();
        EXPECT_TRUE(drainSyncWorker());
        Timings::current().autoSyncDelayMs = 3600 * 1000;
        logs.clear();
        return store;
    }

    /// Another machine's document holding `links`.
    static ExportData peerDocument(std::vector<LinkItem> links,
                                   const QString& machineId = QString::fromLatin1(peerId))
    {
        ExportData doc;
        doc.appVersion = QStringLiteral("1.0");
        doc.appBuild = QStringLiteral("1");
        doc.exportDate = now();
        doc.links = LinkStore::makePortable(links);
        doc.checksum =
            LinkStore::sha256Hex(LinkCoding::encodeLinks(doc.links, LinkCoding::checksumEncoder()));
        doc.lastModifiedBy = QStringLiteral("Peer");
        doc.lastModifiedByMachineId = machineId;
        return doc;
    }

    static QByteArray encode(const ExportData& doc)
    {
        return ExportCoding::encode(doc, LinkCoding::exportEncoder());
    }

    void replace(const QByteArray& bytes) const
    {
        QSaveFile file(m_file);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        ASSERT_TRUE(file.commit());
    }

    /// The sync file's bytes, also of a file larger than any machine reads.
    QByteArray fileBytes() const { return FileCoordinator::read(m_file, 2 * ExportCoding::maxDocumentBytes).bytes; }

    /// The sync file decoded; none when missing or no document.
    std::optional<ExportData> fileDocument() const
    {
        return ExportCoding::decode(fileBytes(), nullptr, LinkCoding::DateSource::Own);
    }

    /// Holds the IO worker until `releaseWorker`: work queued meanwhile waits behind it.
    void holdWorker()
    {
        m_held = std::make_shared<QSemaphore>(0);
        auto started = std::make_shared<std::atomic<bool>>(false);
        FileCoordinator::worker().start([gate = m_held, started] {
            started->store(true);
            gate->acquire();
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return started->load(); }, waitMs));
    }
    void releaseWorker()
    {
        if (m_held) {
            m_held->release();
            m_held.reset();
        }
    }

    TempEnvironment env;
    LogCapture logs;
    Timings m_saved;
    QString m_folder;
    QString m_file;
    std::shared_ptr<QSemaphore> m_held;
};

} // namespace marbletray::test
