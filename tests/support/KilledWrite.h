#pragma once

#include "platform/OwnTemporaryFile.h"
#include "platform/files/FileCoordinator.h"
#include "platform/files/FileStamp.h"

#include <QDir>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace marbletray::test {

/// Writes `path` again over the version it holds in a process of its own (`CoordinatorPeer`),
/// which is killed (SIGKILL) at `moment` of the write: "written" (the temporary file written,
/// before it takes the name), "exchanged" (right after it exchanged places with the file) or
/// "recording" (the temporary file just made, its record written whole but not yet at its name).
/// `staged`, when given, is renamed over the file right after the write's look, as a sync tool
/// brings a version in. False when the process did not die there. Needs
/// MARBLETRAY_COORDINATOR_PEER.
inline bool killedWrite(const char* moment, const QString& path, const QString& staged = QString(),
                        int waitMs = 60000)
{
    QProcess peer;
    peer.setProgram(QStringLiteral(MARBLETRAY_COORDINATOR_PEER));
    QStringList arguments{QStringLiteral("killed"), QString::fromLatin1(moment), path};
    if (!staged.isEmpty()) {
        arguments << staged;
    }
    peer.setArguments(arguments);
    peer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    peer.start();
    if (!peer.waitForFinished(waitMs)) {
        peer.kill();
        peer.waitForFinished(waitMs);
        return false;
    }
    return peer.exitStatus() == QProcess::CrashExit;
}

/// The records this machine's writes into `folder` keep of the files they made
/// (`WriteRecords`, beside the lock of `FileCoordinator`), by path.
inline QStringList writeRecordsOf(const QString& folder)
{
    const QString lock = FileCoordinator::lockFilePath(folder);
    const QString records = lock.chopped(QStringLiteral(".lock").size()) + QStringLiteral(".writes");
    QStringList paths;
    for (const QString& name : QDir(records).entryList({QStringLiteral("*.record")}, QDir::Files)) {
        paths << records + QLatin1Char('/') + name;
    }
    return paths;
}

/// Every entry of `folder` (hidden ones too) with its stamp.
inline QMap<QString, FileStamp> entriesOf(const QString& folder)
{
    QMap<QString, FileStamp> entries;
    for (const QString& name :
         QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        entries.insert(name, FileStamp::ofPath(folder + QLatin1Char('/') + name));
    }
    return entries;
}

/// The names among `entries` that are temporary names of ours.
inline QStringList temporaryNamesIn(const QMap<QString, FileStamp>& entries)
{
    QStringList names;
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (OwnTemporaryFile::targetOf(it.key())) {
            names << it.key();
        }
    }
    return names;
}

} // namespace marbletray::test
