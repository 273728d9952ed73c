#include "launch/CappedFetcher.h"
#include "model/LinkStore.h"
#include "platform/Dispatch.h"
#include "platform/FileWriter.h"
#include "platform/HeapTrim.h"
#include "platform/Log.h"
#include "platform/files/FileCoordinator.h"
#include "platform/files/FileStamp.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QSet>
#include <QStandardPaths>

#include <utility>

namespace marbletray {

// Favicons never enter the saved tree: nothing here saves or syncs. A missing icon is not
// news; only a folder entry that cannot hold one is logged.

namespace {

const Log linkStoreFaviconsLog("LinkStore");

/// "$XDG_DATA_HOME/marbleTray/Favicons", made when missing. Worked out at each use so that
/// it follows the data folder of the moment (one folder for both data sets).
QString faviconCacheDir()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty()) {
        base = QDir::tempPath();
    }
    const QString dir = base + QStringLiteral("/marbleTray/Favicons");
    QDir().mkpath(dir);
    return dir;
}

QString faviconFileName(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".png");
}

QString faviconFilePath(const QString& dir, const QUuid& id)
{
    return dir + u'/' + faviconFileName(id);
}

/// Whether `bytes` start like an image the platform reads: a known format and a size.
bool hasImageHeader(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) {
        return false;
    }
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    return reader.canRead() && reader.size().isValid();
}

/// What a read of the icon files found.
struct FaviconFiles
{
    QHash<QUuid, QByteArray> loaded;
    /// Links whose icon name holds something other than a regular file (a FIFO, a folder, a
    /// symbolic link…), with what it is: left unread, their icon counts as absent.
    std::vector<std::pair<QUuid, FileStamp::Kind>> refused;
};

/// The cached icon of `id`. Only a regular file is read, without waiting on whatever else
/// has its name: one FIFO must not hold up every icon read after it. A file that holds no
/// image (damaged, cut short) is deleted, so that the link counts as lacking its favicon and
/// is fetched again.
std::optional<QByteArray> loadFaviconFromDisk(const QString& dir, const QUuid& id, FaviconFiles& files)
{
    const QString path = faviconFilePath(dir, id);
    // Nothing bigger than an accepted icon is ever written; a bigger file is not ours.
    FileCoordinator::ReadResult read = FileCoordinator::read(path, 524288);
    if (read.notRegular()) {
        files.refused.emplace_back(id, read.stamp.kind);
        return std::nullopt;
    }
    if (!read.ok()) {
        return std::nullopt;
    }
    if (!hasImageHeader(read.bytes)) {
        // Unless a fetched icon has taken its name meanwhile.
        if (FileStamp::ofPath(path) == read.stamp) {
            QFile::remove(path);
        }
        return std::nullopt;
    }
    return std::move(read.bytes);
}

/// The name is replaced whatever holds it (a FIFO, a link: never followed); a folder cannot
/// be replaced by a file, and that icon then lives in memory only.
void writeFaviconToDisk(const QByteArray& bytes, const QUuid& id)
{
    const FileWriter::Result written = FileWriter::write(faviconFilePath(faviconCacheDir(), id), bytes);
    if (!written.ok()) {
        linkStoreFaviconsLog.error("Favicon %{public}s not cached: %{public}s", faviconFileName(id),
                                   written.reason);
    }
}

void deleteFaviconFromDisk(const QUuid& id)
{
    QFile::remove(faviconFilePath(faviconCacheDir(), id));
}

/// A cache entry's name as a link id: the text before the last extension, in the 36-letter
/// form (either case); none for anything else.
std::optional<QUuid> idOfEntry(const QString& fileName)
{
    const QString stem = QFileInfo(fileName).completeBaseName();
    if (stem.size() != 36) {
        return std::nullopt;
    }
    const QUuid id = QUuid::fromString(stem);
    if (id.isNull()) {
        return std::nullopt;
    }
    return id;
}

} // namespace

void LinkStore::hydrateFaviconsFromDisk()
{
    // A file holds the icon of the address its link had when it was fetched: each link is
    // read with the address it has now, and one whose address changes meanwhile is left to
    // the search.
    QHash<QUuid, QString> wanted;
    const std::function<void(const std::vector<LinkItem>&)> collect =
        [&](const std::vector<LinkItem>& items) {
            for (const LinkItem& item : items) {
                if (item.type == LinkType::Url && !item.faviconData) {
                    wanted.insert(item.id, item.path);
                }
                if (item.children) {
                    collect(*item.children);
                }
            }
        };
    collect(m_links);
    if (wanted.isEmpty()) {
        return;
    }

    const QString dir = faviconCacheDir();
    const quint64 generation = m_dataSetGeneration;
    std::vector<QUuid> ids(wanted.keyBegin(), wanted.keyEnd());
    ++m_faviconReadsRunning;
    Dispatch::background(
        this,
        [dir, ids = std::move(ids)] {
            FaviconFiles files;
            for (const QUuid& id : ids) {
                if (std::optional<QByteArray> bytes = loadFaviconFromDisk(dir, id, files)) {
                    files.loaded.insert(id, std::move(*bytes));
                }
            }
            return files;
        },
        [this, generation, wanted = std::move(wanted)](FaviconFiles files) {
            --m_faviconReadsRunning;
            // Said once: the folder is read again on each switch of data set.
            for (const auto& [id, kind] : files.refused) {
                if (!m_faviconEntriesRefused.contains(id)) {
                    m_faviconEntriesRefused.insert(id);
                    linkStoreFaviconsLog.notice(
                        "Favicon %{public}s left unread: it is a %{public}s, not a regular file",
                        faviconFileName(id), FileStamp::kindName(kind));
                }
            }
            const QHash<QUuid, QByteArray>& loaded = files.loaded;
            // A switch of data set meanwhile starts its own restore.
            if (!loaded.isEmpty() && generation == m_dataSetGeneration) {
                const std::function<void(std::vector<LinkItem>&)> apply = [&](std::vector<LinkItem>& items) {
                    for (LinkItem& item : items) {
                        // A favicon fetched in the meantime is newer than the file.
                        if (!item.faviconData && item.type == LinkType::Url) {
                            const auto it = loaded.constFind(item.id);
                            if (it != loaded.constEnd() && wanted.value(item.id) == item.path) {
                                item.faviconData = *it;
                            }
                        }
                        if (item.children) {
                            apply(item.children->edit());
                        }
                    }
                };
                apply(m_links.edit());
                announce(LinkTreeChange::replaced());
                // Thousands of small files were read on the pool: its arena keeps them otherwise.
                HeapTrim::now();
            }
            if (m_faviconReadsRunning == 0 && std::exchange(m_fetchAllAfterRead, false)) {
                fetchAllFavicons();
            }
        });
}

