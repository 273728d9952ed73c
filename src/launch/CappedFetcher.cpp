#include "launch/CappedFetcher.h"

#include "platform/Timings.h"

#include <QCoreApplication>
#include <QDir>
#include <QHostAddress>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <climits>
#include <vector>

namespace marbletray {
namespace {

std::atomic<bool> loopbackOnly{false};

bool isLoopbackHost(const QString& host)
{
    return host.compare(u"localhost", Qt::CaseInsensitive) == 0 || QHostAddress(host).isLoopback();
}

// The HTTP cache stays small: it only spares re-downloads of pages and icons.
constexpr qint64 httpCacheMaxBytes = 8 * 1024 * 1024;
// The reply's buffer holds the cap, and never less than this (tiny buffers only add turns).
constexpr qint64 minReadBufferSize = 16 * 1024;

// HTTP error statuses come back from Qt as reply errors; their bodies are still answers.
bool isHttpStatusError(QNetworkReply::NetworkError error)
{
    const int code = static_cast<int>(error);
    return (code >= 201 && code <= 299) || (code >= 401 && code <= 499);
}

std::optional<FetchResponse> responseOf(QNetworkReply* reply)
{
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        return std::nullopt;
    }
    FetchResponse response;
    response.url = reply->url();
    response.statusCode = status.toInt();
    response.mimeType = reply->rawHeader("Content-Type");
    return response;
}

} // namespace

CappedFetcher::CappedFetcher(const QString& cacheDirectory, QObject* parent)
    : QObject(parent)
    , m_manager(new QNetworkAccessManager(this))
    , m_deadlineTimer(new QTimer(this))
{
    m_deadlineTimer->setSingleShot(true);
    connect(m_deadlineTimer, &QTimer::timeout, this, &CappedFetcher::checkDeadlines);
    if (!cacheDirectory.isEmpty()) {
        auto* cache = new QNetworkDiskCache(m_manager);
        cache->setCacheDirectory(cacheDirectory);
        cache->setMaximumCacheSize(httpCacheMaxBytes);
        m_manager->setCache(cache);
    }
}

CappedFetcher::~CappedFetcher()
{
    // Replies are children of the manager; drop their entries without calling anyone.
    for (auto& [reply, entry] : m_inflight) {
        reply->disconnect(this);
    }
    m_inflight.clear();
}

CappedFetcher& CappedFetcher::shared()
{
    static CappedFetcher* instance = [] {
        QString cacheRoot = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
        if (cacheRoot.isEmpty()) {
            cacheRoot = QDir::tempPath();
        }
        auto* fetcher = new CappedFetcher(cacheRoot + QStringLiteral("/marbleTray/Fetches"));
        if (QCoreApplication::instance() != nullptr &&
            fetcher->thread() != QCoreApplication::instance()->thread()) {
            fetcher->moveToThread(QCoreApplication::instance()->thread());
        }
        return fetcher;
    }();
    return *instance;
}

void CappedFetcher::setLoopbackOnlyForTesting(bool on)
{
    loopbackOnly = on;
}

bool CappedFetcher::isFetchableScheme(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == u"http" || scheme == u"https");
}

bool CappedFetcher::redirectAllowed(const QUrl& from, const QUrl& to)
{
    if (!isFetchableScheme(to)) {
        return false;
    }
    return !(from.scheme().compare(u"https", Qt::CaseInsensitive) == 0 &&
             to.scheme().compare(u"http", Qt::CaseInsensitive) == 0);
}

bool CappedFetcher::isHttpsOrLoopback(const QUrl& url)
{
    if (!isFetchableScheme(url)) {
        return false;
    }
    return url.scheme().compare(u"https", Qt::CaseInsensitive) == 0 || isLoopbackHost(url.host());
}

void CappedFetcher::fetch(const QNetworkRequest& request, qint64 maxBytes, Completion completion)
{
    fetch(request, FetchLimits{maxBytes, 0, 0},
          [completion = std::move(completion)](std::optional<QByteArray> data,
                                               std::optional<FetchResponse> response, const QString&) {
              completion(std::move(data), std::move(response));
          });
}

void CappedFetcher::fetch(const QNetworkRequest& request, const FetchLimits& limits,
                          DetailedCompletion completion)
{
    // Always asynchronous, so that a completion never runs inside its own `fetch`.
    QMetaObject::invokeMethod(
        this,
        [this, request, limits, completion = std::move(completion)]() mutable {
            start(request, limits, std::move(completion));
        },
        Qt::QueuedConnection);
}

