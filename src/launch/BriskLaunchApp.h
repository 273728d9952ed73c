#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <optional>

namespace marbletray {

/// The content of one brisk-launch slot: a desktop application (name, path of its desktop
/// entry, desktop-file id) or a web link (address, favicon bytes, a glyph on a coloured chip).
/// A record with `urlString` is a web link, whatever else it holds.
///
/// The JSON form below is the one form of a slot, in the settings and in the export document.
struct BriskLaunchApp
{
    QUuid id = QUuid::createUuid();
    QString name;
    /// The application's desktop entry file; empty for a web link.
    QString path;
    /// The desktop-file id ("org.example.App.desktop") the application is launched by.
    std::optional<QString> bundleIdentifier;
    std::optional<QString> urlString;
    std::optional<QByteArray> faviconData;
    std::optional<QString> glyph;
    /// A colour key of the link palette, kept as given.
    std::optional<QString> bgColorKey;
    std::optional<bool> bypassFavicon;

    bool operator==(const BriskLaunchApp&) const = default;

    bool isWeb() const { return urlString.has_value(); }
    bool bypassesFavicon() const { return bypassFavicon.value_or(false); }
    /// The chip's label: the first grapheme of the trimmed glyph, else the upper-cased first
    /// grapheme of the name.
    QString effectiveGlyph() const;
    /// The address of a web link (none when it does not parse), the file of an application's
    /// entry, or none.
    std::optional<QUrl> launchURL() const;

    /// The stored form, keys in field order; absent fields are left out.
    nlohmann::ordered_json toJson() const;
    /// Reads the stored form; none (and `error` says why) when "id", "name" or "path" are
    /// missing or of the wrong type, an optional field has the wrong type or "faviconData"
    /// is not Base64. Unknown keys are ignored; null counts as absent.
    static std::optional<BriskLaunchApp> fromJson(const nlohmann::ordered_json& value,
                                                  QString* error = nullptr);
};

} // namespace marbletray
