/*
 * Tells when one file in a folder appears, changes or goes. File system events only lead to a
 * poll, after a short delay; the poll examines the file through FileCoordinator and compares the
 * result with the last one seen, so updated depends on the file's state and not on the event.
 * start takes the first look as the baseline, and while the folder is missing its nearest existing
 * ancestor is watched instead.
 */
#include "platform/files/SyncFolderWatcher.h"

#include "platform/Timings.h"
#include "platform/files/FileCoordinator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>

#include <unistd.h>

namespace marbletray {
namespace {

struct Look
{
    FileStamp stamp;
    bool current = false;
};

Look lookAt(const QString& path)
{
    Look look;
    look.stamp = FileStamp::ofPath(path);
    const QByteArray encoded = QFile::encodeName(path);
    look.current = look.stamp.exists && ::access(encoded.constData(), R_OK) == 0;
    return look;
}

} // namespace

SyncFolderWatcher::SyncFolderWatcher(Events events, QObject* parent)
    : QObject(parent)
    , m_events(events)
{
    m_debounce.setSingleShot(true);
    connect(&m_debounce, &QTimer::timeout, this, &SyncFolderWatcher::poll);
}

SyncFolderWatcher::~SyncFolderWatcher() = default;

void SyncFolderWatcher::start(const QString& folder, const QString& fileName)
{
    stop();
    m_folder = folder;
    m_fileName = fileName;
    m_filePath = folder + QLatin1Char('/') + fileName;
    m_ancestor.clear();
    m_running = true;
    m_gathered = false;
    if (m_events == Events::FileSystem) {
        m_watcher = new QFileSystemWatcher(this);
        connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &SyncFolderWatcher::onEvent);
        connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &SyncFolderWatcher::onEvent);
        if (watchFolder()) {
            watchFile();
        }
    }
    look(true);
}

void SyncFolderWatcher::stop()
{
    // A look under way carries the old number, so its result is dropped when it arrives.
    ++m_generation;
    m_running = false;
    m_debounce.stop();
    m_ancestor.clear();
    if (m_watcher) {
        delete m_watcher;
    }
}

void SyncFolderWatcher::poll()
{
    // Until the first look has returned there is no baseline to compare with, so updated cannot
    // come before gatheringFinished.
    if (m_running && m_gathered) {
        look(false);
    }
}

void SyncFolderWatcher::onEvent()
{
    if (!m_running) {
        return;
    }
    // Read before watchFolder, which clears m_ancestor once the folder is there.
    const bool wasMissing = !m_ancestor.isEmpty();
    if (!watchFolder()) {
        return;
    }
    // A replace drops the watch on the old file: watch the new one.
    watchFile();
    // Each event starts the delay again, so a burst of writes ends in one poll.
    m_debounce.start(Timings::current().syncWatchDebounceMs);
    if (wasMissing) {
        Q_EMIT folderAppeared();
    }
}

bool SyncFolderWatcher::watchFolder()
{
    if (!m_watcher) {
        return true;
    }
    if (QFileInfo(m_folder).isDir()) {
        if (!m_ancestor.isEmpty()) {
            m_watcher->removePath(m_ancestor);
            m_ancestor.clear();
        }
        if (!m_watcher->directories().contains(m_folder)) {
            m_watcher->addPath(m_folder);
        }
        return true;
    }
    // Gone or not there yet: whatever makes it appear (a mkdir, a link, a deeper folder)
    // changes the nearest folder above it. A mount on an existing folder makes no event:
    // the owner's periodic look finds that.
    QString above = QFileInfo(m_folder).absolutePath();
    // For /mnt/a/b with only /mnt there, the walk passes /mnt/a and stops at /mnt; the root ends
    // it at the latest.
    while (!QFileInfo(above).isDir() && above != QDir::rootPath()) {
        above = QFileInfo(above).absolutePath();
    }
    if (above != m_ancestor) {
        if (!m_ancestor.isEmpty()) {
            m_watcher->removePath(m_ancestor);
        }
        m_ancestor = above;
        m_watcher->addPath(m_ancestor);
    }
    return false;
}

void SyncFolderWatcher::watchFile()
{
    // A missing file cannot be watched; its creation is an event of the folder, which brings
    // control back here.
    if (m_watcher && !m_watcher->files().contains(m_filePath) && QFileInfo::exists(m_filePath)) {
        m_watcher->addPath(m_filePath);
    }
}

void SyncFolderWatcher::look(bool initial)
{
    // Taken by value: start or stop may change both members before the look returns.
    const quint64 generation = m_generation;
    const QString path = m_filePath;
    FileCoordinator::run(
        this, [path] { return lookAt(path); },
        [this, generation, initial](Look found) {
            if (generation != m_generation) {
                return;
            }
            if (initial) {
                m_gathered = true;
                m_lastStamp = found.stamp;
                m_lastCurrent = found.current;
                Q_EMIT gatheringFinished(found.stamp.exists ? 1 : 0);
                return;
            }
            // Equal stamp and readability mean nothing to tell, however often poll runs.
            if (found.stamp == m_lastStamp && found.current == m_lastCurrent) {
                return;
            }
            m_lastStamp = found.stamp;
            m_lastCurrent = found.current;
            watchFile();
            Q_EMIT updated(found.current, found.stamp);
        });
}

} // namespace marbletray
