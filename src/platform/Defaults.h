#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <nlohmann/json_fwd.hpp>

#include <optional>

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
/// writes synchronously (on quit, on SIGTERM/SIGINT, at session end). An unreadable file
/// is kept as `defaults.json.unreadable-<UTC timestamp>`, logged, and the program goes
/// on with an empty document. Main thread only.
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

    /// Serialises values to the document's JSON text (used by the writer and the tests).
    static QByteArray serialize(const QVariantMap& values);
    /// Parses the document's JSON text. Returns false and an error message when the
    /// text is not a document of this form.
    static bool deserialize(const QByteArray& bytes, QVariantMap& values, QString& error);

    /// Reads JSON text into `out` (`nlohmann::json` or `nlohmann::ordered_json`), accepting
    /// exactly what nlohmann's own parser accepts and building the same value, duplicate keys
    /// included (the last one wins). Strings are read in bulk, as a saved link tree is megabytes
    /// of Base64. On failure `error` says where and why, and `out` is left unspecified.
    template <typename JsonValue>
    static bool parseJsonText(QByteArrayView text, JsonValue& out, QString& error);

Q_SIGNALS:
    void valueChanged(const QString& key);

private:
    void load();
    void setAsideUnreadable(const QString& reason);
    void scheduleWrite();

    QString m_filePath;
    QVariantMap m_values;
    QTimer m_writeTimer;
    bool m_dirty = false;
    bool m_writesBlocked = false;
    bool m_blockReported = false;
};

} // namespace marbletray
