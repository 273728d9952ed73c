#include "platform/settings/SettingsWriter.h"

#include "platform/FileWriter.h"
#include "platform/Log.h"
#include "platform/settings/DeferredBytes.h"
#include "platform/settings/SettingsDocument.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace marbletray {
namespace {

const Log settingsWriterLog("Defaults");

// Deferred values are made here, on the writer thread; the document holds plain bytes.
void makeDeferredValues(QVariantMap& values)
{
    const int deferred = qMetaTypeId<DeferredBytes>();
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (it->typeId() == deferred) {
            *it = QVariant(it->value<DeferredBytes>().bytes());
        }
    }
}

} // namespace

SettingsWriter::SettingsWriter(QString filePath, std::function<void(Outcome)> settled)
    : m_filePath(std::move(filePath))
    , m_settled(std::move(settled))
    , m_thread([this] { run(); })
{}

SettingsWriter::~SettingsWriter()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void SettingsWriter::submit(quint64 generation, QVariantMap values)
{
    {
        const std::lock_guard lock(m_mutex);
        // A document still waiting is older than this one: it is never written.
        m_waiting = Job{generation, std::move(values)};
    }
    m_wake.notify_one();
}

std::optional<SettingsWriter::Outcome> SettingsWriter::waitUntilIdle()
{
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return !m_waiting && !m_writing; });
    return m_last;
}

bool SettingsWriter::isBusy() const
{
    const std::lock_guard lock(m_mutex);
    return m_waiting || m_writing;
}

void SettingsWriter::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_waiting || m_stopping; });
        if (!m_waiting) {
            return; // stopping, nothing left to write
        }
        Job job = std::move(*m_waiting);
        m_waiting.reset();
        m_writing = true;
        lock.unlock();

        QString reason = write(job.values);
        // The snapshot's values (and a deferred value's tree) go here, not under the lock.
        job.values = {};
        const Outcome outcome{job.generation, reason.isEmpty(), std::move(reason)};
        if (m_settled) {
            m_settled(outcome);
        }

        lock.lock();
        m_writing = false;
        m_last = outcome;
        if (!m_waiting) {
            m_idle.notify_all();
        }
    }
}

QString SettingsWriter::write(const QVariantMap& snapshot)
{
    QVariantMap values = snapshot;
    makeDeferredValues(values);
    // About the last text's length, and some: an edit changes a few bytes of it.
    const QByteArray text = SettingsDocument::serialize(values, m_lastTextBytes + m_lastTextBytes / 16);
    m_lastTextBytes = text.size();
    // Qt's own SHA-256: the writer is often the first to hash, and OpenSSL's would load for it.
    const QByteArray digest = QCryptographicHash::hash(text, QCryptographicHash::Sha256);
    if (digest == m_writtenDigest) {
        return {}; // the file holds this document already
    }
    QString failure = writeText(text);
    if (failure.isEmpty()) {
        m_writtenDigest = digest;
    }
    return failure;
}

QString SettingsWriter::writeText(const QByteArray& text)
{
    const QString folder = QFileInfo(m_filePath).absolutePath();
    if (!QDir().mkpath(folder)) {
        settingsWriterLog.error("Could not create the folder %{public}s for the settings", folder);
        return QStringLiteral("the folder %1 could not be made").arg(folder);
    }
    // A settings file the user links to elsewhere (a dotfiles folder) stays a link: its
    // target is what gets replaced.
    QString target = m_filePath;
    const QFileInfo entry(m_filePath);
    if (entry.isSymLink()) {
        const QString canonical = entry.canonicalFilePath();
        target = canonical.isEmpty() ? entry.symLinkTarget() : canonical;
    }
    // Through our own temporary name, so that clearing up after a killed write never meets a
    // file of the user's; made for the user alone before a byte is written.
    const FileWriter::Result written = FileWriter::write(target, text);
    if (!written.ok()) {
        settingsWriterLog.error("Could not save %{public}s: %{public}s", m_filePath, written.reason);
        return written.reason;
    }
    return {};
}

} // namespace marbletray
