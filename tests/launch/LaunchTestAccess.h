#pragma once

#include "launch/CappedFetcher.h"
#include "model/LinkStore.h"

#include <QStringList>
#include <QUrl>

#include <optional>

namespace marbletray {

/// Reaches the private steps of the favicon search and the store's favicon queue.
class LinkStoreTestAccess
{
public:
    static size_t faviconsInFlight(const LinkStore& store)
    {
        return static_cast<size_t>(store.m_faviconInFlight.size());
    }
    /// Searches waiting for a place.
    static size_t faviconsQueued(const LinkStore& store) { return store.m_faviconQueue.size(); }
    /// Whether favicon work is left: icon files being read, a search of every favicon waiting
    /// for them, searches queued or running.
    static bool faviconWorkPending(const LinkStore& store)
    {
        return store.m_faviconReadsRunning > 0 || store.m_fetchAllAfterRead ||
               !store.m_faviconInFlight.isEmpty();
    }
    static QStringList levels(const QString& page)
    {
        QStringList out;
        for (const QUrl& url : LinkStore::iconSearchLevels(QUrl(page))) {
            out << url.toString(QUrl::FullyEncoded);
        }
        return out;
    }
    static QStringList iconLinks(const QString& html, const QString& base)
    {
        QStringList out;
        for (const QUrl& url : LinkStore::iconLinkURLs(html, QUrl(base))) {
            out << url.toString(QUrl::FullyEncoded);
        }
        return out;
    }
    static std::optional<QString> attribute(const QString& name, const QString& tag)
    {
        return LinkStore::attribute(name, tag);
    }
    static qint64 parseSize(const std::optional<QString>& value) { return LinkStore::parseSize(value); }
    static std::optional<QByteArray> valid(const std::optional<QByteArray>& data, std::optional<int> status)
    {
        std::optional<FetchResponse> response;
        if (status) {
            response = FetchResponse{QUrl(QStringLiteral("http://example.com/i")), *status, {}};
        }
        return LinkStore::validImageData(data, response);
    }
    static bool serviceHost(const QString& host) { return LinkStore::isFaviconServiceHost(host); }
    static std::optional<QUrl> serviceURL(const QString& host) { return LinkStore::faviconServiceURL(host); }
    static constexpr qint64 iconMaxSize = LinkStore::iconMaxSize;
};

} // namespace marbletray
