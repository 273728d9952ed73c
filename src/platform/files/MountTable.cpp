#include "platform/files/MountTable.h"

#include "platform/Log.h"

#include <QDir>
#include <QFile>
#include <QHash>

namespace marbletray {
namespace {

const Log mountTableLog("MountTable");

// Mountinfo escapes space, tab, newline and backslash as a backslash and three octal digits.
QString decodeField(const QByteArray& field)
{
    QByteArray bytes;
    bytes.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field.at(i);
        if (c == '\\' && i + 3 < field.size()) {
            const char a = field.at(i + 1);
            const char b = field.at(i + 2);
            const char d = field.at(i + 3);
            auto isOctal = [](char x) { return x >= '0' && x <= '7'; };
            if (isOctal(a) && isOctal(b) && isOctal(d)) {
                bytes.append(char(((a - '0') << 6) | ((b - '0') << 3) | (d - '0')));
                i += 3;
                continue;
            }
        }
        bytes.append(c);
    }
    return QFile::decodeName(bytes);
}

// The path part of a share address: no trailing slash, and none at all for the host's
// root, so that callers can append "/rest" directly and the share's own address stays bare.
QString sharePath(const QString& path)
{
    QString clean = path;
    while (clean.endsWith(QLatin1Char('/')))
        clean.chop(1);
    if (!clean.isEmpty() && !clean.startsWith(QLatin1Char('/')))
        clean.prepend(QLatin1Char('/'));
    return clean;
}

QString joinRoot(const QString& path, const QString& root)
{
    if (root.isEmpty() || root == QLatin1String("/"))
        return path;
    return sharePath(path) + root;
}

QUrl makeUrl(const QString& scheme, const QString& user, const QString& host, int port, const QString& path)
{
    if (host.isEmpty())
        return {};
    QUrl url;
    url.setScheme(scheme);
    QString bareHost = host;
    if (bareHost.startsWith(QLatin1Char('[')) && bareHost.endsWith(QLatin1Char(']')))
        bareHost = bareHost.mid(1, bareHost.size() - 2);
    url.setHost(bareHost);
    if (!user.isEmpty())
        url.setUserName(user);
    if (port > 0)
        url.setPort(port);
    url.setPath(sharePath(path), QUrl::DecodedMode);
    if (!url.isValid() || url.host().isEmpty())
        return {};
    return url;
}

// "host:rest" or "[v6 address]:rest"; the host may not be empty.
bool splitHostColon(const QString& text, QString* host, QString* rest)
{
    qsizetype colon = -1;
    if (text.startsWith(QLatin1Char('['))) {
        const qsizetype close = text.indexOf(QLatin1Char(']'));
        if (close < 0 || close + 1 >= text.size() || text.at(close + 1) != QLatin1Char(':'))
            return false;
        colon = close + 1;
    } else {
        colon = text.indexOf(QLatin1Char(':'));
    }
    if (colon <= 0)
        return false;
    *host = text.left(colon);
    *rest = text.mid(colon + 1);
    return true;
}

// cifs: "//host/share[/sub]" (some tools show backslashes).
QUrl cifsUrl(const QString& source, const QString& root)
{
    QString unc = source;
    unc.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!unc.startsWith(QLatin1String("//")))
        return {};
    unc = unc.mid(2);
    const qsizetype slash = unc.indexOf(QLatin1Char('/'));
    const QString host = slash < 0 ? unc : unc.left(slash);
    const QString path = slash < 0 ? QString() : unc.mid(slash);
    // A bind mount of a folder inside the share shows that folder as its root.
    return makeUrl(QStringLiteral("smb"), {}, host, -1, joinRoot(path, root));
}

// nfs: "host:/export". The kernel already puts a bind mount's folder into the source and
// always reports "/" as the root, so the root is not added here.
QUrl nfsUrl(const QString& source)
{
    QString host;
    QString path;
    if (!splitHostColon(source, &host, &path))
        return {};
    return makeUrl(QStringLiteral("nfs"), {}, host, -1, path);
}

