#include "platform/files/WriteRecords.h"

#include "platform/Clock.h"
#include "platform/FileWriter.h"
#include "platform/Log.h"
#include "platform/Sha256.h"
#include "platform/Timings.h"
#include "platform/files/PrivateFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace marbletray {
namespace {

const Log writeRecordsLog("Files");

const QByteArray recordHeading = QByteArrayLiteral("marbletray-write-record 2");
const QString recordSuffix = QStringLiteral(".record");
const QByteArray keptHeading = QByteArrayLiteral("marbletray-kept-version 1");
const QString keptSuffix = QStringLiteral(".kept");
// A version kept aside is known by the digest of what it holds up to what any machine reads of
// a sync file; a larger one, which no machine reads, by what the system says of it alone.
constexpr qint64 maxDigestedBytes = 64LL * 1024 * 1024;
const QString keptAsideMarker = QStringLiteral("-kept-");
const QString keptAsideDate = QStringLiteral("yyyyMMdd-HHmmss");
// The longest record there is: its heading, six short lines and a name of 255 bytes in hex.
constexpr qint64 maxRecordBytes = 4096;
// Names tried for a version kept aside in the same second.
constexpr int keptAsideVariants = 100;

QString recordErrnoText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

/// One write, as its record has it.
struct WriteRecord
{
    OwnTemporaryFile::Identity folder;
    QByteArray temporaryName;
    OwnTemporaryFile::Identity made;
    /// The file made's birth time in nanoseconds; none where the file system keeps none.
    std::optional<qint64> madeBirthNs;
    WriteRecords::Content written;
    std::optional<FileStamp> expected;
};

/// A version this machine kept aside, as its record has it.
struct KeptRecord
{
    OwnTemporaryFile::Identity folder;
    QByteArray name; ///< in the folder
    OwnTemporaryFile::Identity file;
    std::optional<qint64> birthNs;
    qint64 size = 0;
    qint64 mtimeNs = 0;
    QByteArray sha256; ///< empty for a file larger than `maxDigestedBytes`
};

/// An entry as the system describes it, a link itself and not what it leads to.
struct Looked
{
    mode_t mode = 0;
    uid_t owner = 0;
    OwnTemporaryFile::Identity identity;
    qint64 size = 0;
    qint64 mtimeNs = 0;
    qint64 ctimeNs = 0;
    std::optional<qint64> birthNs;
};

/// Looks at the entry `name` of `folder` (with AT_EMPTY_PATH in `flags`: at the descriptor
/// `folder` itself); 0, or the errno.
int lookAt(int folder, const char* name, int flags, Looked* looked)
{
    struct statx sx = {};
    if (::statx(folder, name, flags | AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT,
                STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) {
        return errno;
    }
    looked->mode = sx.stx_mode;
    looked->owner = sx.stx_uid;
    looked->identity = {makedev(sx.stx_dev_major, sx.stx_dev_minor), static_cast<ino_t>(sx.stx_ino)};
    looked->size = static_cast<qint64>(sx.stx_size);
    looked->mtimeNs = qint64(sx.stx_mtime.tv_sec) * 1000000000LL + sx.stx_mtime.tv_nsec;
    looked->ctimeNs = qint64(sx.stx_ctime.tv_sec) * 1000000000LL + sx.stx_ctime.tv_nsec;
    looked->birthNs.reset();
    if ((sx.stx_mask & STATX_BTIME) != 0) {
        looked->birthNs = qint64(sx.stx_btime.tv_sec) * 1000000000LL + sx.stx_btime.tv_nsec;
    }
    return 0;
}

/// The SHA-256 of all that `fd` holds from its start, which must be `size` bytes; none when it
/// cannot be read or holds another number of bytes.
std::optional<QByteArray> digestOfWhole(int fd, qint64 size)
{
    Sha256 hash;
    char buffer[65536];
    qint64 total = 0;
    for (;;) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, off_t(total));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return std::nullopt;
        }
        if (n == 0) {
            break;
        }
        total += n;
        if (total > size) {
            return std::nullopt;
        }
        hash.add(QByteArrayView(buffer, n));
    }
    return total == size ? std::optional<QByteArray>(QByteArray::fromHex(hash.hex().toLatin1()))
                         : std::nullopt;
}

