#include "platform/files/Bookmarks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace marbletray {
namespace Bookmarks {
namespace {

// The bytes start with this tag, then a compact JSON record. The version lets a later
// format read older bookmarks: version 1 lacks the birth stamp.
constexpr char magic[] = "MTBK1\n";
constexpr int formatVersion = 2;

// When the item came to be. A freed inode number is handed to the next new file at once,
// so device and inode alone may name an unrelated file; the birth time is not reused with
// them. File systems without a birth time give the change time instead, which a rename or
// a write also moves: a mismatch then means "not found", never a wrong file.
struct Birth
{
    enum class Source
    {
        Btime,
        Ctime
    };
    Source source = Source::Btime;
    qint64 nanoseconds = 0;
    bool operator==(const Birth&) const = default;
};

struct Identity
{
    quint64 device = 0;
    quint64 inode = 0;
    std::optional<Birth> birth; ///< absent in bookmarks of version 1
};

// What the file system says of an item.
struct Stamp
{
    quint64 device = 0;
    quint64 inode = 0;
    std::optional<qint64> btime;
    qint64 ctime = 0;
    bool isDir = false;
    bool isLink = false;

    Birth birth() const
    {
        return btime ? Birth{Birth::Source::Btime, *btime} : Birth{Birth::Source::Ctime, ctime};
    }
    // Whether this is the item the bookmark was made of; a bookmark without a birth stamp
    // cannot tell.
    bool isItemOf(const Identity& identity) const
    {
        if (!identity.birth || device != identity.device || inode != identity.inode)
            return false;
        switch (identity.birth->source) {
        case Birth::Source::Btime:
            return btime == identity.birth->nanoseconds;
        case Birth::Source::Ctime:
            return ctime == identity.birth->nanoseconds;
        }
        return false;
    }
};

struct Record
{
    QString path;
    Identity identity;
    bool isDir = false;
};

qint64 nanoseconds(const struct statx_timestamp& time)
{
    return time.tv_sec * 1000000000LL + time.tv_nsec;
}

// `follow`: a symbolic link stands for its target. Sets errno on failure.
std::optional<Stamp> stampAt(int directory, const char* path, bool follow)
{
    struct statx sx;
    const int flags = AT_STATX_SYNC_AS_STAT | (follow ? 0 : AT_SYMLINK_NOFOLLOW);
    if (::statx(directory, path, flags, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
        return std::nullopt;
    Stamp stamp;
    stamp.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    stamp.inode = sx.stx_ino;
    if (sx.stx_mask & STATX_BTIME)
        stamp.btime = nanoseconds(sx.stx_btime);
    stamp.ctime = nanoseconds(sx.stx_ctime);
    stamp.isDir = S_ISDIR(sx.stx_mode);
    stamp.isLink = S_ISLNK(sx.stx_mode);
    return stamp;
}

QString cleanAbsolute(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QByteArray encode(const Record& record)
{
    QJsonObject object;
    object.insert(QStringLiteral("v"), formatVersion);
    object.insert(QStringLiteral("path"), record.path);
    // As text: 64-bit values do not survive JSON numbers.
    object.insert(QStringLiteral("dev"), QString::number(record.identity.device));
    object.insert(QStringLiteral("ino"), QString::number(record.identity.inode));
    const Birth birth = record.identity.birth.value_or(Birth{});
    object.insert(QStringLiteral("birth"), QString::number(birth.nanoseconds));
    object.insert(QStringLiteral("birthFrom"),
                  birth.source == Birth::Source::Btime ? QStringLiteral("btime") : QStringLiteral("ctime"));
    object.insert(QStringLiteral("kind"), record.isDir ? QStringLiteral("dir") : QStringLiteral("file"));
    return QByteArray(magic) + QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<Birth> decodeBirth(const QJsonObject& object)
{
    const QJsonValue value = object.value(QStringLiteral("birth"));
    const QString source = object.value(QStringLiteral("birthFrom")).toString();
    if (!value.isString())
        return std::nullopt;
    bool ok = false;
    const qint64 nanoseconds = value.toString().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    if (source == QLatin1String("btime"))
        return Birth{Birth::Source::Btime, nanoseconds};
    if (source == QLatin1String("ctime"))
        return Birth{Birth::Source::Ctime, nanoseconds};
    return std::nullopt;
}

std::optional<Record> decode(const QByteArray& data)
{
    if (!data.startsWith(magic))
        return std::nullopt;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(data.mid(int(sizeof(magic)) - 1), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const int version = object.value(QStringLiteral("v")).toInt(-1);
    if (version != 1 && version != formatVersion)
        return std::nullopt;
    const QJsonValue path = object.value(QStringLiteral("path"));
    const QJsonValue device = object.value(QStringLiteral("dev"));
    const QJsonValue inode = object.value(QStringLiteral("ino"));
    const QString kind = object.value(QStringLiteral("kind")).toString();
    if (!path.isString() || !device.isString() || !inode.isString())
        return std::nullopt;
    if (kind != QLatin1String("file") && kind != QLatin1String("dir"))
        return std::nullopt;
    Record record;
    record.path = path.toString();
    if (!record.path.startsWith(QLatin1Char('/')) || record.path != QDir::cleanPath(record.path))
        return std::nullopt;
    bool deviceOk = false;
    bool inodeOk = false;
    record.identity.device = device.toString().toULongLong(&deviceOk);
    record.identity.inode = inode.toString().toULongLong(&inodeOk);
    if (!deviceOk || !inodeOk)
        return std::nullopt;
    if (version == formatVersion) {
        record.identity.birth = decodeBirth(object);
        if (!record.identity.birth)
            return std::nullopt;
    }
    record.isDir = kind == QLatin1String("dir");
    return record;
}

// Looks in `folder` for an entry that is the item with `identity`: a rename within the
// same folder. A real entry wins over a symbolic link that points at the item.
std::optional<QString> findInFolder(const QString& folder, const Identity& identity)
{
    const QByteArray nativeFolder = QFile::encodeName(folder);
    DIR* dir = ::opendir(nativeFolder.constData());
    if (!dir)
        return std::nullopt;
    const int fd = ::dirfd(dir);
    std::optional<QString> viaLink;
    std::optional<QString> found;
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        const std::optional<Stamp> stamp = stampAt(fd, name, false);
        if (!stamp)
            continue;
        if (stamp->isItemOf(identity)) {
            found = QFile::decodeName(name);
            break;
        }
        if (!viaLink && stamp->isLink) {
            const std::optional<Stamp> target = stampAt(fd, name, true);
            if (target && target->isItemOf(identity))
                viaLink = QFile::decodeName(name);
        }
    }
    ::closedir(dir);
    if (!found)
        found = viaLink;
    if (!found)
        return std::nullopt;
    return folder == QLatin1String("/") ? QLatin1Char('/') + *found : folder + QLatin1Char('/') + *found;
}

} // namespace

Created create(const QString& path)
{
    Created result;
    if (path.isEmpty()) {
        result.error = QStringLiteral("Cannot make a bookmark of an empty path");
        return result;
    }
    const QString clean = cleanAbsolute(path);
    const std::optional<Stamp> stamp = stampAt(AT_FDCWD, QFile::encodeName(clean).constData(), true);
    if (!stamp) {
        const int error = errno;
        result.error = QStringLiteral("Cannot make a bookmark of %1: %2").arg(clean, errnoText(error));
        return result;
    }
    result.data = encode({clean, {stamp->device, stamp->inode, stamp->birth()}, stamp->isDir});
    return result;
}

QByteArray createData(const QString& path)
{
    if (path.isEmpty()) {
        return {};
    }
    const QString clean = cleanAbsolute(path);
    const std::optional<Stamp> stamp = stampAt(AT_FDCWD, QFile::encodeName(clean).constData(), true);
    if (!stamp) {
        return {};
    }
    return encode({clean, {stamp->device, stamp->inode, stamp->birth()}, stamp->isDir});
}

Resolved resolve(const QByteArray& data)
{
    Resolved result;
    const std::optional<Record> record = decode(data);
    if (!record) {
        result.error = QStringLiteral("The data is not a bookmark");
        return result;
    }
    if (const std::optional<Stamp> stamp =
            stampAt(AT_FDCWD, QFile::encodeName(record->path).constData(), true)) {
        // Something is at the path: the item itself, or a new item that replaced it there
        // (an editor's atomic save), which the link still means. A bookmark without a
        // birth stamp is stale, so that it is made again with one.
        result.path = record->path;
        result.stale = !stamp->isItemOf(record->identity);
        return result;
    }
    const QString folder = QFileInfo(record->path).path();
    if (record->path != QLatin1String("/")) {
        // Only an item whose birth matches is the renamed one.
        if (const std::optional<QString> renamed = findInFolder(folder, record->identity)) {
            result.path = *renamed;
            result.stale = true;
            return result;
        }
    }
    result.error = QStringLiteral("The item of the bookmark at %1 was not found").arg(record->path);
    return result;
}

bool startAccess(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    if (::stat(native.constData(), &st) != 0)
        return false;
    const int mode = S_ISDIR(st.st_mode) ? (R_OK | X_OK) : R_OK;
    return ::access(native.constData(), mode) == 0;
}

} // namespace Bookmarks
} // namespace marbletray
