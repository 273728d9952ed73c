#pragma once

#include "platform/system/Geocoder.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <QUrl>

#include <deque>

namespace marbletray {

class CappedFetcher;

/// The geocoder on public web services: Open-Meteo's geocoding API for city names
/// ("/v1/search?name=…&count=1&format=json") and OpenStreetMap's Nominatim for place names
/// ("/reverse?format=jsonv2&zoom=10&lat=…&lon=…"), with our own User-Agent and at most one
/// reverse lookup a second. The bases come from MARBLETRAY_GEOCODING_BASE and
/// MARBLETRAY_REVERSE_GEOCODING_BASE when set.
class WebGeocoder final : public QObject, public Geocoder
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WebGeocoder)

public:
    /// Fetches through `fetcher` (not owned; it must outlive the geocoder).
    explicit WebGeocoder(CappedFetcher& fetcher, QObject* parent = nullptr);
    ~WebGeocoder() override;

    void geocodeAddressString(const QString& address, Completion completion) override;
    void reverseGeocodeLocation(const Coordinate& location, Completion completion) override;

    /// The search request for a name (percent-encoded) below `base`.
    static QUrl searchUrl(const QString& base, const QString& name);
    /// The reverse request for a coordinate below `base`.
    static QUrl reverseUrl(const QString& base, const Coordinate& location);
    /// Reads a search reply: its first result, or no place when it has none; none when the
    /// body is not a reply of that form.
    static std::optional<std::vector<Placemark>> parseSearchReply(const QByteArray& body);
    /// Reads a reverse reply: one place, or no place when the service found none; none when
    /// the body is not a reply of that form.
    static std::optional<std::vector<Placemark>> parseReverseReply(const QByteArray& body);

    /// The User-Agent of every request.
    static QByteArray userAgent();
    /// The largest reply read.
    static constexpr qint64 maxReplyBytes = 256 * 1024;

private:
    struct Reverse
    {
        Coordinate location;
        Completion completion;
    };

    void fetch(const QUrl& url, bool reverse, Completion completion);
    void startNextReverse();

    CappedFetcher& m_fetcher;
    std::deque<Reverse> m_reverseQueue;
    QTimer m_reverseSpacing;
    qint64 m_lastReverseMs = 0;
    bool m_reverseEverSent = false;
};

} // namespace marbletray