// sshfs: "[user@]host:[path]". A relative path is relative to the user's home folder on the
// server, which sftp addresses write as "/~" (host: → sftp://host/~, host:dir →
// sftp://host/~/dir). The port given to sshfs is not in the mount table, so the address
// uses the default port.
QUrl sshfsUrl(const QString& source, const QString& root)
{
    QString text = source;
    if (text.startsWith(QLatin1String("sshfs#")))
        text = text.mid(6);
    QString user;
    const qsizetype at = text.lastIndexOf(QLatin1Char('@'), text.indexOf(QLatin1Char(':')));
    if (at >= 0) {
        user = text.left(at);
        text = text.mid(at + 1);
    }
    QString host;
    QString path;
    if (!splitHostColon(text, &host, &path))
        return {};
    if (!path.startsWith(QLatin1Char('/')))
        path = path.isEmpty() ? QStringLiteral("/~") : QStringLiteral("/~/") + path;
    return makeUrl(QStringLiteral("sftp"), user, host, -1, joinRoot(path, root));
}

bool isGvfsRoot(const QString& fsType)
{
    return fsType == QLatin1String("fuse.gvfsd-fuse") || fsType == QLatin1String("fuse.gvfs-fuse-daemon");
}

// Network file systems whose address we cannot honestly build: not local, no address.
bool isUnaddressableNetworkFs(const QString& fsType)
{
    static const QStringList types = {QStringLiteral("ceph"),      QStringLiteral("fuse.ceph"),
                                      QStringLiteral("glusterfs"), QStringLiteral("fuse.glusterfs"),
                                      QStringLiteral("afs"),       QStringLiteral("lustre"),
                                      QStringLiteral("davfs"),     QStringLiteral("ncpfs")};
    return types.contains(fsType);
}

QString childPath(const QString& folder, const QString& name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

bool contains(const QString& mountPoint, const QString& path)
{
    if (mountPoint == QLatin1String("/"))
        return path.startsWith(QLatin1Char('/'));
    return path == mountPoint || (path.size() > mountPoint.size() && path.startsWith(mountPoint) &&
                                  path.at(mountPoint.size()) == QLatin1Char('/'));
}

} // namespace

MountTable MountTable::current()
{
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    if (!file.open(QIODevice::ReadOnly)) {
        mountTableLog.error("Cannot read the mount table: %{public}s", file.errorString());
        return {};
    }
    return fromMountInfo(file.readAll(), [](const QString& root) {
        return QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    });
}

MountTable MountTable::fromMountInfo(const QByteArray& mountInfo, const GvfsLister& listGvfs)
{
    MountTable table;
    for (const QByteArray& line : mountInfo.split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split(' ');
        const qsizetype separator = fields.indexOf(QByteArray("-"), 6);
        if (fields.size() < 7 || separator < 0 || separator + 2 >= fields.size())
            continue;
        const QString root = decodeField(fields.at(3));
        const QString mountPoint = decodeField(fields.at(4));
        const QString fsType = decodeField(fields.at(separator + 1));
        const QString source = decodeField(fields.at(separator + 2));
        if (!mountPoint.startsWith(QLatin1Char('/')))
            continue;

        Volume volume;
        volume.mountPoint = QDir::cleanPath(mountPoint);
        if (fsType == QLatin1String("cifs") || fsType == QLatin1String("smb3") ||
            fsType == QLatin1String("smbfs")) {
            volume.isLocal = false;
            volume.remountUrl = cifsUrl(source, root);
        } else if (fsType == QLatin1String("nfs") || fsType == QLatin1String("nfs4")) {
            volume.isLocal = false;
            volume.remountUrl = nfsUrl(source);
        } else if (fsType == QLatin1String("fuse.sshfs")) {
            volume.isLocal = false;
            volume.remountUrl = sshfsUrl(source, root);
        } else if (isUnaddressableNetworkFs(fsType)) {
            volume.isLocal = false;
        }
        table.m_volumes.push_back(volume);

        if (isGvfsRoot(fsType) && listGvfs) {
            // Each mounted share is a folder of the gvfs root, named after the share.
            for (const QString& name : listGvfs(volume.mountPoint)) {
                const QUrl url = gvfsShareUrl(name);
                if (url.isEmpty())
                    continue;
                table.m_volumes.push_back({childPath(volume.mountPoint, name), false, url});
            }
        }
    }
    return table;
}

