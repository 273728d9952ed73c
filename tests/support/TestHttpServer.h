#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QUrl>

#include <functional>
#include <map>
#include <optional>

class QTcpSocket;

namespace marbletray::test {

/// One request as the server received it.
struct HttpRequestRecord
{
    QByteArray method;
    QByteArray target;                    ///< path with query, as sent ("/a/b?q=1")
    QMap<QByteArray, QByteArray> headers; ///< names lower-cased
    QByteArray body;
};

/// How the server answers one route. Every answer closes its connection afterwards.
struct HttpRoute
{
    int status = 200;
    /// Extra headers, sent as given (after the status line, before the length).
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    /// Sends the body with chunked transfer encoding (no Content-Length).
    bool chunked = false;
    /// Sends no Content-Length: the body ends when the connection closes.
    bool closeDelimited = false;
    /// A Content-Length to announce instead of the body's size.
    std::optional<qint64> announcedLength;

    /// Wait before the status line.
    int delayMs = 0;
    /// Sends the body in pieces of this many bytes (0: all at once), `pieceDelayMs` apart.
    int pieceSize = 0;
    int pieceDelayMs = 0;
    /// Never answers: the connection stays open and silent.
    bool stall = false;
    /// Waits unanswered until `releaseHeld` lets it go, then answers at once (no `delayMs`).
    bool held = false;
    /// Sends the headers and this many body bytes, then stays open and silent.
    std::optional<qint64> stallAfterBodyBytes;

    /// Builds the answer from the request instead of the fields above.
    std::function<HttpRoute(const HttpRequestRecord&)> handler;

    /// Adds a header; returns the route for chaining.
    HttpRoute& withHeader(const QByteArray& name, const QByteArray& value)
    {
        headers.append(qMakePair(name, value));
        return *this;
    }

    /// A redirect answer to `location` (absolute or relative).
    static HttpRoute redirect(const QByteArray& location, int status = 302);
    /// A plain answer with a body and an optional content type.
    static HttpRoute ok(const QByteArray& body, const QByteArray& contentType = {});
};

/// A scripted HTTP/1.1 server on 127.0.0.1 for tests: routes by exact target (path and
/// query) or, failing that, by path alone; anything else gets the fallback (404 unless set).
/// Records every request in arrival order and the most requests it held open at once.
/// Lives on the thread that made it; tests drive it by running the event loop (QTest::qWaitFor).
class TestHttpServer final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TestHttpServer)

public:
    /// Starts listening on a free port of 127.0.0.1; check `isListening()`.
    explicit TestHttpServer(QObject* parent = nullptr);
    ~TestHttpServer() override;

    bool isListening() const { return m_server.isListening(); }
    quint16 port() const { return m_server.serverPort(); }
    /// "http://127.0.0.1:<port>".
    QString base() const;
    /// `base()` followed by `target` ("/x").
    QUrl url(const QString& target) const;

    /// Answers `target` ("/a/b.png" or "/page?q=1") with `route`; replaces an earlier one.
    void route(const QString& target, HttpRoute route);
    /// The answer to requests that match no route.
    void setFallback(HttpRoute route) { m_fallback = std::move(route); }

    /// Every request received, in order.
    const QList<HttpRequestRecord>& requests() const { return m_requests; }
    /// The targets of `requests()`, in order.
    QStringList requestedTargets() const;
    /// How many requests were received for `target`.
    int count(const QString& target) const;
    /// The most requests that were being answered at the same time.
    int maxConcurrent() const { return m_maxConcurrent; }
    /// Requests of `held` routes waiting for `releaseHeld`, their client still there.
    int heldCount() const;
    /// Answers the `count` oldest held requests.
    void releaseHeld(int count = 1);
    void clearLog();

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const HttpRequestRecord& request);
    void send(QPointer<QTcpSocket> socket, HttpRoute route);
    void sendPieces(QPointer<QTcpSocket> socket, QByteArray payload, int pieceSize, int pieceDelayMs,
                    bool closeAfter);
    void finishAnswer(QTcpSocket* socket);

    QTcpServer m_server;
    std::map<QString, HttpRoute> m_routes;
    HttpRoute m_fallback;
    QList<HttpRequestRecord> m_requests;
    QList<QPair<QPointer<QTcpSocket>, HttpRoute>> m_held;
    std::map<QTcpSocket*, QByteArray> m_buffers;
    int m_open = 0;
    int m_maxConcurrent = 0;
};

} // namespace marbletray::test
