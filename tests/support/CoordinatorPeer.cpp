// A second process for the coordinated-write tests.
//
//   CoordinatorPeer <file> <tag> <rounds>
//       appends `rounds` lines "<tag> <n>" to the file, each by a read followed by a write
//       that expects the stamp read, retrying on a conflict or a busy lock. Exit code 0 when
//       every line was written.
//   CoordinatorPeer hold <folder>
//       takes the lock that guards writes into `folder`, says "held" on stdout and keeps it
//       until stdin closes or the process is killed.
//   CoordinatorPeer killed <written|exchanged|recording> <file> [<staged>]
//       reads the file and writes it again over the version read, and is killed (SIGKILL) at
//       that moment of the write ("recording": its record of the file made written whole, before
//       the record takes its name); `staged`, when given, is renamed over the file right after
//       the write's look, as a sync tool brings a version in. Exit code 3 when it was not.
#include "platform/OwnTemporaryFileTesting.h"
#include "platform/files/FileCoordinator.h"
#include "platform/files/FileLock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <csignal>
#include <cstdio>

#include <unistd.h>

namespace {

using marbletray::FileCoordinator;

int appendRounds(const QString& path, const QByteArray& tag, int rounds)
{
    for (int n = 0; n < rounds; ++n) {
        for (;;) {
            const auto read = FileCoordinator::read(path);
            marbletray::FileStamp expected = read.stamp;
            QByteArray bytes = read.bytes;
            if (!read.ok()) {
                // Only a missing file may be read as empty; anything else is a failure.
                if (marbletray::FileStamp::ofPath(path).exists) {
                    continue;
                }
                expected = {};
                bytes.clear();
            }
            bytes += tag + ' ' + QByteArray::number(n) + '\n';
            const auto written = FileCoordinator::write(path, bytes, expected);
            if (written.outcome == FileCoordinator::WriteOutcome::Written) {
                break;
            }
            if (written.outcome != FileCoordinator::WriteOutcome::Conflict &&
                written.outcome != FileCoordinator::WriteOutcome::Busy) {
                std::fprintf(stderr, "%s\n", qPrintable(written.error));
                return 1;
            }
        }
    }
    return 0;
}

int hold(const QString& folder)
{
    const QString lockPath = FileCoordinator::lockFilePath(folder);
    QDir().mkpath(QFileInfo(lockPath).absolutePath());
    marbletray::FileLock lock;
    QString error;
    if (lock.acquire(lockPath, 10000, &error) != marbletray::FileLock::Result::Locked) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    std::puts("held");
    std::fflush(stdout);
    char byte;
    while (::read(STDIN_FILENO, &byte, 1) > 0) {
    }
    return 0;
}

int killedWrite(const QString& moment, const QString& path, const QString& staged)
{
    using marbletray::OwnTemporaryFile;
    const bool recording = moment == QLatin1String("recording");
    const OwnTemporaryFile::Moment killedAt = moment == QLatin1String("written")
                                                  ? OwnTemporaryFile::Moment::Written
                                                  : OwnTemporaryFile::Moment::Exchanged;
    const auto read = FileCoordinator::read(path);
    const marbletray::FileStamp expected = read.ok() ? read.stamp : marbletray::FileStamp{};
    const QString target = QFileInfo(path).fileName();
    marbletray::OwnTemporaryFileTesting::setHook(
        [&](OwnTemporaryFile::Moment at, const QByteArray& temporary) {
            if (!OwnTemporaryFile::isOurs(QFileInfo(QFile::decodeName(temporary)).fileName(), target)) {
                // The write's record, read back and about to take its name.
                if (recording && at == OwnTemporaryFile::Moment::Checked) {
                    std::raise(SIGKILL);
                }
                return;
            }
            if (recording) {
                return;
            }
            if (at == OwnTemporaryFile::Moment::Checked && !staged.isEmpty() &&
                ::rename(QFile::encodeName(staged).constData(), QFile::encodeName(path).constData()) != 0) {
                std::perror("cannot bring the version in");
            }
            if (at == killedAt) {
                std::raise(SIGKILL);
            }
        });
    const auto written = FileCoordinator::write(path, "the killed write's version\n", expected);
    std::fprintf(stderr, "the write was not killed: %s\n", qPrintable(written.error));
    return 3;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args.at(1) == QLatin1String("hold")) {
        return hold(args.at(2));
    }
    if ((args.size() == 4 || args.size() == 5) && args.at(1) == QLatin1String("killed")) {
        return killedWrite(args.at(2), args.at(3), args.value(4));
    }
    if (args.size() == 4) {
        return appendRounds(args.at(1), args.at(2).toUtf8(), args.at(3).toInt());
    }
    std::fprintf(stderr, "usage: CoordinatorPeer <file> <tag> <rounds> | hold <folder> | "
                         "killed <written|exchanged|recording> <file> [<staged>]\n");
    return 2;
}
