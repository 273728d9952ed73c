#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace marbletray {

/// The one serial writer of a settings document, on a thread of its own: it serializes a
/// snapshot of the values (making deferred values on the way) and replaces the file
/// atomically, so the main thread never waits for the disk. Documents are written in the
/// order given; one given while another is being written waits, and a newer one replaces
/// it while it waits (the newest state wins). A document equal to the last one written is
/// not written again. Failures are logged with the system's reason.
class SettingsWriter final
{
public:
    /// The result of one document.
    struct Outcome
    {
        quint64 generation = 0;
        bool ok = true;
        /// Why it was not written, in the system's words; empty when it was.
        QString reason;
    };

    /// `settled` runs on the writer thread after each document it wrote or failed to write;
    /// it must only hand the outcome over (post it).
    SettingsWriter(QString filePath, std::function<void(Outcome)> settled);
    /// Writes what is still waiting, then ends the thread.
    ~SettingsWriter();
    SettingsWriter(const SettingsWriter&) = delete;
    SettingsWriter& operator=(const SettingsWriter&) = delete;

    /// Queues the document of `generation` (higher than any given before).
    void submit(quint64 generation, QVariantMap values);
    /// Blocks until nothing waits or is being written; the outcome of the last document,
    /// or none when none was ever handled.
    std::optional<Outcome> waitUntilIdle();
    /// Whether a document waits or is being written.
    bool isBusy() const;

private:
    struct Job
    {
        quint64 generation = 0;
        QVariantMap values;
    };

    void run();
    /// Why the document was not written; empty when it was.
    QString write(const QVariantMap& values);
    QString writeText(const QByteArray& text);

    const QString m_filePath;
    const std::function<void(Outcome)> m_settled;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::optional<Job> m_waiting;
    bool m_writing = false;
    bool m_stopping = false;
    std::optional<Outcome> m_last;
    /// The SHA-256 of the last successful write (writer thread only): the text itself is
    /// megabytes with a large tree, kept beside the tree and its encoding for nothing else.
    QByteArray m_writtenDigest;
    // The length of the last document made: the next one is about as long.
    qsizetype m_lastTextBytes = 0;
    std::thread m_thread;
};

} // namespace marbletray
