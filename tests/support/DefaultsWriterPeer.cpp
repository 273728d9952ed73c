// A second process for the crash tests of the settings file: writes document after document
// through the settings writer, as fast as it can, until it is killed. Each document holds
// "round" and "blob", a value of some megabytes made from the round (`blobOf` below, kept
// in step with the test). Says "ready" once the first document is on disk.
#include "platform/settings/Defaults.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

namespace {

QByteArray blobOf(qint64 round)
{
    const QByteArray line = "round " + QByteArray::number(round) + " of the settings writer\n";
    return line.repeated(2 * 1024 * 1024 / line.size());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: DefaultsWriterPeer <file>\n");
        return 2;
    }
    marbletray::Defaults defaults(args.at(1));
    qint64 round = defaults.intValue(QStringLiteral("round")).value_or(0);
    const auto next = [&defaults, &round] {
        ++round;
        defaults.setValue(QStringLiteral("round"), round);
        defaults.setDeferredData(QStringLiteral("blob"), [round] { return blobOf(round); });
    };
    next();
    if (!defaults.flush()) {
        return 1;
    }
    std::puts("ready");
    std::fflush(stdout);
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &app, next);
    timer.start(0);
    return app.exec();
}
