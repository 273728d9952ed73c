#pragma once

#include "platform/FileWriterTesting.h"
#include "platform/look/PlainText.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace marbletray::test {

/// The user a test hands its links and folders to, as another local user would own them.
inline constexpr uid_t anotherUser = 65534;

/// A user that is neither root nor the test's own, nor `anotherUser`: the writer may be told it
/// is this user's, so that the test's own links count as another's.
inline uid_t standInUser()
{
    return ::geteuid() == 4242 ? 4243 : 4242;
}

/// Why links of another user cannot be made here; none when they can. Giving an entry away
/// needs the right to change owners, which a test has only as root.
inline std::optional<QString> whyNoOtherUsersLinks(const QString& folder)
{
    const QByteArray probe = QFile::encodeName(folder + QStringLiteral("/.owner-probe"));
    ::unlink(probe.constData());
    if (::symlink("nowhere", probe.constData()) != 0) {
        return QStringLiteral("cannot make a link in %1: %2")
            .arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
    }
    const int given = ::lchown(probe.constData(), anotherUser, anotherUser);
    const int code = errno;
    ::unlink(probe.constData());
    if (given != 0) {
        return QStringLiteral(
                   "a link cannot be given to another user here (%1): run as root to test links of "
                   "other users")
            .arg(QString::fromLocal8Bit(std::strerror(code)));
    }
    return std::nullopt;
}

/// Makes at `link` a symbolic link whose text is `target`, owned by `owner`.
inline bool makeLinkOwnedBy(const QByteArray& target, const QString& link, uid_t owner)
{
    const QByteArray name = QFile::encodeName(link);
    return ::symlink(target.constData(), name.constData()) == 0 &&
           ::lchown(name.constData(), owner, owner) == 0;
}

/// Makes the folder `path` with `mode` exactly (the umask aside), owned by `owner`.
inline bool makeFolderOwnedBy(const QString& path, mode_t mode, uid_t owner)
{
    const QByteArray name = QFile::encodeName(path);
    return ::mkdir(name.constData(), 0700) == 0 && ::chown(name.constData(), owner, owner) == 0 &&
           ::chmod(name.constData(), mode) == 0;
}

/// While it lives, the writer takes `uid` for this user's when it judges links
/// (`FileWriterTesting`); none leaves it the process's own.
class WriterTakesUser final
{
public:
    explicit WriterTakesUser(std::optional<uid_t> uid) { FileWriterTesting::setThisUser(uid); }
    ~WriterTakesUser() { FileWriterTesting::setThisUser(std::nullopt); }
    WriterTakesUser(const WriterTakesUser&) = delete;
    WriterTakesUser& operator=(const WriterTakesUser&) = delete;
};

struct AnothersLinkCase;

/// Links and files that a write takes for another user's, wherever the test runs: as root they
/// are given to `anotherUser`; elsewhere they stay the test's own and the writer takes
/// `standInUser()` for this user's while the guard lives.
class AnotherUsersLinks final
{
public:
    /// `folder` is where the test makes its links.
    explicit AnotherUsersLinks(const QString& folder)
        : m_given(!whyNoOtherUsersLinks(folder))
        , m_takes(m_given ? std::nullopt : std::optional<uid_t>(standInUser()))
    {}

    /// Makes at `link` a link whose text is `target`, another user's as the writer sees it.
    bool make(const QByteArray& target, const QString& link) const
    {
        return makeLinkOwnedBy(target, link, m_given ? anotherUser : ::geteuid());
    }

    /// Makes the entry at `path`, made by the test, another user's as the writer sees it.
    bool giveAway(const QString& path) const
    {
        return !m_given || ::lchown(QFile::encodeName(path).constData(), anotherUser, anotherUser) == 0;
    }

    /// Whether the case's folder is judged here as it would be for the user: without the right
    /// to give entries away, the test's own folders are another's to the writer, which then
    /// says so of a folder only the user and its group may write.
    bool plays(const AnothersLinkCase& c) const;

private:
    bool m_given;
    WriterTakesUser m_takes;
};

/// Another user's link on the way to a name the user chooses, for the flows that write there:
/// below a folder of the case's own, a folder "shared" beside the user's folder "own".
struct AnothersLinkCase
{
    const char* name;
    mode_t sharedMode;           ///< of the folder "shared"
    QString link;                ///< the link, below the case's folder
    QByteArray target;           ///< its text
    QString chosen;              ///< the name the user chooses, below the case's folder
    bool anothersFolder = false; ///< "shared" is another user's, else the user's own
    /// What the refusal calls the folder "shared".
    const char* folderSaid = "a folder everyone can write to";
    /// The link is a second name of the user's own link in "own", not another user's: who gave
    /// it that name cannot be told.
    bool secondName = false;
};

