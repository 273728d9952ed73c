#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace marbletray {

class LinkStore;

/// What the preferences show about the sync folder, looked at on the IO worker so that a
/// slow or unmounted share never stalls the main thread. It keeps the last answer; a view
/// reads it at once and asks for a fresh look after every action and change it knows of.
class SyncFolderStatus final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SyncFolderStatus)

public:
    struct Snapshot
    {
        std::optional<QString> folder; ///< the chosen folder, available or not
        bool available = false;        ///< an existing folder we may write into
        bool fileExists = false;       ///< the sync file is in it
        qint64 fileBytes = 0;          ///< its size, when it is a regular file
        bool known = false;            ///< the worker has answered for this folder

        bool operator==(const Snapshot&) const = default;
    };

    /// Follows `store`'s folder, data set and sync writes.
    explicit SyncFolderStatus(LinkStore& store, QObject* parent = nullptr);

    /// The last answer; until the worker has answered, the folder with `known` false.
    const Snapshot& snapshot() const { return m_snapshot; }
    /// Looks again on the IO worker; `changed` follows when the answer differs.
    void refresh();

    /// The look itself (blocking; any thread).
    static Snapshot probe(const std::optional<QString>& folder, const QString& fileName);

Q_SIGNALS:
    void changed();

private:
    LinkStore& m_store;
    Snapshot m_snapshot;
    quint64 m_generation = 0;
};

} // namespace marbletray
