#include "launch/CappedFetcher.h"
#include "launch/FaviconPage.h"
#include "model/LinkStore.h"
#include "platform/Timings.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QHostAddress>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QSet>
#include <QThread>

#include <algorithm>

namespace marbletray {

// Searches log nothing: a missing icon is not news.

namespace {

constexpr const char* userAgent = "Mozilla/5.0";
constexpr const char* appleTouchIconName = "apple-touch-icon.png";
// Icons larger than this on a side are not decoded: no favicon needs them, and a small
// compressed file can claim a huge canvas.
constexpr int maxIconSide = 2048;
constexpr int decodeAllocationLimitMB = 32;
// One page may announce thousands of icons: only the best few of each level are tried.
constexpr size_t maxCandidatesPerLevel = 8;

QNetworkRequest iconRequest(const QUrl& url)
{
    QNetworkRequest request(url);
    request.setRawHeader("User-Agent", userAgent);
    return request;
}

// Every request of a search ends by the search's deadline at the latest.
FetchLimits limitsBy(qint64 maxBytes, QDeadlineTimer deadline)
{
    FetchLimits limits;
    limits.maxBytes = maxBytes;
    limits.endBy = deadline;
    return limits;
}

QString absoluteString(const QUrl& url)
{
    return url.toString(QUrl::FullyEncoded);
}

// Completions of the search always run on the main thread, even on the rare paths that
// finish before any request.
void deliver(std::function<void(std::optional<QByteArray>)> completion, std::optional<QByteArray> bytes)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) {
        return;
    }
    QMetaObject::invokeMethod(
        app,
        [completion = std::move(completion), bytes = std::move(bytes)]() mutable {
            completion(std::move(bytes));
        },
        Qt::QueuedConnection);
}

} // namespace

struct LinkStore::FaviconSearch
{
    /// However slow its servers, a search ends by then and gives its place to the next one.
    QDeadlineTimer deadline;
    std::vector<QUrl> levels;
    QSet<QString> requested;
    QString host;
    IconCompletion completion;
    /// The candidates of the level being tried; emptied when the search ends early.
    std::shared_ptr<std::deque<QUrl>> remaining;
    bool done = false;

    /// Ends the search with `bytes`; only the first call counts.
    void finish(std::optional<QByteArray> bytes)
    {
        if (done) {
            return;
        }
        done = true;
        if (remaining) {
            remaining->clear();
        }
        IconCompletion callback = std::move(completion);
        callback(std::move(bytes));
    }
};

void LinkStore::fetchBestIcon(const QUrl& pageURL, const QString& host,
                              std::function<void(std::optional<QByteArray>)> completion)
{
    // Only web pages are searched; a network share or any other scheme gets nothing, and
    // its host is never sent to the public service.
    if (!CappedFetcher::isFetchableScheme(pageURL)) {
        deliver(std::move(completion), std::nullopt);
        return;
    }
    auto search = std::make_shared<FaviconSearch>();
    // No timer of its own: the request running at the deadline ends then (its fetch is
    // bounded by it), and the search with it.
    search->deadline = QDeadlineTimer(Timings::current().faviconSearchDeadlineMs);
    search->levels = iconSearchLevels(pageURL);
    search->host = host;
    search->completion = std::move(completion);
    processLevel(std::move(search), 0);
}

void LinkStore::processLevel(std::shared_ptr<FaviconSearch> search, size_t index)
{
    if (search->done) {
        return;
    }
    if (search->deadline.hasExpired()) {
        search->finish(std::nullopt);
        return;
    }
    if (index >= search->levels.size()) {
        fetchGoogleFavicon(search->host, search->deadline,
                           [search](std::optional<QByteArray> bytes) { search->finish(std::move(bytes)); });
        return;
    }
    const QUrl level = search->levels[index];
    CappedFetcher::shared().fetch(
        iconRequest(level), limitsBy(htmlMaxSize, search->deadline),
        [search, index, level](std::optional<QByteArray> data, std::optional<FetchResponse> response,
                               const QString&) mutable {
            if (search->done) {
                return;
            }
            if (search->deadline.hasExpired()) {
                search->finish(std::nullopt);
                return;
            }
            std::vector<QUrl> candidates;
            if (data) {
                const QUrl base = response && !response->url.isEmpty() ? response->url : level;
                candidates = iconLinkURLs(FaviconPage::decode(*data), base);
            }
            // The fixed file resolves against the level itself, not a redirect's target.
            const QUrl touchIcon = level.resolved(QUrl(QString::fromLatin1(appleTouchIconName)));
            if (touchIcon.isValid()) {
                candidates.push_back(touchIcon);
            }
            auto fresh = std::make_shared<std::deque<QUrl>>();
            for (const QUrl& candidate : candidates) {
                if (fresh->size() == maxCandidatesPerLevel) {
                    break;
                }
                const QString key = absoluteString(candidate);
                if (!search->requested.contains(key)) {
                    search->requested.insert(key);
                    fresh->push_back(candidate);
                }
            }
            search->remaining = fresh;
            const QDeadlineTimer deadline = search->deadline;
            tryNextCandidate(std::move(fresh), deadline,
                             [search, index](std::optional<QByteArray> bytes) mutable {
                                 if (search->done) {
                                     return;
                                 }
                                 if (bytes) {
                                     search->finish(std::move(bytes));
                                     return;
                                 }
                                 processLevel(std::move(search), index + 1);
                             });
        });
}

