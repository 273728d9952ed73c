/*
 * A small HTTP server on the loopback address that gives tests scripted answers, including slow,
 * held, cut-off and oddly framed ones. Bytes are gathered for each socket until a whole request is
 * there; it is then logged, matched to a route and answered at once, after a delay or on
 * `releaseHeld`. Each connection serves one request. A property on the socket marks it as being
 * answered, and the count of open answers falls when the socket disconnects. Everything runs
 * through Qt signals and timers, so the thread needs a running event loop.
 */
#include "support/TestHttpServer.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

namespace marbletray::test {
namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 203:
        return "Non-Authoritative Information";
    case 204:
        return "No Content";
    case 206:
        return "Partial Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 304:
        return "Not Modified";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

// Marks a socket whose request is being answered, so the open count stays right.
constexpr const char* answeringProperty = "marbletrayAnswering";

} // namespace

HttpRoute HttpRoute::redirect(const QByteArray& location, int status)
{
    HttpRoute route;
    route.status = status;
    route.headers.append({"Location", location});
    return route;
}

HttpRoute HttpRoute::ok(const QByteArray& body, const QByteArray& contentType)
{
    HttpRoute route;
    route.body = body;
    if (!contentType.isEmpty()) {
        route.headers.append({"Content-Type", contentType});
    }
    return route;
}

TestHttpServer::TestHttpServer(QObject* parent)
    : QObject(parent)
{
    // Answers requests that match no route.
    m_fallback.status = 404;
    m_fallback.body = "not found";
    connect(&m_server, &QTcpServer::newConnection, this, &TestHttpServer::onNewConnection);
    // Port 0 lets the system choose a free port, so servers running side by side do not collide.
    m_server.listen(QHostAddress::LocalHost, 0);
}

TestHttpServer::~TestHttpServer()
{
    for (auto& [socket, buffer] : m_buffers) {
        // Must come before `abort`, which emits `disconnected`: the handler would erase the entry
        // from the map this loop is walking.
        socket->disconnect(this);
        socket->abort();
    }
}

QString TestHttpServer::base() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

QUrl TestHttpServer::url(const QString& target) const
{
    return QUrl(base() + target);
}

void TestHttpServer::route(const QString& target, HttpRoute route)
{
    m_routes[target] = std::move(route);
}

QStringList TestHttpServer::requestedTargets() const
{
    QStringList targets;
    for (const HttpRequestRecord& request : m_requests) {
        targets << QString::fromLatin1(request.target);
    }
    return targets;
}

// Compares the whole target with its query: a request for /a?x=1 does not count for /a.
int TestHttpServer::count(const QString& target) const
{
    return static_cast<int>(requestedTargets().count(target));
}

int TestHttpServer::heldCount() const
{
    // Clients that gave up while held are left out, whether their socket is already deleted or
    // only disconnected.
    return static_cast<int>(std::count_if(m_held.cbegin(), m_held.cend(), [](const auto& held) {
        return held.first && held.first->state() == QAbstractSocket::ConnectedState;
    }));
}

// Releases the oldest first. These answers go straight to `send`, so a route's `delayMs` has no
// effect on them.
void TestHttpServer::releaseHeld(int count)
{
    for (int i = 0; i < count && !m_held.isEmpty(); ++i) {
        auto [socket, route] = m_held.takeFirst();
        send(socket, route);
    }
}

void TestHttpServer::clearLog()
{
    m_requests.clear();
    // Answers still open go on counting, so the new maximum starts from them and not from zero.
    m_maxConcurrent = m_open;
}

void TestHttpServer::onNewConnection()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        m_buffers[socket] = QByteArray();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            finishAnswer(socket);
            m_buffers.erase(socket);
            // Deleted later, because the socket is still emitting the signal that runs this.
            socket->deleteLater();
        });
    }
}

// May run many times for one request. Each time it parses the gathered bytes from the start, and
// it records nothing until headers and body are complete.
void TestHttpServer::onReadyRead(QTcpSocket* socket)
{
    auto it = m_buffers.find(socket);
    if (it == m_buffers.end()) {
        return;
    }
    QByteArray& buffer = it->second;
    buffer.append(socket->readAll());
    if (socket->property(answeringProperty).toBool()) {
        return; // one request per connection
    }
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0) {
        return;
    }
    HttpRequestRecord request;
    // Splitting at the line feed leaves a carriage return at the end of each line, which `trimmed`
    // takes off.
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0) {
            // Names are stored in lower case, as header names ignore case; lookups must use lower
            // case too.
            request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
        }
    }
    const qint64 length = request.headers.value("content-length", "0").toLongLong();
    // The 4 is the blank line after the headers. With 60 bytes gathered, headers ending at 40 and
    // a length of 20, only 16 body bytes are there, so it waits for more.
    if (buffer.size() - headerEnd - 4 < length) {
        return;
    }
    request.body = buffer.mid(headerEnd + 4, length);
    socket->setProperty(answeringProperty, true);
    ++m_open;
    m_maxConcurrent = qMax(m_maxConcurrent, m_open);
    m_requests.append(request);
    answer(socket, request);
}

