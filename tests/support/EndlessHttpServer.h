#pragma once

#include <QString>
#include <QUrl>

#include <atomic>
#include <thread>

namespace marbletray::test {

/// An HTTP server on 127.0.0.1 that answers one request with an endless chunked body, sent
/// from a thread of its own as fast as the client takes it (as a server on a fast link
/// does, whatever the client's main thread is busy with). It stops sending when the client
/// closes the connection or `limitBytes` of body have been accepted by the system.
class EndlessHttpServer
{
public:
    explicit EndlessHttpServer(qint64 limitBytes);
    ~EndlessHttpServer();
    EndlessHttpServer(const EndlessHttpServer&) = delete;
    EndlessHttpServer& operator=(const EndlessHttpServer&) = delete;

    bool isListening() const { return m_listenFd >= 0; }
    /// "http://127.0.0.1:<port>/endless".
    QUrl url() const;

    /// Body bytes the system has taken from the server so far.
    qint64 bytesSent() const { return m_sent.load(); }
    /// Whether the answer has ended (the client went away, or the limit was reached).
    bool finished() const { return m_finished.load(); }

private:
    void serve();

    int m_listenFd = -1;
    quint16 m_port = 0;
    qint64 m_limit;
    std::atomic<qint64> m_sent{0};
    std::atomic<bool> m_finished{false};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace marbletray::test