std::vector<QUrl> LinkStore::iconSearchLevels(const QUrl& pageURL)
{
    if (!pageURL.isValid() || pageURL.scheme().isEmpty() || pageURL.host().isEmpty()) {
        return {pageURL};
    }
    const QString origin =
        pageURL.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)
            .toString(QUrl::FullyEncoded);
    const QString path = pageURL.path(QUrl::FullyEncoded);
    QStringList segments = path.split(u'/', Qt::SkipEmptyParts);
    if (!path.endsWith(u'/') && !segments.isEmpty()) {
        segments.removeLast();
    }

    std::vector<QUrl> levels{pageURL};
    while (!segments.isEmpty()) {
        const QUrl directory(origin + u'/' + segments.join(u'/') + u'/', QUrl::StrictMode);
        if (directory.isValid()) {
            levels.push_back(directory);
        }
        segments.removeLast();
    }
    const QUrl root(origin + u'/', QUrl::StrictMode);
    if (root.isValid()) {
        levels.push_back(root);
    }

    std::vector<QUrl> unique;
    QSet<QString> seen;
    for (const QUrl& level : levels) {
        const QString key = absoluteString(level);
        if (!seen.contains(key)) {
            seen.insert(key);
            unique.push_back(level);
        }
    }
    return unique;
}

std::vector<QUrl> LinkStore::iconLinkURLs(const QString& html, const QUrl& baseURL)
{
    return FaviconPage::iconLinkURLs(html, baseURL);
}

std::optional<QString> LinkStore::attribute(const QString& name, const QString& tag)
{
    return FaviconPage::attribute(name, tag);
}

qint64 LinkStore::parseSize(const std::optional<QString>& value)
{
    return FaviconPage::parseSize(value);
}

void LinkStore::tryNextCandidate(std::shared_ptr<std::deque<QUrl>> remaining, QDeadlineTimer deadline,
                                 IconCompletion completion)
{
    if (remaining->empty() || deadline.hasExpired()) {
        completion(std::nullopt);
        return;
    }
    const QUrl url = remaining->front();
    remaining->pop_front();
    CappedFetcher::shared().fetch(
        iconRequest(url), limitsBy(iconMaxSize, deadline),
        [remaining, deadline, completion = std::move(completion)](
            std::optional<QByteArray> data, std::optional<FetchResponse> response, const QString&) mutable {
            if (std::optional<QByteArray> valid = validImageData(data, response)) {
                completion(std::move(valid));
                return;
            }
            tryNextCandidate(std::move(remaining), deadline, std::move(completion));
        });
}

std::optional<QByteArray> LinkStore::validImageData(const std::optional<QByteArray>& data,
                                                    const std::optional<FetchResponse>& response)
{
    if (!data || !response || response->statusCode != 200 || data->size() > iconMaxSize || data->isEmpty()) {
        return std::nullopt;
    }
    QBuffer buffer;
    buffer.setData(*data);
    if (!buffer.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead()) {
        return std::nullopt;
    }
    // The announced canvas is checked before anything is decoded.
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > maxIconSide || size.height() > maxIconSide)) {
        return std::nullopt;
    }
    reader.setAllocationLimit(decodeAllocationLimitMB);
    const QImage image = reader.read();
    if (image.isNull() || image.width() > maxIconSide || image.height() > maxIconSide) {
        return std::nullopt;
    }
    return data;
}

bool LinkStore::isFaviconServiceHost(const QString& host)
{
    QString name = host.trimmed().toLower();
    if (name.startsWith(u'[') && name.endsWith(u']')) {
        return false;
    }
    while (name.endsWith(u'.')) {
        name.chop(1);
    }
    if (name.isEmpty() || !name.contains(u'.')) {
        return false;
    }
    if (name.endsWith(u".local")) {
        return false;
    }
    QHostAddress address;
    if (address.setAddress(name)) {
        return false;
    }
    // Shorthand IPv4 forms (127.1, 0x7f.1) that resolvers accept as addresses.
    static const QRegularExpression numeric(
        QStringLiteral(R"(^(0x[0-9a-f]+|[0-9]+)(\.(0x[0-9a-f]+|[0-9]+))*$)"));
    return !numeric.match(name).hasMatch();
}

std::optional<QUrl> LinkStore::faviconServiceURL(const QString& host)
{
    QString base = qEnvironmentVariable("MARBLETRAY_FAVICON_SERVICE");
    // The user may keep every host name away from the third-party service.
    if (base.trimmed().compare(QLatin1String("off"), Qt::CaseInsensitive) == 0) {
        return std::nullopt;
    }
    if (base.isEmpty()) {
        base = QString::fromLatin1(faviconServiceBase);
    }
    while (base.endsWith(u'/')) {
        base.chop(1);
    }
    const QString encodedHost = QString::fromLatin1(QUrl::toPercentEncoding(host));
    const QUrl url(base + QStringLiteral("/s2/favicons?domain=") + encodedHost + QStringLiteral("&sz=64"),
                   QUrl::StrictMode);
    if (!url.isValid() || !CappedFetcher::isFetchableScheme(url)) {
        return std::nullopt;
    }
    return url;
}

void LinkStore::fetchGoogleFavicon(const QString& host, QDeadlineTimer deadline, IconCompletion completion)
{
    const std::optional<QUrl> url = isFaviconServiceHost(host) ? faviconServiceURL(host) : std::nullopt;
    if (!url) {
        deliver(std::move(completion), std::nullopt);
        return;
    }
    // The service's request carries no header of ours.
    CappedFetcher::shared().fetch(QNetworkRequest(*url), limitsBy(faviconMaxSize, deadline),
                                  [completion = std::move(completion)](
                                      std::optional<QByteArray> data, std::optional<FetchResponse> response,
                                      const QString&) { completion(validImageData(data, response)); });
}

} // namespace marbletray