void CappedFetcher::start(QNetworkRequest request, const FetchLimits& limits, DetailedCompletion completion)
{
    const qint64 maxBytes = limits.maxBytes;
    if (!isFetchableScheme(request.url()) || (loopbackOnly && !isLoopbackHost(request.url().host())) ||
        (limits.httpsOrLoopback && !isHttpsOrLoopback(request.url()))) {
        completion(std::nullopt, std::nullopt, QStringLiteral("address refused"));
        return;
    }
    // Qt's own "no less safe" policy follows http→http, http→https and https→https only; the
    // redirected handler below checks every hop again and aborts what it refuses.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(maxRedirects);
    if (limits.noCache) {
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    } else {
        // Cached answers are re-validated with the server once their freshness has run out.
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferNetwork);
    }

    QNetworkReply* reply = m_manager->get(request);
    // Qt's network thread reads ahead of us into the reply without limit unless told: a fast
    // endless body would fill memory (and the event queue) long before a check of ours ran.
    // Bounded, the thread stops reading until we have taken what it holds.
    reply->setReadBufferSize(std::max<qint64>(maxBytes, minReadBufferSize));
    // No timer of its own: with thousands of favicon searches in a row, a timer made and
    // restarted per transfer kept the main thread busy sorting the timer list.
    const Timings& timings = Timings::current();
    Entry entry{QByteArray(), maxBytes,  std::move(completion), request.url(),
                false,        QString(), limits.httpsOrLoopback};
    entry.idleMs = limits.idleTimeoutMs > 0 ? limits.idleTimeoutMs : timings.fetchIdleTimeoutMs;
    entry.idleDeadline = QDeadlineTimer(entry.idleMs);
    entry.endDeadline = std::min(
        QDeadlineTimer(limits.totalTimeoutMs > 0 ? limits.totalTimeoutMs : timings.fetchTotalTimeoutMs),
        limits.endBy);
    armDeadlineTimer(std::min(entry.idleDeadline, entry.endDeadline));
    m_inflight.emplace(reply, std::move(entry));

    connect(reply, &QNetworkReply::redirected, this, [this, reply](const QUrl& target) {
        Entry* entry = entryFor(reply);
        if (entry == nullptr) {
            return;
        }
        const QUrl next = entry->currentUrl.resolved(target);
        if (!redirectAllowed(entry->currentUrl, next) || (loopbackOnly && !isLoopbackHost(next.host())) ||
            (entry->httpsOrLoopback && !isHttpsOrLoopback(next))) {
            failAndAbort(reply, QStringLiteral("redirect refused"));
            return;
        }
        entry->currentUrl = next;
        noteActivity(*entry);
    });
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
        Entry* entry = entryFor(reply);
        if (entry == nullptr) {
            return;
        }
        noteActivity(*entry);
        // The headers of a redirect say nothing about the body that will be kept.
        if (reply->attribute(QNetworkRequest::RedirectionTargetAttribute).isValid()) {
            return;
        }
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > entry->max) {
            // Aborting from inside this signal upsets the reply; the abort follows at once,
            // and nothing that arrives meanwhile is kept.
            entry->failed = true;
            entry->error = QStringLiteral("body over the size limit");
            entry->data.clear();
            QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
        }
    });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        Entry* entry = entryFor(reply);
        if (entry == nullptr || entry->failed) {
            return;
        }
        noteActivity(*entry);
        entry->data.append(reply->readAll());
        if (entry->data.size() > entry->max) {
            failAndAbort(reply, QStringLiteral("body over the size limit"));
        }
    });
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64) {
        Entry* entry = entryFor(reply);
        if (entry == nullptr || entry->failed) {
            return;
        }
        noteActivity(*entry);
        // Past the cap, whatever is still to come is not wanted.
        if (received > entry->max &&
            !reply->attribute(QNetworkRequest::RedirectionTargetAttribute).isValid()) {
            failAndAbort(reply, QStringLiteral("body over the size limit"));
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finish(reply); });
}

CappedFetcher::Entry* CappedFetcher::entryFor(QNetworkReply* reply)
{
    const auto it = m_inflight.find(reply);
    return it == m_inflight.end() ? nullptr : &it->second;
}

void CappedFetcher::noteActivity(Entry& entry)
{
    // Only the deadline moves: the timer, when it fires before it, looks again.
    entry.idleDeadline.setRemainingTime(entry.idleMs);
}

void CappedFetcher::armDeadlineTimer(QDeadlineTimer deadline)
{
    if (m_deadlineTimer->isActive() && !(deadline < m_armedFor)) {
        return;
    }
    m_armedFor = deadline;
    m_deadlineTimer->start(static_cast<int>(std::clamp<qint64>(deadline.remainingTime(), 0, INT_MAX)));
}

void CappedFetcher::checkDeadlines()
{
    std::vector<QNetworkReply*> expired;
    std::optional<QDeadlineTimer> next;
    for (const auto& [reply, entry] : m_inflight) {
        const QDeadlineTimer due = std::min(entry.idleDeadline, entry.endDeadline);
        if (due.hasExpired()) {
            expired.push_back(reply);
        } else if (!next || due < *next) {
            next = due;
        }
    }
    if (next) {
        armDeadlineTimer(*next);
    }
    // Aborting finishes the transfer at once, and its completion may run: the list is taken
    // first.
    for (QNetworkReply* reply : expired) {
        failAndAbort(reply, QStringLiteral("timed out"));
    }
}

void CappedFetcher::failAndAbort(QNetworkReply* reply, const QString& why)
{
    Entry* entry = entryFor(reply);
    if (entry == nullptr) {
        return;
    }
    if (!entry->failed) {
        entry->error = why;
    }
    entry->failed = true;
    // Drop what arrived: the body is not wanted any more.
    entry->data.clear();
    if (reply->isRunning()) {
        reply->abort();
    }
}

void CappedFetcher::finish(QNetworkReply* reply)
{
    const auto it = m_inflight.find(reply);
    if (it == m_inflight.end()) {
        return;
    }
    Entry entry = std::move(it->second);
    m_inflight.erase(it);
    if (m_inflight.empty()) {
        // Nothing left to time out: an idle program is not woken for nothing.
        m_deadlineTimer->stop();
    }
    reply->disconnect(this);
    reply->deleteLater();

    const std::optional<FetchResponse> response = responseOf(reply);
    const QNetworkReply::NetworkError error = reply->error();
    bool ok = !entry.failed && (error == QNetworkReply::NoError || (response && isHttpStatusError(error)));
    if (ok) {
        entry.data.append(reply->readAll());
        ok = entry.data.size() <= entry.max;
        if (!ok) {
            entry.error = QStringLiteral("body over the size limit");
        }
    }
    if (ok) {
        entry.completion(std::move(entry.data), response, QString());
    } else {
        if (entry.error.isEmpty()) {
            entry.error = reply->errorString();
        }
        entry.completion(std::nullopt, response, entry.error);
    }
}

} // namespace marbletray
