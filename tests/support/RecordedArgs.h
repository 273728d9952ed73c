#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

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

/// Points the RecordArgs stand-in at a fresh record file for the life of the object.
class ArgsRecorder
{
public:
    ArgsRecorder()
        : m_file(m_dir.filePath(QStringLiteral("record")))
    {
        qputenv("MARBLETRAY_RECORD_FILE", m_file.toUtf8());
    }
    ~ArgsRecorder() { qunsetenv("MARBLETRAY_RECORD_FILE"); }
    ArgsRecorder(const ArgsRecorder&) = delete;
    ArgsRecorder& operator=(const ArgsRecorder&) = delete;

    bool isValid() const { return m_dir.isValid(); }
    QString file() const { return m_file; }
    QList<QStringList> invocations() const { return recordedInvocations(m_file); }

private:
    QTemporaryDir m_dir;
    QString m_file;
};

} // namespace marbletray::test
