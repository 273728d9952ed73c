/*
 * Turns the body of an update feed into an `UpdateInfo`, or into no value plus a text in `error`.
 * Checks run in sequence and the first failure ends the decoding, so a caller never gets a partly
 * filled result. The version, build and address are required; the release date is optional.
 */
#include "services/UpdateInfo.h"

#include "platform/Utf8Text.h"
#include "platform/json/JsonReader.h"

#include <nlohmann/json.hpp>

namespace marbletray {
namespace {

// The feed is four flat strings; anything nested deeper is not a feed.
constexpr int maxFeedDepth = 8;

// Leaves `error` alone on success, so it means something only when no value comes back. An empty
// string in the feed passes here as present.
std::optional<QString> requiredString(const nlohmann::json& object, const char* key, QString& error)
{
    const auto it = object.find(key);
    if (it == object.end()) {
        error = QStringLiteral("missing key \"%1\"").arg(QLatin1String(key));
        return std::nullopt;
    }
    if (!it->is_string()) {
        error = QStringLiteral("\"%1\" is not a string").arg(QLatin1String(key));
        return std::nullopt;
    }
    return Utf8Text::decode(it->get_ref<const std::string&>());
}

} // namespace

std::optional<UpdateInfo> UpdateInfo::decode(const QByteArray& body, QString& error)
{
    nlohmann::json document;
    if (!JsonReader::read(body, document, error, maxFeedDepth)) {
        return std::nullopt;
    }
    if (!document.is_object()) {
        error = QStringLiteral("the feed is not a JSON object");
        return std::nullopt;
    }
    UpdateInfo info;
    const std::optional<QString> version = requiredString(document, "version", error);
    if (!version) {
        return std::nullopt;
    }
    const std::optional<QString> build = requiredString(document, "build", error);
    if (!build) {
        return std::nullopt;
    }
    const std::optional<QString> url = requiredString(document, "url", error);
    if (!url) {
        return std::nullopt;
    }
    // The size is that of the decoded QString, in UTF-16 units: a character outside the basic
    // plane counts as two. A text of exactly the maximum length is accepted.
    if (version->size() > maxVersionLength || build->size() > maxVersionLength) {
        error = QStringLiteral("version or build longer than %1 characters").arg(maxVersionLength);
        return std::nullopt;
    }
    info.version = *version;
    info.build = *build;
    // The address goes to the browser: only a plain https page is ever offered.
    info.url = QUrl(*url, QUrl::StrictMode);
    if (!info.url.isValid() || info.url.isRelative() ||
        info.url.scheme().compare(u"https", Qt::CaseInsensitive) != 0 || info.url.host().isEmpty() ||
        !info.url.userInfo().isEmpty()) {
        error = QStringLiteral("\"url\" is not an absolute https address");
        return std::nullopt;
    }
    // An absent or null date leaves the field at its default, but a date of another type, such as
    // a number, rejects the whole feed.
    if (const auto it = document.find("releaseDate"); it != document.end() && !it->is_null()) {
        if (!it->is_string()) {
            error = QStringLiteral("\"releaseDate\" is not a string");
            return std::nullopt;
        }
        info.releaseDate = Utf8Text::decode(it->get_ref<const std::string&>());
    }
    return info;
}

} // namespace marbletray
