#include "launch/CappedFetcher.h"
#include "model/LinkStore.h"
#include "platform/Timings.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QHostAddress>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace marbletray {

// The favicon code logs nothing: a missing icon is not news.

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

QString absoluteString(const QUrl& url)
{
    return url.toString(QUrl::FullyEncoded);
}

QString decodePage(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError()) {
        return QString::fromLatin1(bytes);
    }
    return text;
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

const QRegularExpression& attributePattern(const QString& name)
{
    static const auto make = [](const char* attr) {
        return QRegularExpression(QString::fromLatin1(attr) + QStringLiteral(R"(\s*=\s*["']([^"']+)["'])"),
                                  QRegularExpression::CaseInsensitiveOption);
    };
    static const QRegularExpression rel = make("rel");
    static const QRegularExpression href = make("href");
    static const QRegularExpression type = make("type");
    static const QRegularExpression sizes = make("sizes");
    if (name == u"rel") {
        return rel;
    }
    if (name == u"href") {
        return href;
    }
    if (name == u"type") {
        return type;
    }
    if (name == u"sizes") {
        return sizes;
    }
    // Other names are compiled per call; thread-local keeps the reference valid.
    thread_local QRegularExpression other;
    other =
        QRegularExpression(QRegularExpression::escape(name) + QStringLiteral(R"(\s*=\s*["']([^"']+)["'])"),
                           QRegularExpression::CaseInsensitiveOption);
    return other;
}

} // namespace

struct LinkStore::FaviconSearch
{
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
    search->levels = iconSearchLevels(pageURL);
    search->host = host;
    search->completion = std::move(completion);

    // However slow its servers, a search ends in time and gives its place to the next one;
    // requests still running then are left to their own time-outs.
    QCoreApplication* app = QCoreApplication::instance();
    if (app != nullptr) {
        const std::weak_ptr<FaviconSearch> weak = search;
        const int deadlineMs = Timings::current().faviconSearchDeadlineMs;
        QMetaObject::invokeMethod(
            app,
            [app, weak, deadlineMs] {
                QTimer::singleShot(deadlineMs, app, [weak] {
                    if (const std::shared_ptr<FaviconSearch> expired = weak.lock()) {
                        expired->finish(std::nullopt);
                    }
                });
            },
            Qt::AutoConnection); // the timer lives on the main thread, where the search runs
    }
    processLevel(std::move(search), 0);
}

