#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

namespace marbletray::test {

/// The argument lists that the RecordArgs stand-in program was started with, one per start,
/// read from the file it appends to (each argument NUL-terminated, one start per line).
inline QList<QStringList> recordedInvocations(const QString& recordFile)
{
    QFile file(recordFile);
    QList<QStringList> result;
    if (!file.open(QIODevice::ReadOnly)) {
        return result;
    }
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.isEmpty()) {
            continue;
        }
        QStringList args;
        for (const QByteArray& arg : line.split('\0')) {
            args << QString::fromUtf8(arg);
        }
        args.removeLast(); // after the last terminator
        result << args;
    }
    return result;
}

} // namespace marbletray::test