void LinkStore::cleanupOrphanFavicons()
{
    QSet<QUuid> ids;
    const std::function<void(const std::vector<LinkItem>&)> walk = [&](const std::vector<LinkItem>& items) {
        for (const LinkItem& item : items) {
            ids.insert(item.id);
            if (item.children) {
                walk(*item.children);
            }
        }
    };
    walk(m_links);

    const QString dir = faviconCacheDir();
    Dispatch::backgroundPool().start([dir, ids = std::move(ids)] {
        QDir folder(dir);
        if (!folder.exists()) {
            return;
        }
        // Files only (hidden ones too): a folder that happens to carry an id is not ours.
        const QStringList entries =
            folder.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString& entry : entries) {
            const std::optional<QUuid> id = idOfEntry(entry);
            if (id && !ids.contains(*id)) {
                folder.remove(entry);
            }
        }
    });
}

void LinkStore::fetchFavicon(const LinkItem& link)
{
    if (link.type != LinkType::Url) {
        return;
    }
    const QUrl url(link.path, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) {
        return;
    }
    // Web pages only: network shares and other schemes are never fetched.
    if (!CappedFetcher::isFetchableScheme(url)) {
        return;
    }
    const std::pair<QUuid, QString> key{link.id, link.path};
    if (m_faviconInFlight.contains(key)) {
        return;
    }
    m_faviconInFlight.insert(key);
    PendingFavicon pending{link.id, link.path, url};
    if (m_faviconSemaphore.tryAcquire()) {
        startFaviconSearch(pending);
    } else {
        m_faviconQueue.push_back(std::move(pending));
    }
}

void LinkStore::startFaviconSearch(const PendingFavicon& pending)
{
    QPointer<LinkStore> guard(this);
    const quint64 generation = m_dataSetGeneration;
    fetchBestIcon(pending.url, pending.url.host(),
                  [guard, pending, generation](std::optional<QByteArray> bytes) {
                      if (!guard) {
                          return;
                      }
                      guard->finishFaviconSearch(pending, bytes, generation);
                  });
}

void LinkStore::finishFaviconSearch(const PendingFavicon& pending, const std::optional<QByteArray>& bytes,
                                    quint64 generation)
{
    m_faviconInFlight.remove({pending.id, pending.path});
    // The permit goes to the next waiting fetch, if any.
    if (!m_faviconQueue.empty()) {
        PendingFavicon next = std::move(m_faviconQueue.front());
        m_faviconQueue.pop_front();
        startFaviconSearch(next);
    } else {
        m_faviconSemaphore.release();
    }

    if (!bytes || generation != m_dataSetGeneration) {
        return;
    }
    // Only an answer to the link as it still is counts: a deleted link or one whose address
    // changed since keeps what it has (and a newer search brings its own answer).
    const LinkItem* node = link(pending.id);
    if (node == nullptr || node->type != LinkType::Url || node->path != pending.path) {
        return;
    }
    writeFaviconToDisk(*bytes, pending.id);
    if (const Slot slot = findSlot(pending.id); slot.list) {
        (*slot.list)[static_cast<size_t>(slot.index)].faviconData = bytes;
        announce(changeAt(LinkTreeChange::Kind::Changed, slot));
    }
}

void LinkStore::fetchAllFavicons()
{
    // The icons on disk come first: a link whose file is still being read is not searched
    // for. The search runs on the tree as it is once the read is in (replaced meanwhile or not).
    if (m_faviconReadsRunning > 0) {
        m_fetchAllAfterRead = true;
        return;
    }
    std::vector<LinkItem> wanted;
    const std::function<void(const std::vector<LinkItem>&)> fetchRecursive =
        [&](const std::vector<LinkItem>& items) {
            for (const LinkItem& item : items) {
                // The scheme's look last: most links have their icon, and this walks them all.
                if (item.type == LinkType::Url && !item.faviconData && !item.isNetworkLink()) {
                    wanted.push_back(item);
                }
                if (item.children) {
                    fetchRecursive(*item.children);
                }
            }
        };
    fetchRecursive(m_links);
    for (const LinkItem& link : wanted) {
        fetchFavicon(link);
    }
}

void LinkStore::removeFavicon(const LinkItem& link)
{
    deleteFaviconFromDisk(link.id);
    if (const Slot slot = findSlot(link.id); slot.list) {
        (*slot.list)[static_cast<size_t>(slot.index)].faviconData.reset();
        announce(changeAt(LinkTreeChange::Kind::Changed, slot));
    }
}

} // namespace marbletray