inline bool AnotherUsersLinks::plays(const AnothersLinkCase& c) const
{
    // A link of the user's own is one only where the writer takes the test's uid for the user's.
    if (c.secondName) {
        return m_given;
    }
    return m_given || (c.sharedMode & S_IWOTH) != 0 || c.anothersFolder;
}

/// The link at the name the user chooses, in a sticky folder everyone may write, in one not
/// sticky, in a folder of the user's that its group may write and in another user's folder,
/// leading to the user's file "own/<victim>" or to a new file in "own/autostart"; the link as a
/// folder on the way ("shared/sub", leading to "own"); and a second name of the user's own link
/// at the name, in a folder everyone may write and in one its group may write.
inline std::vector<AnothersLinkCase> anothersLinkCases(const QString& victim)
{
    const QString atTheName = QStringLiteral("shared/") + victim;
    const QByteArray toVictim = "../own/" + QFile::encodeName(victim);
    return {
        {"AtTheNameInAStickyFolder", 01777, atTheName, toVictim, atTheName},
        {"AtTheNameInAFolderNotSticky", 0777, atTheName, toVictim, atTheName},
        {"ToNothingYetInAFolderNotSticky", 0777, atTheName, "../own/autostart/marbletray.desktop", atTheName},
        {"AsAFolderOnTheWay", 0777, QStringLiteral("shared/sub"), "../own",
         QStringLiteral("shared/sub/") + victim},
        {"AtTheNameInAFolderItsGroupMayWrite", 02770, atTheName, toVictim, atTheName, false,
         "a folder its group can write to"},
        {"AtTheNameInAnothersFolder", 0755, atTheName, toVictim, atTheName, true,
         "a folder that is not yours"},
        {"ASecondNameOfTheUsersOwnLinkAtTheName", 0777, atTheName, toVictim, atTheName, false,
         "a folder everyone can write to", true},
        {"ASecondNameOfTheUsersOwnLinkInAFolderItsGroupMayWrite", 02770, atTheName, toVictim, atTheName,
         false, "a folder its group can write to", true},
    };
}

/// What a flow says of the case's link below `folder`, after its own words and a colon.
inline QString anothersLinkSaid(const AnothersLinkCase& c, const QString& folder)
{
    return QStringLiteral("“") + PlainText::name(folder + QLatin1Char('/') + c.link) +
           (c.secondName ? QStringLiteral("” is a link with a second name (a hard link) in ")
                         : QStringLiteral("” is a link that another user put in ")) +
           QLatin1String(c.folderSaid) +
           QStringLiteral(", and marbleTray never writes where such a link leads, so nothing was written; "
                          "choose another name or folder.");
}

/// Makes the case's folders below `folder`: "own" holding `victim` (its bytes "mine") and an
/// empty "autostart", and "shared" holding the link, another user's as `links` makes it, or a
/// second name of the user's own link "own/mine".
inline bool plantAnothersLink(const AnothersLinkCase& c, const QString& folder, const QString& victim,
                              const AnotherUsersLinks& links)
{
    const QString own = folder + QStringLiteral("/own");
    if (!QDir().mkpath(own + QStringLiteral("/autostart"))) {
        return false;
    }
    QFile file(own + QLatin1Char('/') + victim);
    if (!file.open(QIODevice::WriteOnly) || file.write("mine") != 4) {
        return false;
    }
    file.close();
    const QString shared = folder + QStringLiteral("/shared");
    if (!makeFolderOwnedBy(shared, c.sharedMode, ::geteuid()) ||
        (c.anothersFolder && !links.giveAway(shared))) {
        return false;
    }
    if (c.secondName) {
        // A hard link of the link itself, as anyone who may write there can make where the
        // system allows it.
        const QString mine = own + QStringLiteral("/mine");
        return makeLinkOwnedBy(c.target, mine, ::geteuid()) &&
               ::linkat(AT_FDCWD, QFile::encodeName(mine).constData(), AT_FDCWD,
                        QFile::encodeName(folder + QLatin1Char('/') + c.link).constData(), 0) == 0;
    }
    return links.make(c.target, folder + QLatin1Char('/') + c.link);
}

/// What lies below `folder` (hidden entries and links included, links not followed), as paths
/// relative to it; a file as its path and bytes.
inline QStringList treeOf(const QString& folder)
{
    QStringList found;
    const QDir dir(folder);
    for (const QString& name :
         dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString path = folder + QLatin1Char('/') + name;
        const QFileInfo info(path);
        if (info.isSymLink()) {
            found << name + QStringLiteral(" -> ") + info.symLinkTarget();
        } else if (info.isDir()) {
            found << name + QLatin1Char('/');
            for (const QString& below : treeOf(path)) {
                found << name + QLatin1Char('/') + below;
            }
        } else {
            QFile file(path);
            found << name + QStringLiteral(": ") +
                         QString::fromUtf8(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("?"));
        }
    }
    return found;
}

} // namespace marbletray::test
