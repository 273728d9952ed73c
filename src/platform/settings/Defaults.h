#pragma once

#include "platform/settings/DeferredBytes.h"
#include "platform/settings/SettingsDocument.h"
#include "platform/settings/SettingsWriter.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>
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
/// The file is read once when the instance is made. Writes change memory at once; at the
/// next turn of the event loop a snapshot of the document goes to one serial writer thread,
/// which serializes it and replaces the file atomically (the main thread never waits for
/// the disk; the newest snapshot wins over one still waiting). `flush()` waits for that
/// writer and writes what is left (on quit, on SIGTERM/SIGINT, at session end). A file that is not a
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
    /// Stores bytes that `make` produces when they are first needed: by the writer, off the
    /// main thread, or by a read. `make` must only read what it holds (an immutable copy).
    /// Always counts as a change.
    void setDeferredData(const QString& key, std::function<QByteArray()> make);
    void remove(const QString& key);

    /// Writes the document if it has unsaved changes and waits until the writer is done.
    /// Returns false when the last write failed (logged); the changes then stay pending.
    bool flush();
    /// Whether changes have not reached the disk yet (waiting, or being written).
    bool hasPendingWrite() const { return m_dirty || m_settled < m_submitted; }
    /// False when an unreadable file could not be set aside: the document then lives in
    /// memory only, so that the user's file is never written over.
    bool isPersistent() const { return !m_writesBlocked; }
    /// Whether changes reach the disk: not when the file's place holds what cannot be read
    /// or written over (they then live in memory only), nor while writes fail.
    bool savesChanges() const { return !m_writesBlocked && !m_lastWriteFailed; }
    /// While writes fail (not when the place itself is blocked): why the last one failed, in
    /// the system's words; empty otherwise.
    QString writeFailure() const { return m_writesBlocked ? QString() : m_writeFailure; }

Q_SIGNALS:
    void valueChanged(const QString& key);
    /// `savesChanges` or `writeFailure` changed.
    void savingChanged();

private:
    void load();
    void removeInterruptedWrites();
    void setAsideUnreadable(const QString& reason);
    void keepUnreadableValuesAside(const QByteArray& bytes,
                                   const std::vector<SettingsDocument::LeftOut>& leftOut);
    /// A name for a copy of the file that is kept aside, or none.
    std::optional<QString> freeAsideName() const;
    void scheduleWrite();
    /// Hands the current document to the writer.
    void submit();
    /// Takes in the outcome of the writer's document (on the main thread).
    void settle(SettingsWriter::Outcome outcome);

    QString m_filePath;
    QVariantMap m_values;
    QTimer m_writeTimer;
    /// Changes not yet handed to the writer.
    bool m_dirty = false;
    /// The last document handed to the writer, and the last one whose outcome is known.
    quint64 m_submitted = 0;
    quint64 m_settled = 0;
    bool m_lastWriteFailed = false;
    /// Why the last write failed; empty after one that worked.
    QString m_writeFailure;
    bool m_writesBlocked = false;
    bool m_blockReported = false;
    /// Last member: it is stopped (after its last write) before the others go.
    std::unique_ptr<SettingsWriter> m_writer;
};

} // namespace marbletray