void TestHttpServer::answer(QTcpSocket* socket, const HttpRequestRecord& request)
{
    const QString target = QString::fromLatin1(request.target);
    HttpRoute route = m_fallback;
    // The exact target wins, then the path without its query, then the fallback: /icon?size=32
    // uses the route for /icon unless it has its own.
    if (auto it = m_routes.find(target); it != m_routes.end()) {
        route = it->second;
    } else {
        const QString path = target.section(u'?', 0, 0);
        if (auto byPath = m_routes.find(path); byPath != m_routes.end()) {
            route = byPath->second;
        }
    }
    if (route.handler) {
        // The handler's result replaces the whole route, so its own stall, hold and delay settings
        // apply below.
        route = route.handler(request);
    }
    // Sends nothing and leaves the connection open; the request counts as open until the socket
    // disconnects.
    if (route.stall) {
        return;
    }
    // The client may leave before a held or delayed answer is sent; the pointer is then null and
    // `send` does nothing.
    QPointer<QTcpSocket> guard(socket);
    if (route.held) {
        route.held = false;
        m_held.append({guard, route});
        return;
    }
    if (route.delayMs > 0) {
        QTimer::singleShot(route.delayMs, this, [this, guard, route] { send(guard, route); });
    } else {
        send(guard, route);
    }
}

void TestHttpServer::send(QPointer<QTcpSocket> socket, HttpRoute route)
{
    if (!socket) {
        return;
    }
    QByteArray head =
        "HTTP/1.1 " + QByteArray::number(route.status) + ' ' + reasonPhrase(route.status) + "\r\n";
    for (const auto& [name, value] : route.headers) {
        head += name + ": " + value + "\r\n";
    }
    // With `closeDelimited` no length is given, and the end of the connection marks the end of the
    // body. `announcedLength` can state a length other than the real one.
    if (route.chunked) {
        head += "Transfer-Encoding: chunked\r\n";
    } else if (!route.closeDelimited) {
        head += "Content-Length: " + QByteArray::number(route.announcedLength.value_or(route.body.size())) +
                "\r\n";
    }
    head += "Connection: close\r\n\r\n";

    QByteArray payload;
    if (route.chunked) {
        const int piece =
            route.pieceSize > 0 ? route.pieceSize : static_cast<int>(qMax<qsizetype>(1, route.body.size()));
        for (qsizetype at = 0; at < route.body.size(); at += piece) {
            const QByteArray chunk = route.body.mid(at, piece);
            // The body "hello" in pieces of 2 becomes chunks of 2, 2 and 1 bytes, each led by its
            // size in hexadecimal; a chunk of size 0 ends the body.
            payload += QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
        }
        payload += "0\r\n\r\n";
    } else {
        payload = route.body;
    }

    // Sends the headers and the first bytes of the body, then leaves the connection open without
    // the rest.
    if (route.stallAfterBodyBytes) {
        socket->write(head + route.body.left(*route.stallAfterBodyBytes));
        socket->flush();
        return;
    }
    socket->write(head);
    int pieceSize = route.pieceSize;
    if (route.chunked && pieceSize > 0) {
        // Chunked pieces are whole chunks already; send one chunk frame at a time.
        pieceSize = static_cast<int>(QByteArray::number(pieceSize, 16).size()) + pieceSize + 4;
    }
    sendPieces(socket, payload, pieceSize, route.pieceDelayMs, true);
}

// Writes one piece and leaves the rest to a timer that calls this again: 5 bytes in pieces of 2 go
// out as 2, 2 and 1. A piece size of 0 sends all at once. The chain ends early when the socket is
// gone.
void TestHttpServer::sendPieces(QPointer<QTcpSocket> socket, QByteArray payload, int pieceSize,
                                int pieceDelayMs, bool closeAfter)
{
    if (!socket) {
        return;
    }
    if (pieceSize <= 0 || payload.size() <= pieceSize) {
        socket->write(payload);
        if (closeAfter) {
            // Closes only after the written bytes have gone out; the `disconnected` signal then
            // ends the count for this answer.
            socket->disconnectFromHost();
        }
        return;
    }
    socket->write(payload.left(pieceSize));
    socket->flush();
    QTimer::singleShot(pieceDelayMs, this,
                       [this, socket, rest = payload.mid(pieceSize), pieceSize, pieceDelayMs, closeAfter] {
                           sendPieces(socket, rest, pieceSize, pieceDelayMs, closeAfter);
                       });
}

void TestHttpServer::finishAnswer(QTcpSocket* socket)
{
    // Clearing the mark makes sure an answer is counted down once, and a connection that never
    // sent a whole request is not counted down at all.
    if (socket->property(answeringProperty).toBool()) {
        socket->setProperty(answeringProperty, false);
        --m_open;
    }
}

} // namespace marbletray::test
