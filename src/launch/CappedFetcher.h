#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QNetworkRequest>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <unordered_map>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace marbletray {

/// What a fetch learnt of the server's answer.
struct FetchResponse
{
    QUrl url;            ///< the final address, after redirects
    int statusCode = 0;  ///< the HTTP status of the final answer
    QByteArray mimeType; ///< the announced content type, as sent
};

/// The bounds of one fetch. A time-out of 0 takes the favicon fetches' value from `Timings`.
struct FetchLimits
{
    qint64 maxBytes = 0;
    int idleTimeoutMs = 0;  ///< longest wait for the next data
    int totalTimeoutMs = 0; ///< longest time for the whole transfer
    /// Neither reads nor fills the HTTP cache: every answer comes from the server.
    bool noCache = false;
    /// Plain http only to the loopback (for tests), at the start and after every redirect;
    /// every other address must be https.
    bool httpsOrLoopback = false;
    /// When the caller's own work ends (a favicon search's deadline): the transfer ends then
    /// at the latest, as when its total time runs out.
    QDeadlineTimer endBy{QDeadlineTimer::Forever};
};

/// The one way the favicon code reads from the web: GET requests over http and https only,
/// bodies held in memory under a byte cap, an idle and a total time-out, redirects that never
/// leave http/https nor step down from https to http. Lives on the main thread; every
/// completion runs there, exactly once, never from inside `fetch`. One timer serves the
/// time-outs of every transfer, however many run.
class CappedFetcher final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CappedFetcher)

public:
    /// Bytes of the body (none when the transfer failed, was refused or passed the cap) and
    /// the server's answer when one arrived.
    using Completion =
        std::function<void(std::optional<QByteArray> data, std::optional<FetchResponse> response)>;

    /// As `Completion`, with why no body came (empty when one did): the transport's error
    /// text, a time-out, the cap or a refused address.
    using DetailedCompletion = std::function<void(std::optional<QByteArray> data,
                                                  std::optional<FetchResponse> response, QString error)>;

    /// A fetcher whose HTTP cache lives in `cacheDirectory` (no cache when empty).
    explicit CappedFetcher(const QString& cacheDirectory = {}, QObject* parent = nullptr);
    ~CappedFetcher() override;

    /// The process-wide fetcher, made on first use on the main thread and never released.
    /// Its HTTP cache is "$XDG_CACHE_HOME/marbleTray/Fetches".
    static CappedFetcher& shared();

    /// Starts a GET of `request` (headers included) and returns at once; may be called from
    /// any thread. `completion` runs once on the main thread: with the body when it arrived
    /// whole and at most `maxBytes` long, else with none. The HTTP status is not judged: an
    /// error page under the cap is delivered with its response.
    void fetch(const QNetworkRequest& request, qint64 maxBytes, Completion completion);
    /// The same with time-outs of its own and the reason of a failure.
    void fetch(const QNetworkRequest& request, const FetchLimits& limits, DetailedCompletion completion);

    /// Whether `url` may be requested at all: http and https only.
    static bool isFetchableScheme(const QUrl& url);
    /// Whether a redirect from `from` to `to` may be followed: the target must be http or
    /// https, and an https address never hands over to plain http.
    static bool redirectAllowed(const QUrl& from, const QUrl& to);
    /// Whether `url` is https, or http to a loopback host ("localhost", 127.0.0.0/8, ::1).
    static bool isHttpsOrLoopback(const QUrl& url);

    /// Refuses every host but the loopback, so that no test reaches beyond this machine.
    static void setLoopbackOnlyForTesting(bool on);

    /// The number of transfers running; for tests.
    qsizetype inflightCount() const { return static_cast<qsizetype>(m_inflight.size()); }

    /// The most redirects one fetch follows.
    static constexpr int maxRedirects = 10;

private:
    struct Entry
    {
        QByteArray data;
        qint64 max = 0;
        DetailedCompletion completion;
        QUrl currentUrl;
        bool failed = false;
        QString error;
        bool httpsOrLoopback = false;
        int idleMs = 0;
        /// Moved on by every sign of life of the transfer.
        QDeadlineTimer idleDeadline{};
        /// The total time-out, or the caller's end when sooner.
        QDeadlineTimer endDeadline{};
    };

    void start(QNetworkRequest request, const FetchLimits& limits, DetailedCompletion completion);
    void failAndAbort(QNetworkReply* reply, const QString& why);
    void finish(QNetworkReply* reply);
    Entry* entryFor(QNetworkReply* reply);
    /// The transfer is alive: its idle time-out starts again.
    static void noteActivity(Entry& entry);
    /// Ends the transfers whose time is up and sets the timer for the next deadline.
    void checkDeadlines();
    /// Makes the timer fire by `deadline` at the latest.
    void armDeadlineTimer(QDeadlineTimer deadline);

    QNetworkAccessManager* m_manager = nullptr;
    std::unordered_map<QNetworkReply*, Entry> m_inflight;
    /// Fires at the soonest deadline of the transfers (or earlier: a deadline that moved on
    /// since is looked at again then). Sign of life moves a deadline without touching it.
    QTimer* m_deadlineTimer = nullptr;
    /// What the timer is set for while it runs.
    QDeadlineTimer m_armedFor;
};

} // namespace marbletray