/// Whether the regular file `name` of `folder` is the file `record.made` and holds exactly what
/// the write wrote: read through a descriptor that holds that very file (which keeps its
/// number from any other meanwhile), never blocking on a FIFO put there, never past a link.
bool holdsWritten(int folder, const QByteArray& name, const WriteRecord& record)
{
    const int fd =
        ::openat(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    Looked held;
    const bool same = lookAt(fd, "", AT_EMPTY_PATH, &held) == 0 && S_ISREG(held.mode) &&
                      held.identity == record.made && held.size == record.written.size &&
                      digestOfWhole(fd, held.size) == record.written.sha256;
    ::close(fd);
    return same;
}

/// What the entry at a name is to the write of a record.
enum class Verdict
{
    Made,  ///< the file the write made
    Doubt, ///< a regular file with its inode number that nothing else tells from it
    Other, ///< anything else
};

/// Whether the entry `name` of `folder` is the file the write of `record` made. Its inode number
/// alone says nothing: the file system gives it to a new file once ours is gone (ext4 at once).
/// The birth time tells the two apart where the file system keeps one, what the file holds
/// everywhere: at the target's name the file made is whole (it took the name once written);
/// at the temporary name the kill may have cut it short, and there only its birth time tells.
Verdict verdictAt(int folder, const QByteArray& name, const WriteRecord& record, bool atTemporaryName)
{
    Looked entry;
    if (lookAt(folder, name.constData(), 0, &entry) != 0 || !S_ISREG(entry.mode) ||
        entry.identity != record.made) {
        return Verdict::Other;
    }
    if (record.madeBirthNs) {
        if (entry.birthNs != record.madeBirthNs) {
            return Verdict::Other;
        }
        if (atTemporaryName) {
            return Verdict::Made;
        }
    }
    if (holdsWritten(folder, name, record)) {
        return Verdict::Made;
    }
    return record.madeBirthNs ? Verdict::Other : Verdict::Doubt;
}

OwnTemporaryFile::Identity identityOfStamp(const FileStamp& stamp)
{
    return {static_cast<dev_t>(stamp.device), static_cast<ino_t>(stamp.inode)};
}

QByteArray identityText(const OwnTemporaryFile::Identity& identity)
{
    return QByteArray::number(quint64(identity.device)) + ' ' + QByteArray::number(quint64(identity.inode));
}

std::optional<OwnTemporaryFile::Identity> identityFromWords(const QList<QByteArray>& words)
{
    bool deviceOk = false;
    bool inodeOk = false;
    if (words.size() != 3) {
        return std::nullopt;
    }
    const quint64 device = words.at(1).toULongLong(&deviceOk);
    const quint64 inode = words.at(2).toULongLong(&inodeOk);
    if (!deviceOk || !inodeOk) {
        return std::nullopt;
    }
    return OwnTemporaryFile::Identity{static_cast<dev_t>(device), static_cast<ino_t>(inode)};
}

QByteArray stampText(const std::optional<FileStamp>& stamp)
{
    if (!stamp) {
        return QByteArrayLiteral("any");
    }
    return QByteArray::number(stamp->exists ? 1 : 0) + ' ' + QByteArray::number(int(stamp->kind)) + ' ' +
           QByteArray::number(stamp->device) + ' ' + QByteArray::number(stamp->inode) + ' ' +
           QByteArray::number(stamp->size) + ' ' + QByteArray::number(stamp->mtimeNs);
}

/// The stamp of an "expected" line; none in `*stamp` for "any". False when it does not read.
bool stampFromWords(const QList<QByteArray>& words, std::optional<FileStamp>* stamp)
{
    if (words.size() == 2 && words.at(1) == "any") {
        stamp->reset();
        return true;
    }
    if (words.size() != 7) {
        return false;
    }
    bool ok[6] = {};
    FileStamp read;
    const int exists = words.at(1).toInt(&ok[0]);
    const int kind = words.at(2).toInt(&ok[1]);
    read.device = words.at(3).toULongLong(&ok[2]);
    read.inode = words.at(4).toULongLong(&ok[3]);
    read.size = words.at(5).toLongLong(&ok[4]);
    read.mtimeNs = words.at(6).toLongLong(&ok[5]);
    for (const bool each : ok) {
        if (!each) {
            return false;
        }
    }
    if ((exists != 0 && exists != 1) || kind < 0 || kind > int(FileStamp::Kind::Other)) {
        return false;
    }
    read.exists = exists == 1;
    read.kind = static_cast<FileStamp::Kind>(kind);
    *stamp = read;
    return true;
}

QByteArray recordText(const WriteRecord& record)
{
    const QByteArray birth =
        record.madeBirthNs ? QByteArray::number(*record.madeBirthNs) : QByteArrayLiteral("none");
    return recordHeading + '\n' + "folder " + identityText(record.folder) + '\n' + "temporary " +
           record.temporaryName.toHex() + '\n' + "made " + identityText(record.made) + ' ' + birth + '\n' +
           "written " + QByteArray::number(record.written.size) + ' ' + record.written.sha256.toHex() + '\n' +
           "expected " + stampText(record.expected) + '\n';
}

/// The birth time of a "made" line's last word into `*birthNs`; false when it does not read.
bool birthFromWord(const QByteArray& word, std::optional<qint64>* birthNs)
{
    if (word == "none") {
        birthNs->reset();
        return true;
    }
    bool ok = false;
    const qint64 value = word.toLongLong(&ok);
    if (ok) {
        *birthNs = value;
    }
    return ok;
}

/// The content of a "written" line into `*written`; false when it does not read.
bool contentFromWords(const QList<QByteArray>& words, WriteRecords::Content* written)
{
    bool ok = false;
    if (words.size() != 3 || words.at(0) != "written" || words.at(2).size() != 64) {
        return false;
    }
    written->size = words.at(1).toLongLong(&ok);
    written->sha256 = QByteArray::fromHex(words.at(2));
    return ok && written->size >= 0 && written->sha256.size() == 32;
}

QByteArray keptText(const KeptRecord& record)
{
    return keptHeading + '\n' + "folder " + identityText(record.folder) + '\n' + "kept " +
           record.name.toHex() + '\n' + "file " + identityText(record.file) + ' ' +
           (record.birthNs ? QByteArray::number(*record.birthNs) : QByteArrayLiteral("none")) + ' ' +
           QByteArray::number(record.size) + ' ' + QByteArray::number(record.mtimeNs) + ' ' +
           (record.sha256.isEmpty() ? QByteArrayLiteral("none") : record.sha256.toHex()) + '\n';
}

/// The record of a version kept aside that `text` holds; none when it is no whole one.
std::optional<KeptRecord> keptFromText(const QByteArray& text)
{
    const QList<QByteArray> lines = text.split('\n');
    if (lines.size() != 5 || lines.at(0) != keptHeading || !lines.at(4).isEmpty()) {
        return std::nullopt;
    }
    KeptRecord record;
    const QList<QByteArray> folder = lines.at(1).split(' ');
    const QList<QByteArray> kept = lines.at(2).split(' ');
    const QList<QByteArray> file = lines.at(3).split(' ');
    const std::optional<OwnTemporaryFile::Identity> folderIdentity = identityFromWords(folder);
    if (folder.at(0) != "folder" || !folderIdentity || kept.size() != 2 || kept.at(0) != "kept" ||
        file.size() != 7 || file.at(0) != "file") {
        return std::nullopt;
    }
    const std::optional<OwnTemporaryFile::Identity> fileIdentity = identityFromWords(file.mid(0, 3));
    bool sizeOk = false;
    bool mtimeOk = false;
    record.size = file.at(4).toLongLong(&sizeOk);
    record.mtimeNs = file.at(5).toLongLong(&mtimeOk);
    if (!fileIdentity || !birthFromWord(file.at(3), &record.birthNs) || !sizeOk || !mtimeOk) {
        return std::nullopt;
    }
    if (file.at(6) != "none") {
        record.sha256 = QByteArray::fromHex(file.at(6));
        if (file.at(6).size() != 64 || record.sha256.size() != 32) {
            return std::nullopt;
        }
    }
    record.folder = *folderIdentity;
    record.file = *fileIdentity;
    record.name = QByteArray::fromHex(kept.at(1));
    // A name in the folder, never a path.
    if (record.name.isEmpty() || record.name.contains('/') || record.name == "." || record.name == "..") {
        return std::nullopt;
    }
    return record;
}

/// The record `text` holds; none when it is no whole record.
std::optional<WriteRecord> recordFromText(const QByteArray& text)
{
    const QList<QByteArray> lines = text.split('\n');
    if (lines.size() != 7 || lines.at(0) != recordHeading || !lines.at(6).isEmpty()) {
        return std::nullopt;
    }
    WriteRecord record;
    const QList<QByteArray> folder = lines.at(1).split(' ');
    const QList<QByteArray> temporary = lines.at(2).split(' ');
    QList<QByteArray> made = lines.at(3).split(' ');
    const QList<QByteArray> written = lines.at(4).split(' ');
    const QList<QByteArray> expected = lines.at(5).split(' ');
    const bool birthRead = made.size() == 4 && birthFromWord(made.takeLast(), &record.madeBirthNs);
    const std::optional<OwnTemporaryFile::Identity> folderIdentity = identityFromWords(folder);
    const std::optional<OwnTemporaryFile::Identity> madeIdentity = identityFromWords(made);
    if (folder.at(0) != "folder" || !folderIdentity || temporary.size() != 2 ||
        temporary.at(0) != "temporary" || made.at(0) != "made" || !madeIdentity || !birthRead ||
        !contentFromWords(written, &record.written) || expected.at(0) != "expected" ||
        !stampFromWords(expected, &record.expected)) {
        return std::nullopt;
    }
    record.folder = *folderIdentity;
    record.made = *madeIdentity;
    record.temporaryName = QByteArray::fromHex(temporary.at(1));
    // Only one of our temporary names, and a name in the folder, never a path.
    const QString name = QFile::decodeName(record.temporaryName);
    if (record.temporaryName.contains('/') || !OwnTemporaryFile::targetOf(name) ||
        QFile::encodeName(name) != record.temporaryName) {
        return std::nullopt;
    }
    return record;
}

/// The record of the temporary file `temporaryName` in `records`.
QString recordPathOf(const QString& records, const QByteArray& temporaryName)
{
    const QByteArray digest = QCryptographicHash::hash(temporaryName, QCryptographicHash::Sha256);
    return records + QLatin1Char('/') + QString::fromLatin1(digest.toHex().left(32)) + recordSuffix;
}

/// The record of the version kept aside as `name` in `records`.
QString keptPathOf(const QString& records, const QByteArray& name)
{
    const QByteArray digest = QCryptographicHash::hash(name, QCryptographicHash::Sha256);
    return records + QLatin1Char('/') + QString::fromLatin1(digest.toHex().left(32)) + keptSuffix;
}

/// Where settling works: the folder, held, and the records of its writes.
struct Settling
{
    int folder = -1;
    QString folderPath;
    QString records;
    OwnTemporaryFile::Identity folderIdentity;
};

/// The SHA-256 of the regular file `name` of `folder`, read through a descriptor that holds
/// the very file `looked` describes, which must not change while it is read; none otherwise.
std::optional<QByteArray> digestOf(int folder, const QByteArray& name, const Looked& looked)
{
    const int fd =
        ::openat(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    Looked held;
    Looked after;
    std::optional<QByteArray> digest;
    if (lookAt(fd, "", AT_EMPTY_PATH, &held) == 0 && S_ISREG(held.mode) && held.identity == looked.identity &&
        held.size == looked.size && held.mtimeNs == looked.mtimeNs) {
        digest = digestOfWhole(fd, looked.size);
    }
    if (digest && (lookAt(fd, "", AT_EMPTY_PATH, &after) != 0 || after.size != looked.size ||
                   after.mtimeNs != looked.mtimeNs)) {
        digest.reset();
    }
    ::close(fd);
    return digest;
}

/// Records that this machine kept the entry `kept` of the folder aside, when it is a regular
/// file of the user's: nothing else is ever taken for a version this machine kept, listed,
/// read or moved. Whatever it is, it was only renamed.
void recordKept(const Settling& at, const QByteArray& kept)
{
    const QString keptPath = at.folderPath + QLatin1Char('/') + QFile::decodeName(kept);
    Looked entry;
    if (lookAt(at.folder, kept.constData(), 0, &entry) != 0 || !S_ISREG(entry.mode) ||
        entry.owner != ::geteuid()) {
        writeRecordsLog.notice("%{public}s is no regular file of this user's: it is not listed as a version "
                               "this machine kept",
                               keptPath);
        return;
    }
    KeptRecord record;
    record.folder = at.folderIdentity;
    record.name = kept;
    record.file = entry.identity;
    record.birthNs = entry.birthNs;
    record.size = entry.size;
    record.mtimeNs = entry.mtimeNs;
    if (entry.size <= maxDigestedBytes) {
        const std::optional<QByteArray> digest = digestOf(at.folder, kept, entry);
        if (!digest) {
            writeRecordsLog.error("Cannot read %{public}s, kept aside, to record it: it is not listed",
                                  keptPath);
            return;
        }
        record.sha256 = *digest;
    }
    const FileWriter::Result written = FileWriter::write(keptPathOf(at.records, kept), keptText(record));
    if (!written.ok()) {
        writeRecordsLog.error("Cannot record %{public}s as kept aside: %{public}s", keptPath, written.error);
    }
}

/// What a version's record finds at its name.
enum class KeptFound
{
    Same,    ///< the version kept, unchanged
    Gone,    ///< nothing: it was moved out of the folder
    Other,   ///< anything else
    Unknown, ///< it cannot be looked at
};

KeptFound keptFoundAt(int folder, const KeptRecord& record)
{
    Looked entry;
    const int code = lookAt(folder, record.name.constData(), 0, &entry);
    if (code == ENOENT) {
        return KeptFound::Gone;
    }
    if (code != 0) {
        return KeptFound::Unknown;
    }
    const bool same = S_ISREG(entry.mode) && entry.owner == ::geteuid() && entry.identity == record.file &&
                      entry.birthNs == record.birthNs && entry.size == record.size &&
                      entry.mtimeNs == record.mtimeNs;
    return same ? KeptFound::Same : KeptFound::Other;
}

/// The record of the version kept aside as `name` in the folder `folder`; none when there is
/// none for that folder.
std::optional<KeptRecord> keptRecordOf(const QString& records, const OwnTemporaryFile::Identity& folder,
                                       const QByteArray& name)
{
    QFile file(keptPathOf(records, name));
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    std::optional<KeptRecord> record = keptFromText(file.read(maxRecordBytes + 1));
    if (!record || record->folder != folder || record->name != name) {
        return std::nullopt;
    }
    return record;
}

/// A folder held open (O_PATH), closed when it goes.
class HeldFolder final
{
public:
    explicit HeldFolder(const QString& path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC))
    {
        struct stat st = {};
        if (m_fd >= 0 && ::fstat(m_fd, &st) == 0) {
            m_identity = {st.st_dev, st.st_ino};
        }
    }
    ~HeldFolder()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;

    int fd() const { return m_fd; }
    const OwnTemporaryFile::Identity& identity() const { return m_identity; }

private:
    int m_fd = -1;
    OwnTemporaryFile::Identity m_identity;
};

/// Opens the version kept aside of `record` for reading, only while it is the file recorded
/// (a FIFO put at its name is never opened, a link never followed); -1 otherwise.
int openKept(int folder, const KeptRecord& record)
{
    if (keptFoundAt(folder, record) != KeptFound::Same) {
        return -1;
    }
    const int fd =
        ::openat(folder, record.name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    Looked held;
    if (fd >= 0 &&
        (lookAt(fd, "", AT_EMPTY_PATH, &held) != 0 || !S_ISREG(held.mode) || held.identity != record.file ||
         held.birthNs != record.birthNs || held.size != record.size || held.mtimeNs != record.mtimeNs)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

/// All of the file `fd` holds, which is `size` bytes; none (errno set) when it cannot be read
/// or holds another number of bytes.
std::optional<QByteArray> readWhole(int fd, qint64 size)
{
    QByteArray bytes;
    bytes.resize(qsizetype(size) + 1);
    qsizetype total = 0;
    while (total < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + total, size_t(bytes.size() - total), off_t(total));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return std::nullopt;
        }
        if (n == 0) {
            break;
        }
        total += n;
    }
    if (total != size) {
        errno = ESTALE;
        return std::nullopt;
    }
    bytes.truncate(total);
    return bytes;
}

/// `name`, or from the second on the same with "-2", "-3"… before its extension.
QByteArray numberedName(const QByteArray& name, int variant)
{
    if (variant <= 1) {
        return name;
    }
    const qsizetype dot = name.lastIndexOf('.');
    const qsizetype split = dot > 0 ? dot : name.size();
    return name.left(split) + '-' + QByteArray::number(variant) + name.mid(split);
}

/// The stamp of the entry `name` of `folder` itself (a link is not followed); 0, or the errno.
int entryStamp(int folder, const QByteArray& name, FileStamp* stamp)
{
    const int entry = ::openat(folder, name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (entry < 0) {
        return errno;
    }
    *stamp = FileStamp::ofDescriptor(entry);
    const int code = stamp->exists ? 0 : errno;
    ::close(entry);
    return code;
}

/// Removes the entry `name` of `folder` only while it is the file `identity`; 0, or the errno.
int removeRecordedEntry(int folder, const QByteArray& name, const OwnTemporaryFile::Identity& identity)
{
    if (!OwnTemporaryFile::isAt(identity, folder, name)) {
        return ESTALE;
    }
    return ::unlinkat(folder, name.constData(), 0) == 0 ? 0 : errno;
}

/// Keeps the entry `temporary` of the folder aside under a free name of the target's own, and
/// records it when it is a regular file of the user's.
bool keepAside(const Settling& at, const QByteArray& temporary, const QByteArray& target)
{
    const int folder = at.folder;
    const QString& folderPath = at.folderPath;
    const QString temporaryPath = folderPath + QLatin1Char('/') + QFile::decodeName(temporary);
    const QDateTime keptAt = now().toLocalTime();
    for (int variant = 1; variant <= keptAsideVariants; ++variant) {
        const QString kept = WriteRecords::keptAsideName(QFile::decodeName(target), keptAt, variant);
        const int code = OwnTemporaryFile::renameKeeping(folder, temporary, QFile::encodeName(kept));
        if (code == 0) {
            recordKept(at, QFile::encodeName(kept));
            writeRecordsLog.notice("Kept %{public}s aside as %{public}s: a version of %{public}s that a "
                                   "write displaced, while another version has that name",
                                   temporaryPath, folderPath + QLatin1Char('/') + kept,
                                   QFile::decodeName(target));
            return true;
        }
        if (code != EEXIST) {
            writeRecordsLog.error("Could not keep %{public}s aside as %{public}s: %{public}s", temporaryPath,
                                  folderPath + QLatin1Char('/') + kept, recordErrnoText(code));
            return false;
        }
    }
    writeRecordsLog.error("Could not keep %{public}s aside: every name tried is taken", temporaryPath);
    return false;
}

/// Settles what the write of `record` left at its temporary name in `folder`; true when
/// nothing of it is left there.
bool settleRecorded(const Settling& at, const WriteRecord& record, WriteRecords::Settled& settled)
{
    const int folder = at.folder;
    const QString& folderPath = at.folderPath;
    const QByteArray& temporary = record.temporaryName;
    const QString temporaryName = QFile::decodeName(temporary);
    const QString temporaryPath = folderPath + QLatin1Char('/') + temporaryName;
    const QByteArray target = QFile::encodeName(*OwnTemporaryFile::targetOf(temporaryName));
    const QString targetPath = folderPath + QLatin1Char('/') + QFile::decodeName(target);
    // Each step changes what lies at the temporary name: it is looked at again.
    for (int step = 0; step < 3; ++step) {
        FileStamp found;
        if (const int code = entryStamp(folder, temporary, &found); code != 0) {
            if (code == ENOENT) {
                return true;
            }
            writeRecordsLog.error("Cannot look at %{public}s: %{public}s", temporaryPath,
                                  recordErrnoText(code));
            return false;
        }
        const Verdict verdict = verdictAt(folder, temporary, record, true);
        const bool made = verdict == Verdict::Made;
        if (verdict == Verdict::Doubt) {
            // Before its exchange nothing but the file made lay there, and a version the
            // exchange displaced is another file: this is that file cut short by the kill, or
            // a file that got its number since. Neither removed nor given the name.
            writeRecordsLog.notice("Left %{public}s: it has the inode number of the file an interrupted "
                                   "write made there, but not what that write wrote, and the file system "
                                   "keeps no birth time to tell it apart",
                                   temporaryPath);
            return true;
        }
        // The write's own file (killed before it took the name, or once it was put back), or
        // the version it replaced, which its exchange had displaced: gone as the write would
        // have let them go.
        if (made || (found.isRegular() && record.expected && found == *record.expected)) {
            if (const int code = removeRecordedEntry(folder, temporary, identityOfStamp(found)); code != 0) {
                writeRecordsLog.error("Could not remove %{public}s, left by an interrupted write: %{public}s",
                                      temporaryPath, recordErrnoText(code));
                return false;
            }
            writeRecordsLog.notice(made ? "Removed %{public}s, left by an interrupted write"
                                        : "Removed %{public}s, the version an interrupted write replaced",
                                   temporaryPath);
            settled.removed << temporaryName;
            return true;
        }
        // A version that came while the write was under way: never removed. It goes back to
        // its name when that is free or holds the file the write made.
        FileStamp atName;
        const int nameCode = entryStamp(folder, target, &atName);
        int back = EEXIST;
        if (nameCode == 0 && verdictAt(folder, target, record, false) == Verdict::Made) {
            back = OwnTemporaryFile::exchange(folder, temporary, target);
        } else if (nameCode == ENOENT) {
            back = OwnTemporaryFile::renameKeeping(folder, temporary, target);
        }
        if (back != 0) {
            // Another version has the name: the sync tool's latest keeps it.
            return keepAside(at, temporary, target);
        }
        writeRecordsLog.notice("Put %{public}s back at %{public}s: a version that a write displaced",
                               temporaryPath, targetPath);
        settled.putBack << temporaryName;
    }
    return false;
}

/// Gives a record whose own write was killed once it was written whole, before it took its
/// name, that name, so that it is read as any other: the write it records may have made its
/// file already. What is left of a record cut shorter goes. Nothing but this machine's writes,
/// under the lock, writes into `records`.
void completeKilledRecords(const QString& records)
{
    const QStringList names =
        QDir(records).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        const std::optional<QString> target = OwnTemporaryFile::targetOf(name);
        if (!target) {
            continue;
        }
        const QString path = records + QLatin1Char('/') + name;
        const QString named = records + QLatin1Char('/') + *target;
        QString whole;
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray text = file.read(maxRecordBytes + 1);
            file.close();
            if (const std::optional<WriteRecord> record = recordFromText(text);
                record && target->endsWith(recordSuffix)) {
                whole = recordPathOf(records, record->temporaryName);
            } else if (const std::optional<KeptRecord> kept = keptFromText(text);
                       kept && target->endsWith(keptSuffix)) {
                whole = keptPathOf(records, kept->name);
            }
        }
        if (whole == named && QFile::rename(path, named)) {
            writeRecordsLog.notice("Gave %{public}s, the record of an interrupted write, its name", path);
            continue;
        }
        if (QFile::remove(path)) {
            writeRecordsLog.notice("Removed %{public}s, left by an interrupted write", path);
        }
    }
}

} // namespace

