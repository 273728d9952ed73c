/*
 * Looks up places over HTTP, by name or by coordinate, and hands the parsed result to the caller's
 * completion. Name searches are sent at once, while reverse lookups wait in a queue that one
 * single-shot timer drains with a minimum spacing. Both kinds end in fetch(), which sets the
 * headers and limits, picks the parser and reports either places or an error text. An empty list
 * without an error means that the service answered but found nothing.
 */
#include "widgets/WebGeocoder.h"

#include "launch/CappedFetcher.h"
#include "model/LinkCoding.h"
#include "platform/Clock.h"
#include "platform/Timings.h"
#include "platform/json/JsonFields.h"

#include <QLocale>
#include <QNetworkRequest>

#include <nlohmann/json.hpp>

#include <cmath>

namespace marbletray {
namespace {

// An empty variable counts as unset. Trailing slashes go because the URL builders append paths
// that begin with one. The variable is read again for each request, so a changed value applies
// from the next one.
QString baseFrom(const char* variable, const char* fallback)
{
    QString base = qEnvironmentVariable(variable);
    if (base.isEmpty())
        base = QString::fromLatin1(fallback);
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

// The finite check is needed for NaN; the limits themselves, 90 and 180, are accepted.
bool isCoordinate(double latitude, double longitude)
{
    return std::isfinite(latitude) && std::isfinite(longitude) && std::fabs(latitude) <= 90 &&
           std::fabs(longitude) <= 180;
}

std::optional<QString> nonEmptyString(const nlohmann::ordered_json& object, const char* key)
{
    std::optional<QString> text = JsonFields::stringAt(object, key);
    // Trimming only decides whether the text is blank; the text returned keeps its outer spaces.
    if (text && text->trimmed().isEmpty())
        return std::nullopt;
    return text;
}

std::optional<double> numberText(const nlohmann::ordered_json& object, const char* key)
{
    // Nominatim writes coordinates as texts.
    const std::optional<QString> text = JsonFields::stringAt(object, key);
    // A member without a text may still be a JSON number. A text that does not parse as a number
    // gives none, not 0.
    if (!text)
        return JsonFields::doubleAt(object, key);
    bool ok = false;
    const double value = text->toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

} // namespace

WebGeocoder::WebGeocoder(CappedFetcher& fetcher, QObject* parent)
    : QObject(parent)
    , m_fetcher(fetcher)
{
    m_reverseSpacing.setSingleShot(true);
    connect(&m_reverseSpacing, &QTimer::timeout, this, &WebGeocoder::startNextReverse);
}

WebGeocoder::~WebGeocoder() = default;

QByteArray WebGeocoder::userAgent()
{
    return QByteArrayLiteral("marbleTray/" MARBLETRAY_VERSION " (Linux tray application)");
}

QUrl WebGeocoder::searchUrl(const QString& base, const QString& name)
{
    // Percent-encoding turns "&" and "=" inside the name into %26 and %3D, so a name cannot add
    // query parameters of its own. The encoded form is pure ASCII, which makes the Latin-1
    // conversion lossless.
    return QUrl(base + QStringLiteral("/v1/search?name=") +
                QString::fromLatin1(QUrl::toPercentEncoding(name)) + QStringLiteral("&count=1&format=json"));
}

// The fixed format with six decimals keeps tiny values out of exponent notation: 0.00001 is
// written as 0.000010.
QUrl WebGeocoder::reverseUrl(const QString& base, const Coordinate& location)
{
    // QString::number writes a full stop whatever the locale.
    return QUrl(base + QStringLiteral("/reverse?format=jsonv2&zoom=10&lat=") +
                QString::number(location.latitude, 'f', 6) + QStringLiteral("&lon=") +
                QString::number(location.longitude, 'f', 6));
}

std::optional<std::vector<Placemark>> WebGeocoder::parseSearchReply(const QByteArray& body)
{
    const std::optional<nlohmann::ordered_json> document = LinkCoding::parseJson(body);
    if (!document || !document->is_object())
        return std::nullopt;
    if (JsonFields::boolAt(*document, "error").value_or(false))
        return std::nullopt;
    std::vector<Placemark> places;
    const nlohmann::ordered_json* results = JsonFields::memberAt(*document, "results");
    if (results == nullptr)
        return places; // the service leaves "results" out when nothing matched
    if (!results->is_array())
        return std::nullopt;
    if (results->empty())
        return places;
    const nlohmann::ordered_json& first = results->front();
    if (!first.is_object())
        return std::nullopt;
    Placemark place;
    const auto latitude = JsonFields::doubleAt(first, "latitude");
    const auto longitude = JsonFields::doubleAt(first, "longitude");
    // The location is set only from a complete, valid pair. A result without one is still
    // returned, with its names and no location.
    if (latitude && longitude && isCoordinate(*latitude, *longitude))
        place.location = Coordinate{*latitude, *longitude};
    place.locality = nonEmptyString(first, "name");
    place.administrativeArea = nonEmptyString(first, "admin1");
    places.push_back(place);
    return places;
}

std::optional<std::vector<Placemark>> WebGeocoder::parseReverseReply(const QByteArray& body)
{
    const std::optional<nlohmann::ordered_json> document = LinkCoding::parseJson(body);
    if (!document || !document->is_object())
        return std::nullopt;
    std::vector<Placemark> places;
    // The mere presence of "error" counts as an answer without places, whatever its value. In a
    // search reply a true "error" is a failure instead.
    if (document->contains("error"))
        return places; // "Unable to geocode": nothing there
    const nlohmann::ordered_json* address = JsonFields::memberAt(*document, "address");
    // A missing address is accepted and leaves both names empty; one of another type makes the
    // whole reply unreadable.
    if (address != nullptr && !address->is_object())
        return std::nullopt;
    Placemark place;
    const auto latitude = numberText(*document, "lat");
    const auto longitude = numberText(*document, "lon");
    if (latitude && longitude && isCoordinate(*latitude, *longitude))
        place.location = Coordinate{*latitude, *longitude};
    if (address != nullptr) {
        // The first key with a non-blank text wins, so a reply with both "town" and "hamlet" gives
        // the town. If none matches, the last assignment leaves the locality empty.
        for (const char* key : {"city", "town", "village", "municipality", "hamlet"}) {
            if ((place.locality = nonEmptyString(*address, key)))
                break;
        }
        for (const char* key : {"state", "region", "county"}) {
            if ((place.administrativeArea = nonEmptyString(*address, key)))
                break;
        }
    }
    places.push_back(place);
    return places;
}

void WebGeocoder::geocodeAddressString(const QString& address, Completion completion)
{
    fetch(searchUrl(baseFrom("MARBLETRAY_GEOCODING_BASE", "https://geocoding-api.open-meteo.com"), address),
          false, std::move(completion));
}

void WebGeocoder::reverseGeocodeLocation(const Coordinate& location, Completion completion)
{
    m_reverseQueue.push_back(Reverse{location, std::move(completion)});
    // A running timer will reach the new entry in its turn; starting here as well is only needed
    // when nothing is scheduled.
    if (!m_reverseSpacing.isActive())
        startNextReverse();
}

void WebGeocoder::startNextReverse()
{
    if (m_reverseQueue.empty())
        return;
    const qint64 spacing = Timings::current().reverseGeocodeSpacingMs;
    const qint64 nowMs = Clock::current().monotonicMs();
    // With a spacing of 1000, a last send at 5000 and now at 5400, the wait is 600 ms. The flag is
    // needed because the initial 0 in m_lastReverseMs is not a real send time and could delay the
    // first lookup.
    const qint64 wait = m_reverseEverSent ? m_lastReverseMs + spacing - nowMs : 0;
    if (wait > 0) {
        m_reverseSpacing.start(static_cast<int>(wait));
        return;
    }
    // The entry leaves the queue and the send time is recorded before fetch() runs, so a
    // completion that asks for another lookup straight away finds both up to date.
    Reverse next = std::move(m_reverseQueue.front());
    m_reverseQueue.pop_front();
    m_lastReverseMs = nowMs;
    m_reverseEverSent = true;
    fetch(reverseUrl(baseFrom("MARBLETRAY_REVERSE_GEOCODING_BASE", "https://nominatim.openstreetmap.org"),
                     next.location),
          true, std::move(next.completion));
    // With an empty queue the timer stays off; the next request then works out its own wait from
    // m_lastReverseMs.
    if (!m_reverseQueue.empty())
        m_reverseSpacing.start(static_cast<int>(spacing));
}

void WebGeocoder::fetch(const QUrl& url, bool reverse, Completion completion)
{
    QNetworkRequest request(url);
    request.setRawHeader("User-Agent", userAgent());
    // Asks for place names in the language of the user's locale.
    request.setRawHeader("Accept-Language", QLocale().bcp47Name().toUtf8());
    const Timings& timings = Timings::current();
    // The callback captures no `this` and calls only static parsers, so it uses no member of the
    // geocoder even if the reply comes after its destruction.
    m_fetcher.fetch(
        request,
        FetchLimits{maxReplyBytes, timings.weatherRequestTimeoutMs, timings.weatherResourceTimeoutMs},
        [reverse, completion = std::move(completion)](
            std::optional<QByteArray> data, std::optional<FetchResponse> response, const QString& error) {
            if (!data) {
                completion({}, error.isEmpty() ? QStringLiteral("no reply") : error);
                return;
            }
            // The status is checked only when there is a response; data without one goes on to the
            // parser.
            if (response && (response->statusCode < 200 || response->statusCode > 299)) {
                completion({}, QStringLiteral("HTTP %1").arg(response->statusCode));
                return;
            }
            std::optional<std::vector<Placemark>> places =
                reverse ? parseReverseReply(*data) : parseSearchReply(*data);
            if (!places) {
                completion({}, QStringLiteral("unreadable reply"));
                return;
            }
            completion(std::move(*places), std::nullopt);
        });
}

} // namespace marbletray
