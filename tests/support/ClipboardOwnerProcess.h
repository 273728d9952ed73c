#pragma once

// Another application owning the X11 clipboard: the ClipboardOwner stand-in, in its own
// process (its path in MARBLETRAY_CLIPBOARD_OWNER).

#include <QByteArray>
#include <QProcess>
#include <QStringList>
#include <QTest>

namespace marbletray::test {

class ClipboardOwnerProcess
{
public:
    static constexpr int waitMs = 20000;

    /// Starts owning the clipboard with `text` and `imageBytes` of image data on offer.
    ClipboardOwnerProcess(const QString& text, qint64 imageBytes, const QStringList& options = {})
    {
        const QStringList arguments = QStringList{text, QString::number(imageBytes)} + options;
        m_process.start(QStringLiteral(MARBLETRAY_CLIPBOARD_OWNER), arguments);
        m_ready = m_process.waitForStarted(waitMs) &&
                  QTest::qWaitFor([&] { return m_process.canReadLine(); }, waitMs) &&
                  m_process.readLine().trimmed() == "ready";
    }
    ~ClipboardOwnerProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(waitMs);
        }
    }
    ClipboardOwnerProcess(const ClipboardOwnerProcess&) = delete;
    ClipboardOwnerProcess& operator=(const ClipboardOwnerProcess&) = delete;

    bool isReady() const { return m_ready; }
    void go() { m_process.write("go\n"); }
    /// Ends the owner; the image bytes it handed over, or -1.
    qint64 quit()
    {
        m_process.write("quit\n");
        m_process.closeWriteChannel();
        if (!QTest::qWaitFor([&] { return m_process.state() == QProcess::NotRunning; }, waitMs))
            return -1;
        // "sent N asked M"
        const QList<QByteArray> words = m_process.readAll().trimmed().split(' ');
        if (words.size() != 4 || words.at(0) != "sent" || words.at(2) != "asked")
            return -1;
        m_asked = words.at(3).toLongLong();
        return words.at(1).toLongLong();
    }
    /// After `quit`: the requests for the clipboard's contents it was sent, or -1.
    qint64 asked() const { return m_asked; }

private:
    QProcess m_process;
    bool m_ready = false;
    qint64 m_asked = -1;
};

} // namespace marbletray::test