QUrl MountTable::gvfsShareUrl(const QString& folderName)
{
    const qsizetype colon = folderName.indexOf(QLatin1Char(':'));
    if (colon <= 0)
        return {};
    const QString type = folderName.left(colon);
    QHash<QString, QString> keys;
    for (const QString& item : folderName.mid(colon + 1).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const qsizetype equals = item.indexOf(QLatin1Char('='));
        if (equals <= 0)
            continue;
        // Values are percent-escaped (a dav prefix reads "%2Fremote.php%2Fwebdav").
        keys.insert(item.left(equals), QUrl::fromPercentEncoding(item.mid(equals + 1).toUtf8()));
    }
    const QString host = keys.value(QStringLiteral("host"));
    const QString user = keys.value(QStringLiteral("user"));
    bool portOk = false;
    int port = keys.value(QStringLiteral("port")).toInt(&portOk);
    if (!portOk || port <= 0 || port > 65535)
        port = -1;

    if (type == QLatin1String("smb-share")) {
        const QString share = keys.value(QStringLiteral("share"));
        if (share.isEmpty() || share.contains(QLatin1Char('/')))
            return {};
        const QString domain = keys.value(QStringLiteral("domain"));
        const QString userInfo = domain.isEmpty() || user.isEmpty() ? user : domain + QLatin1Char(';') + user;
        return makeUrl(QStringLiteral("smb"), userInfo, keys.value(QStringLiteral("server")), port,
                       QLatin1Char('/') + share);
    }
    if (type == QLatin1String("smb-server"))
        return makeUrl(QStringLiteral("smb"), {}, keys.value(QStringLiteral("server")), port, {});
    if (type == QLatin1String("sftp") || type == QLatin1String("ftp") || type == QLatin1String("ftps"))
        return makeUrl(type, user, host, port, {});
    if (type == QLatin1String("afp-volume")) {
        const QString volume = keys.value(QStringLiteral("volume"));
        if (volume.isEmpty() || volume.contains(QLatin1Char('/')))
            return {};
        return makeUrl(QStringLiteral("afp"), user, host, port, QLatin1Char('/') + volume);
    }
    if (type == QLatin1String("afp-server"))
        return makeUrl(QStringLiteral("afp"), user, host, port, {});
    if (type == QLatin1String("dav")) {
        // The desktop's own WebDAV addresses (dav://, davs://), which it knows how to open.
        const bool ssl = keys.value(QStringLiteral("ssl")) == QLatin1String("true");
        return makeUrl(ssl ? QStringLiteral("davs") : QStringLiteral("dav"), user, host, port,
                       keys.value(QStringLiteral("prefix")));
    }
    if (type == QLatin1String("nfs"))
        return makeUrl(QStringLiteral("nfs"), {}, host, port, keys.value(QStringLiteral("prefix")));
    return {};
}

std::optional<MountTable::Volume> MountTable::volumeFor(const QString& path) const
{
    if (path.isEmpty())
        return std::nullopt;
    const QString clean = QDir::cleanPath(path);
    const Volume* best = nullptr;
    for (const Volume& volume : m_volumes) {
        // At equal length the later entry wins: it is mounted over the earlier one.
        if (contains(volume.mountPoint, clean) &&
            (!best || volume.mountPoint.size() >= best->mountPoint.size()))
            best = &volume;
    }
    if (!best)
        return std::nullopt;
    return *best;
}

} // namespace marbletray
