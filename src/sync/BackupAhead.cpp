#include "sync/BackupAhead.h"

#include "model/LinkStore.h"
#include "platform/Log.h"
#include "platform/OwnTemporaryFile.h"
#include "platform/files/PrivateFolder.h"
#include "sync/ExportLimit.h"

#include <QFile>
#include <QScopeGuard>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace marbletray {

namespace {

const Log backupAheadLog("LinkStore");

QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

BackupAhead BackupAhead::take(const LinkStore& store)
{
    return BackupAhead(store.unencodedExport());
}

BackupAhead::BackupAhead(ExportData document)
    : m_document(std::move(document))
{}

BackupAhead::BackupAhead(BackupAhead&& other) noexcept
    : m_document(std::move(other.m_document))
    , m_plan(std::move(other.m_plan))
    , m_progress(std::move(other.m_progress))
    , m_temporaryPath(std::exchange(other.m_temporaryPath, QString()))
    , m_temporaryFd(std::exchange(other.m_temporaryFd, -1))
    , m_temporaryIdentity(other.m_temporaryIdentity)
{}

BackupAhead::~BackupAhead()
{
    if (m_progress) {
        discard();
    }
}

void BackupAhead::expectWork()
{
    const std::lock_guard lock(m_progress->mutex);
    ++m_progress->running;
}

void BackupAhead::endWork()
{
    const std::lock_guard lock(m_progress->mutex);
    if (--m_progress->running == 0) {
        m_progress->ended.notify_all();
    }
}

void BackupAhead::waitForWork()
{
    std::unique_lock lock(m_progress->mutex);
    m_progress->ended.wait(lock, [this] { return m_progress->running == 0; });
}

void BackupAhead::discard()
{
    waitForWork();
    if (!m_temporaryPath.isEmpty()) {
        OwnTemporaryFile::removeIfAt(m_temporaryIdentity, m_temporaryPath);
        forgetTemporary();
    }
}

QString BackupAhead::temporaryTargetName()
{
    return QStringLiteral("marbletray-backup.mtexport");
}

void BackupAhead::write()
{
    // What it wrote, or why not, is read by the main thread once it has waited for this.
    const auto ended = qScopeGuard([this] { endWork(); });
    // A backup holds the whole tree, notes included: for this user's eyes only.
    const QString folder = LinkStore::backupFolder();
    QString folderError;
    if (!PrivateFolder::ensure(folder, PrivateFolder::Links::Follow, &folderError)) {
        backupAheadLog.error("Dossier des sauvegardes %s non créé : %{public}s", folder, folderError);
        return;
    }
    // What a write killed before its rename left; none of it is a backup.
    OwnTemporaryFile::removeLeftovers(folder, temporaryTargetName(), 0);
    const LinkStore::ExportResult exported = LinkStore::encodeExport(m_document, true);
    const QByteArray& data = exported.data;
    if (!ExportLimit::fits(data.size())) {
        // It could not be read back; the replace, if chosen, says why.
        backupAheadLog.error("Sauvegarde non écrite d'avance : %{public}lld octets, plus que ce qui se relit",
                             static_cast<long long>(data.size()));
        return;
    }
    QString temporary;
    const int fd = OwnTemporaryFile::create(folder + QLatin1Char('/') + temporaryTargetName(), &temporary);
    if (fd < 0) {
        backupAheadLog.error("Sauvegarde non écrite d'avance dans %s : %{public}s", folder, errnoText());
        return;
    }
    const std::optional<OwnTemporaryFile::Identity> made = OwnTemporaryFile::identityOf(fd);
    bool written = made && OwnTemporaryFile::writeAll(fd, data) && ::fsync(fd) == 0;
    QString writeError = written ? QString() : errnoText();
    if (written) {
        OwnTemporaryFile::reached(OwnTemporaryFile::Moment::Written, QFile::encodeName(temporary));
        // A backup that does not read back as the links it keeps is none.
        const std::optional<QByteArray> readBack = OwnTemporaryFile::readBack(fd, data.size());
        writeError = readBack ? LinkStore::readsBackAs(exported.contentHash)(*readBack) : errnoText();
        written = writeError.isEmpty();
    }
    if (!written) {
        backupAheadLog.error("Sauvegarde non écrite d'avance %s : %{public}s", temporary, writeError);
        if (made) {
            OwnTemporaryFile::removeIfAt(*made, temporary);
        } else {
            ::unlink(QFile::encodeName(temporary).constData());
        }
        ::close(fd);
        return;
    }
    // Held open until the file is kept or discarded: its inode cannot be another file's
    // meanwhile, so its name is told to still hold it by device and inode.
    m_temporaryPath = temporary;
    m_temporaryFd = fd;
    m_temporaryIdentity = *made;
}

void BackupAhead::forgetTemporary()
{
    if (m_temporaryFd >= 0) {
        ::close(m_temporaryFd);
        m_temporaryFd = -1;
    }
    m_temporaryPath.clear();
}

void BackupAhead::planReplace(std::vector<LinkItem> imported)
{
    // Read by the main thread once it has waited for the work expected.
    m_plan = ReplacePlan::make(std::move(imported), m_document.links);
}

std::optional<QString> BackupAhead::keepIfCurrent(const LinkStore& store, std::optional<ReplacePlan>* plan)
{
    waitForWork();
    const bool planWanted = plan && m_plan;
    if (m_temporaryPath.isEmpty() && !planWanted) {
        return std::nullopt;
    }
    // The same tree and settings: the top level is compared by value, the member lists by
    // identity first (a list nobody edited is the one taken).
    ExportData now = store.unencodedExport();
    now.exportDate = m_document.exportDate;
    if (!(now == m_document)) {
        if (!m_temporaryPath.isEmpty()) {
            backupAheadLog.info("Sauvegarde écrite d'avance périmée : écrite de nouveau");
        }
        return std::nullopt;
    }
    if (planWanted) {
        *plan = std::exchange(m_plan, std::nullopt);
    }
    if (m_temporaryPath.isEmpty()) {
        return std::nullopt;
    }
    const QString path = LinkStore::backupFolder() + QLatin1Char('/') + LinkStore::backupNameNow();
    // Named a backup only while the temporary name still holds the file read back.
    OwnTemporaryFile::reached(OwnTemporaryFile::Moment::Checked, QFile::encodeName(m_temporaryPath));
    if (!OwnTemporaryFile::isAt(m_temporaryIdentity, m_temporaryPath)) {
        backupAheadLog.error("Sauvegarde écrite d'avance remplacée par autre chose à %s : écrite de nouveau",
                             m_temporaryPath);
        forgetTemporary();
        return std::nullopt;
    }
    if (::rename(QFile::encodeName(m_temporaryPath).constData(), QFile::encodeName(path).constData()) != 0) {
        backupAheadLog.error("Sauvegarde écrite d'avance non renommée en %s : %{public}s", path, errnoText());
        return std::nullopt;
    }
    forgetTemporary();
    return path;
}

} // namespace marbletray
