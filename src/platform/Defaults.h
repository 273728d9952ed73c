#pragma once

#include "platform/SettingsDocument.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <optional>
#include <vector>

namespace marbletray {

/// The typed settings document: one JSON file at
/// `$XDG_CONFIG_HOME/marbletray/defaults.json` (`~/.config` when unset).
///
/// Values keep their type: bool, integer (qint64), double, string, bytes (QByteArray),
/// date (QDateTime, UTC), array (QVariantList) and dictionary (QVariantMap) of such values.
/// A typed read of a value of another type answers "absent".
///
/// The file is read once when the instance is made. Writes change memory at once and
/// reach the disk through an atomic replace, coalesced on the event loop; `flush()`
/// writes synchronously (on quit, on SIGTERM/SIGINT, at session end). A file that is not a
/// JSON object is kept as `defaults.json.unreadable-<UTC timestamp>`, logged, and the program
/// goes on with an empty document; a file with some unreadable values is copied there, those
/// values are logged and left out, and every readable one is loaded. Main thread only.
class Defaults final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Defaults)

public:
    /// The shared instance, made on first use from the file of the current environment.
    static Defaults& instance();
    /// Drops the shared instance (flushing it first) so that the next `instance()` reads
    /// the file again; for tests, which point XDG_CONFIG_HOME at a temporary folder.
    static void resetForTesting();

    /// Makes a document bound to `filePath`, reading it if it exists.
    explicit Defaults(const QString& filePath, QObject* parent = nullptr);
    ~Defaults() override;

    /// `$XDG_CONFIG_HOME/marbletray/defaults.json`.
    static QString defaultFilePath();
    QString filePath() const { return m_filePath; }

    bool contains(const QString& key) const;
    QStringList keys() const;
    /// The raw value (invalid QVariant when absent).
    QVariant value(const QString& key) const;

    std::optional<bool> boolValue(const QString& key) const;
    /// Integers only.
    std::optional<qint64> intValue(const QString& key) const;
    /// Doubles, and integers read as doubles.
    std::optional<double> doubleValue(const QString& key) const;
    std::optional<QString> stringValue(const QString& key) const;
    std::optional<QByteArray> dataValue(const QString& key) const;
    std::optional<QDateTime> dateValue(const QString& key) const;
    std::optional<QVariantList> arrayValue(const QString& key) const;
    std::optional<QVariantMap> dictValue(const QString& key) const;

    /// Stores a value (one of the supported types; others are refused and logged). Integers
    /// of any width are kept as qint64, dates in UTC, a QStringList as an array; an invalid
    /// QVariant removes the key. Emits `valueChanged` only when the stored value really changes.
    void setValue(const QString& key, const QVariant& value);
    void remove(const QString& key);

    /// Writes the document now if it has unsaved changes. Returns false when the write
    /// failed (logged); the changes then stay pending.
    bool flush();
    bool hasPendingWrite() const { return m_dirty; }
    /// False when an unreadable file could not be set aside: the document then lives in
    /// memory only, so that the user's file is never written over.
    bool isPersistent() const { return !m_writesBlocked; }

Q_SIGNALS:
    void valueChanged(const QString& key);

private:
    void load();
    void removeInterruptedWrites();
    void setAsideUnreadable(const QString& reason);
    void keepUnreadableValuesAside(const std::vector<SettingsDocument::LeftOut>& leftOut);
    /// A name for a copy of the file that is kept aside, or none.
    std::optional<QString> freeAsideName() const;
    void scheduleWrite();

    QString m_filePath;
    QVariantMap m_values;
    QTimer m_writeTimer;
    bool m_dirty = false;
    bool m_writesBlocked = false;
    bool m_blockReported = false;
};

} // namespace marbletray
