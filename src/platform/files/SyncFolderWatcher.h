#pragma once

#include "platform/files/FileStamp.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QFileSystemWatcher;

namespace marbletray {

/// Watches the sync file in the sync folder for versions written by others: file-system
/// events on the folder and the file (the file's watch is added again after each replace),
/// bursts folded into one look, and `poll` for shares whose changes make no local event.
/// It keeps no timer of its own: its owner's one periodic check stands for the poll, so an
/// idle machine wakes once per interval. Changes of other names in the folder (temporary
/// files of sync tools or of our own atomic writes) report nothing, since only the sync
/// file's stamp is compared. Stamps are read off the main thread, so a hung share never
/// blocks it.
///
/// A folder that does not exist (a share not mounted yet, a link to one) is waited for: the
/// nearest existing folder above it is watched, and `folderAppeared` says when it is there.
class SyncFolderWatcher final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SyncFolderWatcher)

public:
    enum class Events
    {
        FileSystem, ///< file-system events and the poll
        PollOnly,   ///< `poll` only (what a share without events gives)
    };

    explicit SyncFolderWatcher(Events events = Events::FileSystem, QObject* parent = nullptr);
    ~SyncFolderWatcher() override;

    /// (Re)starts watching `fileName` in `folder`; `gatheringFinished` follows once.
    void start(const QString& folder, const QString& fileName);
    /// Stops watching; results of looks under way are dropped.
    void stop();
    bool isRunning() const { return m_running; }
    /// Looks at the file now; `updated` follows when its stamp changed.
    void poll();
    /// The folder or path being watched for the folder to appear; empty while the folder
    /// itself is watched.
    QString watchedAncestor() const { return m_ancestor; }

Q_SIGNALS:
    /// Once per start: 1 when the file exists, else 0.
    void gatheringFinished(int resultCount);
    /// The file's stamp changed since it was last reported; `current` is false when the
    /// file is missing or cannot be read.
    void updated(bool current, const FileStamp& stamp);
    /// The folder, missing at the start or since, exists again.
    void folderAppeared();

private:
    void onEvent();
    void look(bool initial);
    void watchFile();
    /// Watches the folder when it exists, else the nearest existing folder above it; true
    /// when the folder exists.
    bool watchFolder();

    Events m_events;
    QPointer<QFileSystemWatcher> m_watcher;
    QTimer m_debounce;
    QString m_folder;
    QString m_fileName;
    QString m_filePath;
    QString m_ancestor;
    FileStamp m_lastStamp;
    bool m_lastCurrent = false;
    bool m_running = false;
    bool m_gathered = false;
    quint64 m_generation = 0;
};

} // namespace marbletray
