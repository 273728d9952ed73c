#include "platform/FileWriter.h"

#include "platform/FileWriterTesting.h"
#include "platform/Log.h"
#include "platform/OwnTemporaryFile.h"

#include <QFile>
#include <QList>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace marbletray {
namespace {

const Log fileWriterLog("Files");

// The kernel's own bound on the links of one path: a longer chain is taken for a loop.
constexpr int maxFollowedLinks = 40;

// FileWriterTesting::setThisUser; -1 in the program: the effective uid.
std::atomic<long long> g_writerThisUser{-1};

uid_t writerThisUser()
{
    const long long set = g_writerThisUser.load();
    return set < 0 ? ::geteuid() : uid_t(set);
}

/// A descriptor, closed when it goes.
class HeldDescriptor final
{
public:
    HeldDescriptor() = default;
    explicit HeldDescriptor(int fd)
        : m_fd(fd)
    {}
    HeldDescriptor(HeldDescriptor&& other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    {}
    HeldDescriptor& operator=(HeldDescriptor&& other) noexcept
    {
        if (this != &other) {
            close();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    HeldDescriptor(const HeldDescriptor&) = delete;
    HeldDescriptor& operator=(const HeldDescriptor&) = delete;
    ~HeldDescriptor() { close(); }

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }

private:
    void close()
    {
        if (m_fd >= 0) {
            const int saved = errno;
            ::close(m_fd);
            errno = saved;
        }
        m_fd = -1;
    }

    int m_fd = -1;
};

/// Where a write lands: a name in a folder held open, so that whatever is put on the path
/// afterwards leads the write nowhere else. As the file system's bytes: a link's target need
/// not be UTF-8, and text would name another file.
struct WriteLanding
{
    HeldDescriptor folder;
    QByteArray folderPath; ///< where the folder was reached: empty (the working folder) or ending in '/'
    QByteArray name;       ///< the entry the file takes in it
    /// The file landed on, or where the walk stopped: for the words of a failure.
    QByteArray target;
    /// The entry that has the name, held as it was found (a link at it is not followed);
    /// none when the name is free. Its permissions pass on only when it is the user's own.
    HeldDescriptor existing;
    bool pastLinks = false; ///< links were followed to get there
    int code = 0;           ///< errno when nothing may be written there
    QString reason;         ///< set instead of the system's words when the end is no regular file
    /// The link of another user in a shared folder that was not followed.
    QString anothersLink;
    FileWriter::SharedFolder anothersLinkFolder = FileWriter::SharedFolder::Everyone;
    bool anothersLinkHasSecondName = false;
};

WriteLanding refusedAt(int code, const QByteArray& target, bool pastLinks, const QString& reason = QString())
{
    WriteLanding landing;
    landing.code = code;
    landing.target = target;
    landing.pastLinks = pastLinks;
    landing.reason = reason;
    return landing;
}

QString entryKindWords(mode_t mode)
{
    if (S_ISDIR(mode)) {
        return QStringLiteral("a folder");
    }
    if (S_ISFIFO(mode)) {
        return QStringLiteral("a FIFO");
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return QStringLiteral("a device");
    }
    if (S_ISSOCK(mode)) {
        return QStringLiteral("a socket");
    }
    return QStringLiteral("a special file");
}

/// The refusal of an end that is no regular file (`mode`), at `target`.
WriteLanding refusedNotRegular(mode_t mode, const QByteArray& target, bool pastLinks)
{
    const QString kind = entryKindWords(mode);
    return refusedAt(S_ISDIR(mode) ? EISDIR : EINVAL, target, false,
                     pastLinks ? QStringLiteral("the link leads to %1, not a regular file: %2")
                                     .arg(kind, QFile::decodeName(target))
                               : QStringLiteral("%1, not a regular file").arg(kind));
}

/// Whether someone other than this user may put entries in `folder`: one of another owner, or
/// one its group or everyone may write, sticky or not.
bool othersMayWrite(const struct stat& folder)
{
    return folder.st_uid != writerThisUser() || (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

/// What `folder`, which someone other than this user may write, is in the words of a refusal:
/// everyone's first, then another's folder, then the user's own that the group may write.
FileWriter::SharedFolder sharedFolderOf(const struct stat& folder)
{
    if ((folder.st_mode & S_IWOTH) != 0) {
        return FileWriter::SharedFolder::Everyone;
    }
    return folder.st_uid != writerThisUser() ? FileWriter::SharedFolder::AnothersFolder
                                             : FileWriter::SharedFolder::Group;
}

/// Whether the link `link`, found in the folder `folder`, may lead a write of this user's
/// elsewhere. A link in a folder that someone else may write could have been put there to
/// point the write at any file of the user's: there only the user's own links and root's are
/// followed, and only with no second name, which anyone may give a link of theirs where the
/// system lets hard links be made of others' files (fs.protected_hardlinks=0).
bool mayFollowLink(const struct stat& folder, const struct stat& link)
{
    const uid_t user = writerThisUser();
    return !othersMayWrite(folder) || ((link.st_uid == user || link.st_uid == 0) && link.st_nlink == 1);
}

/// Whether the entry at `landing` may be replaced by its owner alone: another user's in a sticky
/// folder that is not this user's either, as `/tmp` keeps each user's files. The system would
/// refuse the rename only once the whole file is written, and in words that say nothing of why.
bool onlyItsOwnerMayReplace(const WriteLanding& landing)
{
    struct stat entry = {};
    struct stat folder = {};
    const uid_t user = writerThisUser();
    return landing.existing.valid() && ::fstat(landing.existing.get(), &entry) == 0 && entry.st_uid != user &&
           ::fstat(landing.folder.get(), &folder) == 0 && (folder.st_mode & S_ISVTX) != 0 &&
           folder.st_uid != user;
}

/// The permissions the file written over at `landing` passes on, if any: only a regular file of
/// this user's own does. Another user's file says nothing of what the user allows (their 0666
/// sync file would make the user's notes readable by all), nor does a second name of the user's
/// file that someone else may have linked into a folder they can write, nor, where the caller
/// knows which file it means to replace (`keepsModeOf`), any other file of the user's that
/// someone else may have moved onto the name there.
std::optional<mode_t> keptModeOf(const WriteLanding& landing, const std::function<bool(int)>& keepsModeOf)
{
    struct stat st = {};
    if (!landing.existing.valid() || ::fstat(landing.existing.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != writerThisUser()) {
        return std::nullopt;
    }
    if (st.st_nlink > 1 || keepsModeOf) {
        struct stat folder = {};
        const bool shared = ::fstat(landing.folder.get(), &folder) != 0 || othersMayWrite(folder);
        if (shared && (st.st_nlink > 1 || (keepsModeOf && !keepsModeOf(landing.existing.get())))) {
            return std::nullopt;
        }
    }
    return st.st_mode & 07777;
}

/// The process's umask, from the "Umask:" line of /proc/self/status: umask() tells it only by
/// setting another, and a file another thread made in that moment would get the mode set in
/// passing. Unknown, it is taken as 077: the file is then for the user alone.
mode_t processUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            constexpr QByteArrayView key("Umask:");
            if (line.startsWith(key)) {
                bool ok = false;
                const uint mask = line.mid(key.size()).trimmed().toUInt(&ok, 8);
                if (ok && mask <= 0777) {
                    return mode_t(mask);
                }
            }
        }
    }
    return 077;
}

/// The permissions the file written at `landing` with `options` ends with.
mode_t finalModeOf(const FileWriter::Options& options, const WriteLanding& landing)
{
    if (options.access != FileWriter::Access::Private) {
        // The user's own file it replaces keeps its permissions (the user's choice), judged by
        // the entry the landing holds; over anything else it is a new file.
        if (const std::optional<mode_t> kept = keptModeOf(landing, options.keepsModeOf)) {
            return *kept;
        }
    }
    return options.access == FileWriter::Access::KeepOrUsual ? 0666 & ~processUmask() : 0600;
}

/// The names of `path` in order; one that ends in '/' names a folder, as a last ".".
QList<QByteArray> walkedNamesOf(const QByteArray& path)
{
    QList<QByteArray> names;
    for (const QByteArray& name : path.split('/')) {
        if (!name.isEmpty()) {
            names << name;
        }
    }
    if (path.endsWith('/') && !names.isEmpty()) {
        names << QByteArrayLiteral(".");
    }
    return names;
}

/// `folderPath` (as `WriteLanding::folderPath`) with `names` after it.
QByteArray walkedPathOf(const QByteArray& folderPath, const QList<QByteArray>& names)
{
    return folderPath + names.join('/');
}

/// The folder that holds the folder reached at `folderPath`, in words.
QByteArray walkedParentOf(const QByteArray& folderPath)
{
    if (folderPath == "/") {
        return folderPath;
    }
    if (folderPath.isEmpty() || folderPath.endsWith("../")) {
        return folderPath + "../";
    }
    return folderPath.left(folderPath.lastIndexOf('/', folderPath.size() - 2) + 1);
}

/// The folder of `path` and its last name, as the system opens that folder: `Links::Replace`,
/// whose name is replaced whatever it is.
WriteLanding namedLanding(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    WriteLanding landing;
    landing.folderPath = slash < 0 ? QByteArray() : path.left(slash + 1);
    landing.name = path.mid(slash + 1);
    landing.target = path;
    if (landing.name.isEmpty()) {
        return refusedAt(EISDIR, path, false);
    }
    landing.folder =
        HeldDescriptor(::open(landing.folderPath.isEmpty() ? "." : landing.folderPath.constData(),
                              O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!landing.folder.valid()) {
        const int code = errno;
        return refusedAt(code, path, false);
    }
    // Whatever has the name, a link or a file of anyone's; a failure to look leaves none held,
    // and the rename then says what is wrong.
    landing.existing = HeldDescriptor(
        ::openat(landing.folder.get(), landing.name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    return landing;
}

/// Walks `path` name by name from descriptors, as the system resolves it, to the regular file
/// or the free name it ends at, following each link by its text from the folder that holds
/// it; a ".." goes up from the folder actually reached. Entries are only looked at, never
/// opened for reading or writing: a FIFO at the end must not hold the write up. Every link met
/// on the way, at the name or as a folder, is judged by `mayFollowLink` against the folder held
/// while its text is read.
WriteLanding walkedLanding(const QByteArray& path)
{
    WriteLanding at;
    at.folderPath = path.startsWith('/') ? QByteArrayLiteral("/") : QByteArray();
    at.folder = HeldDescriptor(::open(at.folderPath.isEmpty() ? "." : "/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!at.folder.valid()) {
        const int code = errno;
        return refusedAt(code, path, false);
    }
    QList<QByteArray> rest = walkedNamesOf(path);
    if (rest.isEmpty()) {
        return path.isEmpty() ? refusedAt(ENOENT, path, false) : refusedNotRegular(S_IFDIR, path, false);
    }
    for (int followed = 0; !rest.isEmpty();) {
        const QByteArray name = rest.takeFirst();
        const bool last = rest.isEmpty();
        if (name == "." || name == "..") {
            if (name == "..") {
                HeldDescriptor up(::openat(at.folder.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
                if (!up.valid()) {
                    const int code = errno;
                    return refusedAt(code, walkedPathOf(at.folderPath, {name}), at.pastLinks);
                }
                at.folder = std::move(up);
                at.folderPath = walkedParentOf(at.folderPath);
            }
            if (last) {
                return refusedNotRegular(S_IFDIR, at.folderPath, at.pastLinks);
            }
            continue;
        }
        // The entry itself, a link included: what is judged below is what is read.
        HeldDescriptor entry(::openat(at.folder.get(), name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!entry.valid()) {
            const int code = errno;
            if (code == ENOENT && last) {
                // A name yet free in the folder reached.
                at.name = name;
                at.target = at.folderPath + name;
                return at;
            }
            return refusedAt(code, walkedPathOf(at.folderPath, QList<QByteArray>{name} + rest), at.pastLinks);
        }
        struct stat st = {};
        if (::fstat(entry.get(), &st) != 0) {
            const int code = errno;
            return refusedAt(code, at.folderPath + name, at.pastLinks);
        }
        if (S_ISLNK(st.st_mode)) {
            struct stat folder = {};
            if (::fstat(at.folder.get(), &folder) != 0) {
                const int code = errno;
                return refusedAt(code, at.folderPath + name, at.pastLinks);
            }
            if (!mayFollowLink(folder, st)) {
                const QByteArray link = at.folderPath + name;
                const bool anothers = st.st_uid != writerThisUser() && st.st_uid != 0;
                const QString refused =
                    anothers ? QStringLiteral("made by another user in a shared folder, which is never "
                                              "followed; nothing was written")
                             : QStringLiteral("with a second name in a shared folder, which is never "
                                              "followed; nothing was written");
                WriteLanding landing =
                    refusedAt(EACCES, link, false,
                              at.pastLinks ? QStringLiteral("the link leads to %1, a link %2")
                                                 .arg(QFile::decodeName(link), refused)
                              : last ? QStringLiteral("the name is a link %1").arg(refused)
                                     : QStringLiteral("the path goes through %1, a link %2")
                                           .arg(QFile::decodeName(link), refused));
                landing.anothersLink = QFile::decodeName(link);
                landing.anothersLinkFolder = sharedFolderOf(folder);
                landing.anothersLinkHasSecondName = !anothers;
                return landing;
            }
            if (followed == maxFollowedLinks) {
                return refusedAt(ELOOP, path, false);
            }
            ++followed;
            char buffer[PATH_MAX];
            const ssize_t length = ::readlinkat(entry.get(), "", buffer, sizeof buffer);
            if (length < 0) {
                const int code = errno;
                return refusedAt(code, at.folderPath + name, at.pastLinks);
            }
            if (length == ssize_t(sizeof buffer)) {
                return refusedAt(ENAMETOOLONG, at.folderPath + name, at.pastLinks);
            }
            const QByteArray target(buffer, length);
            // As the system has it: a link to nothing names no file.
            if (target.isEmpty()) {
                return refusedAt(ENOENT, at.folderPath + name, at.pastLinks);
            }
            if (target.startsWith('/')) {
                at.folder = HeldDescriptor(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
                if (!at.folder.valid()) {
                    const int code = errno;
                    return refusedAt(code, target, true);
                }
                at.folderPath = QByteArrayLiteral("/");
            }
            rest = walkedNamesOf(target) + rest;
            at.pastLinks = true;
            if (rest.isEmpty()) {
                // A link to "/" itself.
                return refusedNotRegular(S_IFDIR, at.folderPath, true);
            }
            continue;
        }
        if (!last) {
            if (!S_ISDIR(st.st_mode)) {
                return refusedAt(ENOTDIR, walkedPathOf(at.folderPath, QList<QByteArray>{name} + rest),
                                 at.pastLinks);
            }
            // Held as it is: the next names are looked up in this very folder.
            at.folder = std::move(entry);
            at.folderPath += name + '/';
            continue;
        }
        if (!S_ISREG(st.st_mode)) {
            return refusedNotRegular(st.st_mode, at.folderPath + name, at.pastLinks);
        }
        at.name = name;
        at.target = at.folderPath + name;
        at.existing = std::move(entry);
        return at;
    }
    return refusedAt(ENOENT, path, false);
}

FileWriter::Result writeFailure(const QString& path, int code, const QString& reason = QString())
{
    FileWriter::Result result;
    result.code = code;
    result.reason = reason.isEmpty() ? QString::fromLocal8Bit(std::strerror(code)) : reason;
    result.error = QStringLiteral("Cannot write %1: %2").arg(path, result.reason);
    return result;
}

/// The failure of a write that landed on `landing`: past a link, the reason says where it led.
FileWriter::Result writeFailure(const QString& path, const WriteLanding& landing, int code)
{
    if (!landing.pastLinks) {
        return writeFailure(path, code);
    }
    return writeFailure(
        path, code,
        QStringLiteral("%1 (the link leads to %2)")
            .arg(QString::fromLocal8Bit(std::strerror(code)), QFile::decodeName(landing.target)));
}

/// Said once: a file system without the exchange leaves a short window open.
void noteNoExchange(const QByteArray& target, int code)
{
    static std::atomic<bool> noted{false};
    if (!noted.exchange(true)) {
        fileWriterLog.notice(
            "The file system of %{public}s cannot exchange two files in one step (%{public}s): a "
            "version that arrives right before a replace may be written over",
            QFile::decodeName(target), QString::fromLocal8Bit(std::strerror(code)));
    }
}

FileWriter::Result refusedReplace(const QString& path)
{
    FileWriter::Result result = writeFailure(
        path, ESTALE,
        QStringLiteral("another version took the name while it was written; nothing was written"));
    result.refused = true;
    return result;
}

/// Gives the written file `temporary`, of the folder the write reached, the name
/// `landing.name` there by exchanging the two, and keeps the exchange only when `accepts`
/// takes the entry it displaced; a free name is taken only when `accepts` takes none (-1), and
/// only while it is free. None when the file system cannot do either: nothing was done.
std::optional<FileWriter::Result> replaceByExchange(const QString& path, const WriteLanding& landing,
                                                    const OwnTemporaryFile::Identity& made,
                                                    const QByteArray& temporary,
                                                    const std::function<bool(int)>& accepts)
{
    const QByteArray temporaryPath = landing.folderPath + temporary;
    const int folder = landing.folder.get();
    const QByteArray& name = landing.name;
    const int code = OwnTemporaryFile::exchange(folder, temporary, name);
    if (OwnTemporaryFile::lacksRenameFlag(code)) {
        noteNoExchange(landing.target, code);
        return std::nullopt;
    }
    if (code == ENOENT && OwnTemporaryFile::isAt(made, folder, temporary)) {
        // Nothing has the name.
        if (!accepts(-1)) {
            OwnTemporaryFile::removeIfAt(made, folder, temporary);
            return refusedReplace(path);
        }
        const int taken =
            ::renameat2(folder, temporary.constData(), folder, name.constData(), RENAME_NOREPLACE) == 0
                ? 0
                : errno;
        if (OwnTemporaryFile::lacksRenameFlag(taken)) {
            noteNoExchange(landing.target, taken);
            return std::nullopt;
        }
        if (taken != 0) {
            OwnTemporaryFile::removeIfAt(made, folder, temporary);
            return taken == EEXIST ? refusedReplace(path) : writeFailure(path, landing, taken);
        }
        return FileWriter::Result{};
    }
    if (code != 0) {
        OwnTemporaryFile::removeIfAt(made, folder, temporary);
        return writeFailure(path, landing, code);
    }
    OwnTemporaryFile::reached(OwnTemporaryFile::Moment::Exchanged, temporaryPath);
    // The entry displaced has the temporary name now. Held by a descriptor, so that what is
    // looked at and what may be removed below are one and the same entry.
    const int entry = ::openat(folder, temporary.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    const int openCode = errno;
    const std::optional<OwnTemporaryFile::Identity> displaced =
        entry >= 0 ? OwnTemporaryFile::identityOf(entry) : std::nullopt;
    const bool accepted = displaced && accepts(entry);
    if (entry >= 0) {
        ::close(entry);
    }
    if (accepted) {
        // The old version, let go as a rename over it would: only while the name still holds it.
        OwnTemporaryFile::removeIfAt(*displaced, folder, temporary);
        return FileWriter::Result{};
    }
    // Another version arrived after the look: it gets its name back, untouched, and ours goes.
    int back = OwnTemporaryFile::exchange(folder, temporary, name);
    const bool exchangedBack = back == 0;
    if (back == ENOENT) {
        // Our version was taken from the name meanwhile: the one displaced goes back alone.
        back = OwnTemporaryFile::renameKeeping(folder, temporary, name);
    }
    if (back != 0) {
        return writeFailure(
            path, back,
            QStringLiteral("another version took the name while it was written and could "
                           "not be put back (%1): it is at %2")
                .arg(QString::fromLocal8Bit(std::strerror(back)), QFile::decodeName(temporaryPath)));
    }
    OwnTemporaryFile::reached(OwnTemporaryFile::Moment::SwappedBack, temporaryPath);
    if (exchangedBack && !OwnTemporaryFile::isAt(made, folder, temporary)) {
        // Yet another version took the name from ours while the two were exchanged, and went
        // to the temporary name in its place: the newest arrival, it gets the name. The one
        // put back lies at the temporary name now and is not ours: left for the caller, which
        // knows what it made, to keep aside.
        int newest = OwnTemporaryFile::exchange(folder, temporary, name);
        if (newest == ENOENT) {
            // The one put back went from the name meanwhile: the newest takes it alone.
            newest = OwnTemporaryFile::renameKeeping(folder, temporary, name);
        }
        // Gone from the temporary name too, it has nothing to take.
        if (newest != 0 && newest != ENOENT) {
            return writeFailure(
                path, newest,
                QStringLiteral("yet another version took the name while it was written and could not "
                               "be given it (%1): it is at %2")
                    .arg(QString::fromLocal8Bit(std::strerror(newest)), QFile::decodeName(temporaryPath)));
        }
    }
    OwnTemporaryFile::removeIfAt(made, folder, temporary);
    return entry < 0 ? writeFailure(path, landing, openCode) : refusedReplace(path);
}

} // namespace

std::function<QString(const QByteArray&)> FileWriter::readsBackAsWritten(const QByteArray& written)
{
    return [written](const QByteArray& readBack) {
        return readBack == written ? QString()
                                   : QStringLiteral("the copy written does not read back as it was");
    };
}

FileWriter::Result FileWriter::write(const QString& path, const QByteArray& data, const Options& options)
{
    const QByteArray encoded = QFile::encodeName(path);
    const WriteLanding landing =
        options.links == Links::FollowToRegularFile ? walkedLanding(encoded) : namedLanding(encoded);
    if (landing.code != 0) {
        Result refused = landing.reason.isEmpty() ? writeFailure(path, landing, landing.code)
                                                  : writeFailure(path, landing.code, landing.reason);
        refused.anothersLink = landing.anothersLink;
        refused.anothersLinkFolder = landing.anothersLinkFolder;
        refused.anothersLinkHasSecondName = landing.anothersLinkHasSecondName;
        return refused;
    }
    if (options.existing == Existing::Replace && onlyItsOwnerMayReplace(landing)) {
        Result refused =
            writeFailure(path, EPERM,
                         landing.pastLinks
                             ? QStringLiteral("the link leads to %1, which belongs to another user, and only "
                                              "its owner may replace it in that folder; nothing was written")
                                   .arg(QFile::decodeName(landing.target))
                             : QStringLiteral("the file belongs to another user, and only its owner may "
                                              "replace it in this folder; nothing was written"));
        refused.anothersFile = QFile::decodeName(landing.target);
        return refused;
    }
    // Everything from here on happens in the folder reached, by its descriptor.
    const int folder = landing.folder.get();
    const QByteArray& name = landing.name;
    QByteArray temporary;
    // Made for the user alone, whatever it ends with: anyone who may read the folder could
    // open it as it appears, and keep it open.
    const int fd = OwnTemporaryFile::create(folder, name, &temporary);
    if (fd < 0) {
        return writeFailure(path, landing, errno);
    }
    // Where it lies, for the words of a failure and for tests.
    const QByteArray temporaryPath = landing.folderPath + temporary;
    const std::optional<OwnTemporaryFile::Identity> made = OwnTemporaryFile::identityOf(fd);
    if (!made) {
        const int code = errno;
        ::close(fd);
        ::unlinkat(folder, temporary.constData(), 0);
        return writeFailure(path, landing, code);
    }
    // Removed only while the name holds the file made: another process that may write the
    // folder could have put anything there.
    auto fail = [&](const Result& failure) {
        ::close(fd);
        OwnTemporaryFile::removeIfAt(*made, folder, temporary);
        return failure;
    };
    if (options.recordMade) {
        if (const QString why = options.recordMade(temporary, *made); !why.isEmpty()) {
            return fail(writeFailure(path, EIO, why));
        }
    }
    // A short write sets no error (a full disk takes part of the data first); writing the rest
    // fails with the system's reason. Flushed before the rename: a crash at any moment leaves
    // the old file or the new one, whole.
    if (!OwnTemporaryFile::writeAll(fd, data) || ::fsync(fd) != 0) {
        return fail(writeFailure(path, landing, errno));
    }
    OwnTemporaryFile::reached(OwnTemporaryFile::Moment::Written, temporaryPath);
    if (options.check) {
        const std::optional<QByteArray> readBack = OwnTemporaryFile::readBack(fd, data.size());
        if (!readBack) {
            return fail(writeFailure(path, landing, errno));
        }
        if (const QString wrong = options.check(*readBack); !wrong.isEmpty()) {
            return fail(writeFailure(path, EIO, wrong));
        }
    }
    // Its own permissions only now that it holds the data it takes the name with. A file system
    // that keeps none leaves it as it was made.
    if (const mode_t mode = finalModeOf(options, landing); mode != 0600) {
        ::fchmod(fd, mode);
    }
    if (options.beforeRename) {
        options.beforeRename(fd);
    }
    OwnTemporaryFile::reached(OwnTemporaryFile::Moment::Checked, temporaryPath);
    if (!OwnTemporaryFile::isAt(*made, folder, temporary)) {
        return fail(
            writeFailure(path, ESTALE,
                         QStringLiteral("the temporary file %1 was replaced by another entry before it "
                                        "could take the name; nothing was written")
                             .arg(QFile::decodeName(temporaryPath))));
    }
    if (::close(fd) != 0) {
        const int code = errno;
        OwnTemporaryFile::removeIfAt(*made, folder, temporary);
        return writeFailure(path, landing, code);
    }
    if (options.replacesOnly && options.existing == Existing::Replace) {
        if (std::optional<Result> exchanged =
                replaceByExchange(path, landing, *made, temporary, options.replacesOnly)) {
            return *std::move(exchanged);
        }
    }
    const int code =
        options.existing == Existing::Keep
            ? OwnTemporaryFile::renameKeeping(folder, temporary, name)
            : (::renameat(folder, temporary.constData(), folder, name.constData()) == 0 ? 0 : errno);
    if (code != 0) {
        OwnTemporaryFile::removeIfAt(*made, folder, temporary);
        Result result = writeFailure(path, landing, code);
        result.exists = options.existing == Existing::Keep && code == EEXIST;
        return result;
    }
    return {};
}

} // namespace marbletray

namespace marbletray::FileWriterTesting {

void setThisUser(std::optional<uid_t> uid)
{
    g_writerThisUser.store(uid ? static_cast<long long>(*uid) : -1);
}

} // namespace marbletray::FileWriterTesting
