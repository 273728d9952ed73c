/*
 * Turns a path into bytes that can later find the same file or folder, even after a rename inside
 * its folder. `create` stats the cleaned path and packs the path, the device and inode numbers and
 * the kind into a tagged JSON record. `resolve` unpacks and checks that record, tries the path
 * first, and falls back to a scan of the parent folder for the recorded identity. No state is kept
 * between calls, and failures come back as text in the result.
 */
#include "platform/Bookmarks.h"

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
#include <unistd.h>

namespace marbletray {
namespace Bookmarks {
namespace {

// The bytes start with this tag, then a compact JSON record. The version lets a later
// format read older bookmarks.
constexpr char magic[] = "MTBK1\n";
constexpr int formatVersion = 1;

// The pair is needed because inode numbers repeat from one file system to another.
struct Identity
{
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const Identity&) const = default;
};

struct Record
{
    QString path;
    Identity identity;
    bool isDir = false;
};

Identity identityOf(const struct stat& st)
{
    return {static_cast<quint64>(st.st_dev), static_cast<quint64>(st.st_ino)};
}

// The cleaning works on the text alone, so symbolic links stay in the path. `decode` refuses a
// path that is not in this form.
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
    object.insert(QStringLiteral("kind"), record.isDir ? QStringLiteral("dir") : QStringLiteral("file"));
    return QByteArray(magic) + QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<Record> decode(const QByteArray& data)
{
    // `decode` is strict: a wrong tag, version, type, kind or number gives nullopt, so `resolve`
    // never works with a half-filled record.
    if (!data.startsWith(magic))
        return std::nullopt;
    QJsonParseError parseError;
    // sizeof counts the terminating NUL, so the tag is 7 - 1 = 6 bytes long and the JSON starts at
    // offset 6.
    const QJsonDocument document = QJsonDocument::fromJson(data.mid(int(sizeof(magic)) - 1), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    if (object.value(QStringLiteral("v")).toInt(-1) != formatVersion)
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
    // Relative paths such as "a/b" and uncleaned ones such as "/a/../b" are refused; `encode` is
    // given a cleaned absolute path.
    if (!record.path.startsWith(QLatin1Char('/')) || record.path != QDir::cleanPath(record.path))
        return std::nullopt;
    bool deviceOk = false;
    bool inodeOk = false;
    record.identity.device = device.toString().toULongLong(&deviceOk);
    record.identity.inode = inode.toString().toULongLong(&inodeOk);
    if (!deviceOk || !inodeOk)
        return std::nullopt;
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
    // The descriptor belongs to `dir` and is released by closedir, so it must not be closed
    // separately.
    const int fd = ::dirfd(dir);
    std::optional<QString> viaLink;
    std::optional<QString> found;
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        struct stat st;
        // The entry itself is examined, not a link's target. One that vanished since readdir fails
        // here and is passed over.
        if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (identityOf(st) == identity) {
            found = QFile::decodeName(name);
            break;
        }
        // The second fstatat overwrites `st` with the link's target, so the S_ISLNK test has to
        // come before it. The first matching link is kept while the scan goes on looking for a
        // real entry.
        if (!viaLink && S_ISLNK(st.st_mode) && ::fstatat(fd, name, &st, 0) == 0 && identityOf(st) == identity)
            viaLink = QFile::decodeName(name);
    }
    ::closedir(dir);
    if (!found)
        found = viaLink;
    if (!found)
        return std::nullopt;
    // The root folder already ends in a slash; joining it like the others would give "//name".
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
    struct stat st;
    // stat follows links, so the bookmark of a link holds the link's path with the identity of its
    // target.
    if (::stat(QFile::encodeName(clean).constData(), &st) != 0) {
        // errno is saved before the string calls below, which may change it.
        const int error = errno;
        result.error = QStringLiteral("Cannot make a bookmark of %1: %2").arg(clean, errnoText(error));
        return result;
    }
    result.data = encode({clean, identityOf(st), S_ISDIR(st.st_mode)});
    return result;
}

// The result is stale when the path holds another item or the item was found under another name.
// In both cases `path` is usable and a new bookmark would differ from the old one.
Resolved resolve(const QByteArray& data)
{
    Resolved result;
    const std::optional<Record> record = decode(data);
    if (!record) {
        result.error = QStringLiteral("The data is not a bookmark");
        return result;
    }
    struct stat st;
    if (::stat(QFile::encodeName(record->path).constData(), &st) == 0) {
        // Something is at the path: the item itself, or a new item that replaced it there
        // (an editor's atomic save), which the link still means.
        result.path = record->path;
        result.stale = identityOf(st) != record->identity;
        return result;
    }
    const QString folder = QFileInfo(record->path).path();
    // The root has no parent folder in which it could have been renamed.
    if (record->path != QLatin1String("/")) {
        if (const std::optional<QString> renamed = findInFolder(folder, record->identity)) {
            result.path = *renamed;
            result.stale = true;
            return result;
        }
    }
    result.error = QStringLiteral("The item of the bookmark at %1 was not found").arg(record->path);
    return result;
}

// Answers for this moment only. A folder needs search permission besides read permission, because
// its entries cannot be opened without it.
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
