/*
 * Turns a launch slot's record into a label, an address and JSON, and JSON back into a record.
 * Reading is strict: the key helpers throw a local ReadError at the first bad key, and fromJson
 * catches it and hands the caller none plus a message. toJson and fromJson mirror each other, so a
 * field left out on writing comes back absent. Text crosses between QString and the JSON library's
 * std::string as UTF-8 both ways.
 */
#include "launch/BriskLaunchApp.h"

#include "platform/Utf8Text.h"

#include <QTextBoundaryFinder>

namespace marbletray {
namespace {

/// The first user-perceived character of `text` (a whole grapheme cluster).
QString firstGrapheme(const QString& text)
{
    if (text.isEmpty())
        return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    const qsizetype end = finder.toNextBoundary();
    // toNextBoundary gives -1 when it finds no boundary; one UTF-16 unit is then taken, so a
    // non-empty text never gives an empty label.
    return text.left(end > 0 ? end : 1);
}

std::string utf8(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

QString fromUtf8(const std::string& text)
{
    return Utf8Text::decode(text);
}

/// The one 36-character UUID text, either case, no braces.
std::optional<QUuid> parseUuid(const std::string& text)
{
    // A UUID is 32 hex digits in groups of 8-4-4-4-12 with four hyphens, which makes 36 characters
    // and puts the hyphens at indexes 8, 13, 18 and 23. The shape is checked here because
    // QUuid::fromString also takes braces and reports bad text only as a null id.
    if (text.size() != 36)
        return std::nullopt;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-')
                return std::nullopt;
        } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
            return std::nullopt;
        }
    }
    return QUuid::fromString(QLatin1String(text.data(), static_cast<qsizetype>(text.size())));
}

/// Standard alphabet, padded, no line breaks.
std::optional<QByteArray> parseBase64(const std::string& text)
{
    // Padded Base64 comes in groups of four: "TQ==" is one byte, while "TQ" is refused here,
    // before the decoder sees it.
    if (text.size() % 4 != 0)
        return std::nullopt;
    auto result = QByteArray::fromBase64Encoding(QByteArray(text.data(), static_cast<qsizetype>(text.size())),
                                                 QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    return std::move(result.decoded);
}

struct ReadError
{
    QString message;
};

// The result points into `object`, so it must not be used after that is changed or destroyed. A
// key holding null gives nullptr just like a missing one.
const nlohmann::ordered_json* member(const nlohmann::ordered_json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

QString requiredString(const nlohmann::ordered_json& object, const char* key)
{
    const nlohmann::ordered_json* value = member(object, key);
    if (!value)
        throw ReadError{QStringLiteral("key \"%1\" is missing").arg(QLatin1String(key))};
    if (!value->is_string())
        throw ReadError{QStringLiteral("key \"%1\" is not a string").arg(QLatin1String(key))};
    return fromUtf8(value->get_ref<const std::string&>());
}

// Absence is no error here, but a value of the wrong type still is: a damaged field fails the
// whole record instead of vanishing silently.
std::optional<QString> optionalString(const nlohmann::ordered_json& object, const char* key)
{
    const nlohmann::ordered_json* value = member(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        throw ReadError{QStringLiteral("key \"%1\" is not a string").arg(QLatin1String(key))};
    return fromUtf8(value->get_ref<const std::string&>());
}

} // namespace

QString BriskLaunchApp::effectiveGlyph() const
{
    if (glyph) {
        const QString trimmed = glyph->trimmed();
        if (!trimmed.isEmpty())
            return firstGrapheme(trimmed);
    }
    // Upper-casing comes after the cut and can lengthen the label: "ß" becomes "SS".
    return firstGrapheme(name).toUpper();
}

std::optional<QUrl> BriskLaunchApp::launchURL() const
{
    if (urlString) {
        // Once urlString is set, a bad address gives none and never falls back to `path`.
        const QUrl url(*urlString);
        if (urlString->isEmpty() || !url.isValid())
            return std::nullopt;
        return url;
    }
    if (!path.isEmpty())
        return QUrl::fromLocalFile(path);
    return std::nullopt;
}

nlohmann::ordered_json BriskLaunchApp::toJson() const
{
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    // QUuid writes lower case, hence the upper-casing; without braces the text has the 36
    // characters parseUuid asks for.
    object["id"] = utf8(id.toString(QUuid::WithoutBraces).toUpper());
    object["name"] = utf8(name);
    object["path"] = utf8(path);
    if (bundleIdentifier)
        object["bundleIdentifier"] = utf8(*bundleIdentifier);
    if (urlString)
        object["urlString"] = utf8(*urlString);
    if (faviconData)
        object["faviconData"] = std::string(faviconData->toBase64().constData());
    if (glyph)
        object["glyph"] = utf8(*glyph);
    if (bgColorKey)
        object["bgColorKey"] = utf8(*bgColorKey);
    if (bypassFavicon)
        object["bypassFavicon"] = *bypassFavicon;
    return object;
}

std::optional<BriskLaunchApp> BriskLaunchApp::fromJson(const nlohmann::ordered_json& value, QString* error)
{
    try {
        if (!value.is_object())
            throw ReadError{QStringLiteral("not an object")};
        BriskLaunchApp app;
        const std::optional<QUuid> id = parseUuid(utf8(requiredString(value, "id")));
        if (!id)
            throw ReadError{QStringLiteral("key \"id\" is not a UUID")};
        // Replaces the random id the new record was born with, so a slot keeps its identity across
        // saves.
        app.id = *id;
        app.name = requiredString(value, "name");
        app.path = requiredString(value, "path");
        app.bundleIdentifier = optionalString(value, "bundleIdentifier");
        app.urlString = optionalString(value, "urlString");
        if (const std::optional<QString> favicon = optionalString(value, "faviconData")) {
            app.faviconData = parseBase64(utf8(*favicon));
            if (!app.faviconData)
                throw ReadError{QStringLiteral("key \"faviconData\" is not Base64")};
        }
        app.glyph = optionalString(value, "glyph");
        app.bgColorKey = optionalString(value, "bgColorKey");
        if (const nlohmann::ordered_json* bypass = member(value, "bypassFavicon")) {
            if (!bypass->is_boolean())
                throw ReadError{QStringLiteral("key \"bypassFavicon\" is not a Boolean")};
            app.bypassFavicon = bypass->get<bool>();
        }
        return app;
    } catch (const ReadError& e) {
        if (error)
            *error = e.message;
        return std::nullopt;
    }
}

} // namespace marbletray