WriteRecords::Content WriteRecords::Content::of(const QByteArray& data)
{
    // With the processor's SHA instructions: it is taken at every write of the sync file.
    return {data.size(), QByteArray::fromHex(sha256Hex(data).toLatin1())};
}

QString WriteRecords::record(const QString& records, const QString& folder, const QByteArray& temporaryName,
                             const OwnTemporaryFile::Identity& made, const Content& written,
                             const std::optional<FileStamp>& expected)
{
    const int held = ::open(QFile::encodeName(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    struct stat st = {};
    if (held < 0 || ::fstat(held, &st) != 0) {
        const int code = errno;
        if (held >= 0) {
            ::close(held);
        }
        return QStringLiteral("Cannot look at %1: %2").arg(folder, recordErrnoText(code));
    }
    Looked entry;
    const int looked = lookAt(held, temporaryName.constData(), 0, &entry);
    ::close(held);
    if (looked != 0 || !S_ISREG(entry.mode) || entry.identity != made) {
        return QStringLiteral("Cannot record the write: the temporary file %1 is not the file made")
            .arg(folder + QLatin1Char('/') + QFile::decodeName(temporaryName));
    }
    WriteRecord record;
    record.folder = {st.st_dev, st.st_ino};
    record.temporaryName = temporaryName;
    record.made = made;
    // Taken from the file made itself: no other file has had its number since.
    record.madeBirthNs = entry.birthNs;
    record.written = written;
    record.expected = expected;
    const FileWriter::Result recorded =
        FileWriter::write(recordPathOf(records, temporaryName), recordText(record));
    return recorded.ok() ? QString() : QStringLiteral("Cannot record the write: %1").arg(recorded.error);
}

namespace {

/// The record in the file `recordPath`, read by `parse`; none when it cannot be read, and a file
/// that holds no such record (`what`) is removed.
template <typename Parse>
auto readRecordFile(const QString& recordPath, Parse parse, const char* what) -> decltype(parse(QByteArray()))
{
    QFile file(recordPath);
    if (!file.open(QIODevice::ReadOnly)) {
        writeRecordsLog.error("Cannot read the record %{public}s: %{public}s", recordPath,
                              file.errorString());
        return std::nullopt;
    }
    auto record = parse(file.read(maxRecordBytes + 1));
    file.close();
    if (!record) {
        writeRecordsLog.error("Removed %{public}s: not a record of %{public}s", recordPath,
                              QString::fromLatin1(what));
        QFile::remove(recordPath);
    }
    return record;
}

} // namespace

WriteRecords::Settled WriteRecords::settle(const QString& records, const QString& folder,
                                           const QString& targetName)
{
    Settled settled;
    const int held = ::open(QFile::encodeName(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (held < 0) {
        return settled;
    }
    struct stat folderStat = {};
    if (::fstat(held, &folderStat) != 0) {
        ::close(held);
        return settled;
    }
    const OwnTemporaryFile::Identity folderIdentity{folderStat.st_dev, folderStat.st_ino};
    const Settling at{held, folder, records, folderIdentity};
    completeKilledRecords(records);
    QSet<QString> recorded;
    for (const QString& entry : QDir(records).entryList(QDir::Files | QDir::NoDotAndDotDot)) {
        if (!entry.endsWith(recordSuffix)) {
            continue;
        }
        const QString recordPath = records + QLatin1Char('/') + entry;
        const std::optional<WriteRecord> record = readRecordFile(recordPath, recordFromText, "a write");
        if (!record) {
            continue;
        }
        if (record->folder != folderIdentity) {
            // Another folder at that path (a share not mounted): kept for its own folder.
            continue;
        }
        recorded.insert(QFile::decodeName(record->temporaryName));
        if (settleRecorded(at, *record, settled)) {
            QFile::remove(recordPath);
        }
    }
    // The versions this machine kept aside, here or above, that are still as they were kept.
    QSet<QString> kept;
    for (const QString& entry : QDir(records).entryList(QDir::Files | QDir::NoDotAndDotDot)) {
        if (!entry.endsWith(keptSuffix)) {
            continue;
        }
        const QString recordPath = records + QLatin1Char('/') + entry;
        const std::optional<KeptRecord> record =
            readRecordFile(recordPath, keptFromText, "a version kept aside");
        if (!record) {
            continue;
        }
        if (record->folder != folderIdentity) {
            continue;
        }
        switch (keptFoundAt(held, *record)) {
        case KeptFound::Same:
            kept.insert(QFile::decodeName(record->name));
            break;
        case KeptFound::Other:
            writeRecordsLog.notice(
                "%{public}s is no longer the version this machine kept aside there: left as "
                "it is",
                folder + QLatin1Char('/') + QFile::decodeName(record->name));
            QFile::remove(recordPath);
            break;
        case KeptFound::Gone:
            QFile::remove(recordPath);
            break;
        case KeptFound::Unknown:
            break;
        }
    }
    const QStringList names = QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    const qint64 oldBeforeMs = now().toMSecsSinceEpoch() - Timings::current().syncLeftoverOldMs;
    for (const QString& name : names) {
        if (OwnTemporaryFile::targetOf(name) && !recorded.contains(name)) {
            settled.notOurs << name;
            // Left for good: a write cut short by a power cut (whose record went with the
            // restart), or a machine that never came back to remove its own.
            Looked entry;
            if (lookAt(held, QFile::encodeName(name).constData(), 0, &entry) == 0 && S_ISREG(entry.mode) &&
                entry.owner == ::geteuid() &&
                std::max(entry.mtimeNs, entry.ctimeNs) / 1000000 <= oldBeforeMs) {
                settled.oldLeftovers << folder + QLatin1Char('/') + name;
            }
        } else if (isKeptAsideOf(name, targetName)) {
            // A name's shape says nothing of who made the entry, nor of what it is.
            if (kept.contains(name)) {
                settled.keptAside << folder + QLatin1Char('/') + name;
            } else {
                settled.keptAsideNotOurs << name;
            }
        }
    }
    ::close(held);
    return settled;
}

WriteRecords::KeptRead WriteRecords::readKept(const QString& records, const QString& folder,
                                              const QString& keptName, qint64 maxBytes)
{
    KeptRead read;
    const HeldFolder held(folder);
    const QByteArray name = QFile::encodeName(keptName);
    const std::optional<KeptRecord> record = keptRecordOf(records, held.identity(), name);
    if (held.fd() < 0 || !record || keptFoundAt(held.fd(), *record) != KeptFound::Same) {
        return read;
    }
    const QString path = folder + QLatin1Char('/') + keptName;
    if (record->size > maxBytes) {
        read.ours = true;
        read.tooLarge = true;
        read.stamp = FileStamp::ofPath(path);
        return read;
    }
    const int fd = openKept(held.fd(), *record);
    if (fd < 0) {
        return read;
    }
    const std::optional<QByteArray> bytes = readWhole(fd, record->size);
    const int code = errno;
    read.stamp = FileStamp::ofDescriptor(fd);
    ::close(fd);
    if (!bytes && code == ESTALE) {
        return read;
    }
    read.ours = true;
    if (!bytes) {
        read.error = QStringLiteral("Cannot read %1: %2").arg(path, recordErrnoText(code));
        return read;
    }
    // Written in place since it was kept: another's version now, whatever the system says.
    if (!record->sha256.isEmpty() && QByteArray::fromHex(sha256Hex(*bytes).toLatin1()) != record->sha256) {
        read.ours = false;
        return read;
    }
    read.bytes = *bytes;
    return read;
}

QString WriteRecords::moveKept(const QString& records, const QString& folder, const QString& keptName,
                               const FileStamp& read, const QString& toFolder, QString* movedTo)
{
    const HeldFolder held(folder);
    const QByteArray name = QFile::encodeName(keptName);
    const QString path = folder + QLatin1Char('/') + keptName;
    const std::optional<KeptRecord> record = keptRecordOf(records, held.identity(), name);
    const int fd = held.fd() >= 0 && record ? openKept(held.fd(), *record) : -1;
    if (fd < 0 || FileStamp::ofDescriptor(fd) != read) {
        if (fd >= 0) {
            ::close(fd);
        }
        return QStringLiteral("%1 is no longer the version read").arg(path);
    }
    const OwnTemporaryFile::Identity file = record->file;
    auto done = [&](const QString& error) {
        ::close(fd);
        return error;
    };
    QString folderError;
    if (!PrivateFolder::ensure(toFolder, PrivateFolder::Links::Follow, &folderError)) {
        return done(QStringLiteral("Cannot make the folder %1: %2").arg(toFolder, folderError));
    }
    const HeldFolder to(toFolder);
    if (to.fd() < 0) {
        return done(QStringLiteral("Cannot open the folder %1: %2").arg(toFolder, recordErrnoText(errno)));
    }
    std::optional<QByteArray> copied;
    for (int variant = 1; variant <= keptAsideVariants; ++variant) {
        const QByteArray moved = numberedName(name, variant);
        const QString movedPath = toFolder + QLatin1Char('/') + QFile::decodeName(moved);
        int code = ::renameat2(held.fd(), name.constData(), to.fd(), moved.constData(), RENAME_NOREPLACE) == 0
                       ? 0
                       : errno;
        bool linked = false;
        if (OwnTemporaryFile::lacksRenameFlag(code)) {
            // A second name never replaces either; the first goes once the second is ours.
            code = ::linkat(held.fd(), name.constData(), to.fd(), moved.constData(), 0) == 0 ? 0 : errno;
            linked = code == 0;
        }
        if (code == EXDEV) {
            // Another file system: a copy, read back whole before the version goes.
            if (!copied) {
                copied = readWhole(fd, read.size);
                if (!copied) {
                    return done(QStringLiteral("Cannot read %1: %2").arg(path, recordErrnoText(errno)));
                }
            }
            FileWriter::Options options;
            options.existing = FileWriter::Existing::Keep;
            options.check = FileWriter::readsBackAsWritten(*copied);
            const FileWriter::Result written = FileWriter::write(movedPath, *copied, options);
            if (written.exists) {
                continue;
            }
            if (!written.ok()) {
                return done(written.error);
            }
            if (!OwnTemporaryFile::isAt(file, held.fd(), name)) {
                QFile::remove(movedPath);
                return done(QStringLiteral("%1 changed as it was moved").arg(path));
            }
            if (::unlinkat(held.fd(), name.constData(), 0) != 0) {
                const int unlinked = errno;
                QFile::remove(movedPath);
                return done(
                    QStringLiteral("Cannot remove %1 once copied: %2").arg(path, recordErrnoText(unlinked)));
            }
        } else if (code == EEXIST) {
            continue;
        } else if (code != 0) {
            return done(
                QStringLiteral("Cannot move %1 to %2: %3").arg(path, movedPath, recordErrnoText(code)));
        } else if (!OwnTemporaryFile::isAt(file, to.fd(), moved)) {
            // Another entry took the name in between: it goes back where it was.
            if (linked) {
                ::unlinkat(to.fd(), moved.constData(), 0);
            } else {
                ::renameat2(to.fd(), moved.constData(), held.fd(), name.constData(), RENAME_NOREPLACE);
            }
            return done(QStringLiteral("%1 changed as it was moved").arg(path));
        } else if (linked) {
            OwnTemporaryFile::removeIfAt(file, held.fd(), name);
        }
        QFile::remove(keptPathOf(records, name));
        *movedTo = movedPath;
        return done(QString());
    }
    return done(QStringLiteral("Cannot move %1: every name tried in %2 is taken").arg(path, toFolder));
}

QString WriteRecords::keptAsideName(const QString& targetName, const QDateTime& at, int variant)
{
    const qsizetype dot = targetName.lastIndexOf(QLatin1Char('.'));
    const qsizetype split = dot > 0 ? dot : targetName.size();
    return targetName.left(split) + keptAsideMarker + at.toString(keptAsideDate) +
           (variant > 1 ? QLatin1Char('-') + QString::number(variant) : QString()) + targetName.mid(split);
}

bool WriteRecords::isKeptAsideOf(const QString& name, const QString& targetName)
{
    const qsizetype dot = targetName.lastIndexOf(QLatin1Char('.'));
    const qsizetype split = dot > 0 ? dot : targetName.size();
    const QString head = targetName.left(split) + keptAsideMarker;
    const QString tail = targetName.mid(split);
    if (targetName.isEmpty() || !name.startsWith(head) || !name.endsWith(tail) ||
        name.size() < head.size() + keptAsideDate.size() + tail.size()) {
        return false;
    }
    const QStringView date = QStringView(name).mid(head.size(), keptAsideDate.size());
    for (qsizetype i = 0; i < date.size(); ++i) {
        const char16_t c = date.at(i).unicode();
        if (keptAsideDate.at(i) == u'-' ? c != u'-' : (c < u'0' || c > u'9')) {
            return false;
        }
    }
    const QStringView variant = QStringView(name).mid(
        head.size() + keptAsideDate.size(), name.size() - head.size() - keptAsideDate.size() - tail.size());
    if (variant.isEmpty()) {
        return true;
    }
    if (variant.size() < 2 || variant.at(0) != u'-') {
        return false;
    }
    for (qsizetype i = 1; i < variant.size(); ++i) {
        if (variant.at(i) < u'0' || variant.at(i) > u'9') {
            return false;
        }
    }
    return true;
}

} // namespace marbletray
