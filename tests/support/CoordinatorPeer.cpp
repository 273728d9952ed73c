// A second process for the coordinated-write tests: appends `rounds` lines "<tag> <n>" to
// the file, each by a read followed by a write that expects the stamp read, retrying on a
// conflict. Exit code 0 when every line was written.
#include "platform/FileCoordinator.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: CoordinatorPeer <file> <tag> <rounds>\n");
        return 2;
    }
    const QString path = args.at(1);
    const QByteArray tag = args.at(2).toUtf8();
    const int rounds = args.at(3).toInt();
    using marbletray::FileCoordinator;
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
            if (written.outcome == FileCoordinator::WriteOutcome::Failed) {
                std::fprintf(stderr, "%s\n", qPrintable(written.error));
                return 1;
            }
        }
    }
    return 0;
}