void LinkStore::processLevel(std::shared_ptr<FaviconSearch> search, size_t index)
{
    if (search->done) {
        return;
    }
    if (index >= search->levels.size()) {
        fetchGoogleFavicon(search->host,
                           [search](std::optional<QByteArray> bytes) { search->finish(std::move(bytes)); });
        return;
    }
    const QUrl level = search->levels[index];
    CappedFetcher::shared().fetch(
        iconRequest(level), htmlMaxSize,
        [search, index, level](std::optional<QByteArray> data,
                               std::optional<FetchResponse> response) mutable {
            if (search->done) {
                return;
            }
            std::vector<QUrl> candidates;
            if (data) {
                const QUrl base = response && !response->url.isEmpty() ? response->url : level;
                candidates = iconLinkURLs(decodePage(*data), base);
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
            tryNextCandidate(std::move(fresh), [search, index](std::optional<QByteArray> bytes) mutable {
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
    struct Candidate
    {
        int priority = 1;
        qint64 size = 0;
        QUrl url;
    };
    static const QRegularExpression linkTag(QStringLiteral("<link[^>]+>"),
                                            QRegularExpression::CaseInsensitiveOption);
    if (!linkTag.isValid()) {
        return {};
    }

    std::vector<Candidate> candidates;
    auto matches = linkTag.globalMatch(html);
    while (matches.hasNext()) {
        const QString tag = matches.next().captured(0);
        const std::optional<QString> relValue = attribute(QStringLiteral("rel"), tag);
        if (!relValue) {
            continue;
        }
        const QString rel = relValue->toLower();
        if (!rel.contains(u"icon") || rel.contains(u"mask-icon")) {
            continue;
        }
        const std::optional<QString> href = attribute(QStringLiteral("href"), tag);
        if (!href) {
            continue;
        }
        const QUrl relative(*href);
        if (!relative.isValid()) {
            continue;
        }
        const QUrl url = baseURL.resolved(relative);
        if (!url.isValid() || url.isRelative()) {
            continue;
        }
        const std::optional<QString> type = attribute(QStringLiteral("type"), tag);
        const bool isSvg = (type && type->toLower().contains(u"svg")) || href->toLower().endsWith(u".svg");
        int priority = 1;
        if (rel.contains(u"apple-touch-icon")) {
            priority = 0;
        } else if (isSvg) {
            priority = 2;
        }
        candidates.push_back({priority, parseSize(attribute(QStringLiteral("sizes"), tag)), url});
    }

    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.priority != b.priority) {
            return a.priority < b.priority;
        }
        return a.size > b.size;
    });
    std::vector<QUrl> urls;
    urls.reserve(candidates.size());
    for (const Candidate& candidate : candidates) {
        urls.push_back(candidate.url);
    }
    return urls;
}

std::optional<QString> LinkStore::attribute(const QString& name, const QString& tag)
{
    const QRegularExpression& pattern = attributePattern(name);
    if (!pattern.isValid()) {
        return std::nullopt;
    }
    const QRegularExpressionMatch match = pattern.match(tag);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    return match.captured(1).trimmed();
}

qint64 LinkStore::parseSize(const std::optional<QString>& value)
{
    if (!value) {
        return 0;
    }
    const QStringList pieces = value->toLower().split(u'x', Qt::SkipEmptyParts);
    if (pieces.isEmpty()) {
        return 0;
    }
    const QString& first = pieces.first();
    // A decimal integer with an optional sign and nothing else.
    qsizetype start = 0;
    if (first.startsWith(u'+') || first.startsWith(u'-')) {
        start = 1;
    }
    if (start >= first.size()) {
        return 0;
    }
    for (qsizetype i = start; i < first.size(); ++i) {
        if (first[i] < u'0' || first[i] > u'9') {
            return 0;
        }
    }
    bool ok = false;
    const qint64 size = first.toLongLong(&ok);
    return ok ? size : 0;
}

void LinkStore::tryImageCandidates(const std::vector<QUrl>& urls, IconCompletion completion)
{
    tryNextCandidate(std::make_shared<std::deque<QUrl>>(urls.begin(), urls.end()), std::move(completion));
}

void LinkStore::tryNextCandidate(std::shared_ptr<std::deque<QUrl>> remaining, IconCompletion completion)
{
    if (remaining->empty()) {
        completion(std::nullopt);
        return;
    }
    const QUrl url = remaining->front();
    remaining->pop_front();
    CappedFetcher::shared().fetch(
        iconRequest(url), iconMaxSize,
        [remaining, completion = std::move(completion)](std::optional<QByteArray> data,
                                                        std::optional<FetchResponse> response) mutable {
            if (std::optional<QByteArray> valid = validImageData(data, response)) {
                completion(std::move(valid));
                return;
            }
            tryNextCandidate(std::move(remaining), std::move(completion));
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

void LinkStore::fetchGoogleFavicon(const QString& host, IconCompletion completion)
{
    const std::optional<QUrl> url = isFaviconServiceHost(host) ? faviconServiceURL(host) : std::nullopt;
    if (!url) {
        deliver(std::move(completion), std::nullopt);
        return;
    }
    // The service's request carries no header of ours.
    CappedFetcher::shared().fetch(QNetworkRequest(*url), faviconMaxSize,
                                  [completion = std::move(completion)](
                                      std::optional<QByteArray> data, std::optional<FetchResponse> response) {
                                      completion(validImageData(data, response));
                                  });
}

} // namespace marbletray
