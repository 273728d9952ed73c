#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace marbletray::test {

/// The argument lists that the RecordArgs stand-in program was started with, one per start,
/// read from the file it appends to (per start: the count, then the arguments, each field
/// NUL-terminated).
inline QList<QStringList> recordedInvocations(const QString& recordFile)
{
    QFile file(recordFile);
    QList<QStringList> result;
    if (!file.open(QIODevice::ReadOnly)) {
        return result;
    }
    QList<QByteArray> fields = file.readAll().split('\0');
    fields.removeLast(); // after the last terminator
    for (qsizetype i = 0; i < fields.size();) {
        bool ok = false;
        const qsizetype count = fields.at(i++).toLongLong(&ok);
        if (!ok || count < 0 || i + count > fields.size()) {
            break; // a record still being written
        }
        QStringList args;
        for (qsizetype k = 0; k < count; ++k) {
            args << QString::fromUtf8(fields.at(i++));
        }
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
