// A second process for the coordinated-write tests.
//
//   CoordinatorPeer <file> <tag> <rounds>
//       appends `rounds` lines "<tag> <n>" to the file, each by a read followed by a write
//       that expects the stamp read, retrying on a conflict or a busy lock. Exit code 0 when
//       every line was written.
//   CoordinatorPeer hold <folder>
//       takes the lock that guards writes into `folder`, says "held" on stdout and keeps it
//       until stdin closes or the process is killed.
#include "platform/files/FileCoordinator.h"
#include "platform/files/FileLock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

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

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args.at(1) == QLatin1String("hold")) {
        return hold(args.at(2));
    }
    if (args.size() == 4) {
        return appendRounds(args.at(1), args.at(2).toUtf8(), args.at(3).toInt());
    }
    std::fprintf(stderr, "usage: CoordinatorPeer <file> <tag> <rounds> | hold <folder>\n");
    return 2;
}
