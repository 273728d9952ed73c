/*
 * Serves one HTTP client from a background thread with a chunked body that has no final chunk. The
 * constructor binds a loopback port and starts the thread, which accepts a connection, reads the
 * request headers and sends equal chunks until the client leaves, the limit is reached or the
 * destructor sets the stop flag. Every wait goes through a short poll that checks this flag, and
 * the counters are atomics so that another thread can read progress meanwhile.
 */
#include "support/EndlessHttpServer.h"

#include <QByteArray>

#include <cerrno>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace marbletray::test {
namespace {

// Bounds how long a blocked wait takes to notice the stop flag, and so how long the destructor's
// join waits on it.
constexpr int pollMs = 50;
// A small send buffer, so that what the system holds for the client stays small.
constexpr int sendBufferBytes = 32 * 1024;
constexpr qint64 chunkBytes = 16 * 1024;

/// Waits until `fd` is ready for `events`; false when `stop` was set meanwhile.
bool waitFor(int fd, short events, const std::atomic<bool>& stop)
{
    while (!stop.load()) {
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, pollMs);
        if (ready > 0) {
            return true;
        }
        // A signal only interrupts the wait; any other poll error ends it as a stop does.
        if (ready < 0 && errno != EINTR) {
            return false;
        }
    }
    return false;
}

/// Sends all of `bytes`; false when the client went away or `stop` was set.
bool sendAll(int fd, const QByteArray& bytes, const std::atomic<bool>& stop)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        if (!waitFor(fd, POLLOUT, stop)) {
            return false;
        }
        // May take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed connection
        // into an error return, where SIGPIPE would end the whole test process.
        const ssize_t n = ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                continue;
            }
            return false;
        }
        done += n;
    }
    return true;
}

} // namespace

EndlessHttpServer::EndlessHttpServer(qint64 limitBytes)
    : m_limit(limitBytes)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free one; getsockname then reads it back for the URL.
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(fd, 4) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        return;
    }
    m_listenFd = fd;
    m_port = ntohs(address.sin_port);
    // Started last, since the thread uses the listening descriptor.
    m_thread = std::thread([this] { serve(); });
}

EndlessHttpServer::~EndlessHttpServer()
{
    // The flag must precede the join, and the descriptor is closed only once the thread no longer
    // polls it.
    m_stop = true;
    if (m_thread.joinable()) {
        m_thread.join();
    }
    if (m_listenFd >= 0) {
        ::close(m_listenFd);
    }
}

QUrl EndlessHttpServer::url() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/endless").arg(m_port));
}

void EndlessHttpServer::serve()
{
    if (!waitFor(m_listenFd, POLLIN, m_stop)) {
        m_finished = true;
        return;
    }
    const int client = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (client < 0) {
        m_finished = true;
        return;
    }
    ::setsockopt(client, SOL_SOCKET, SO_SNDBUF, &sendBufferBytes, sizeof(sendBufferBytes));

    // The request: read up to the blank line that ends its headers.
    QByteArray request;
    while (!request.contains("\r\n\r\n") && waitFor(client, POLLIN, m_stop)) {
        char buffer[4096];
        const ssize_t n = ::recv(client, buffer, sizeof(buffer), 0);
        if (n <= 0) {
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
                continue;
            }
            break;
        }
        request.append(buffer, n);
    }

    // The size line is hexadecimal: 16384 bytes are announced as 4000.
    const QByteArray chunk =
        QByteArray::number(chunkBytes, 16) + "\r\n" + QByteArray(chunkBytes, 'x') + "\r\n";
    bool open = sendAll(client,
                        "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                        "Cache-Control: no-store\r\nTransfer-Encoding: chunked\r\n\r\n",
                        m_stop);
    // Checked between whole chunks, so a limit of 20000 lets two through, 32768 bytes.
    while (open && m_sent.load() < m_limit) {
        open = sendAll(client, chunk, m_stop);
        if (open) {
            m_sent += chunkBytes;
        }
    }
    ::close(client);
    m_finished = true;
}

} // namespace marbletray::test
