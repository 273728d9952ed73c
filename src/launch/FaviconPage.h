#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

/// What the favicon search reads from a fetched web page: pure functions of the page text,
/// kept apart from the fetching so that they can be tested and fuzzed alone.
namespace marbletray::FaviconPage {

/// The page's bytes as text: UTF-8, or Latin-1 when they are not UTF-8.
QString decode(const QByteArray& bytes);
/// The icon addresses named by the page's `<link rel="…icon…">` tags, resolved against
/// `baseURL`, best first: Apple touch icons, then other icons (larger first), then SVG.
std::vector<QUrl> iconLinkURLs(const QString& html, const QUrl& baseURL);
/// The trimmed value of the attribute `name` of one tag, quoted with ' or ".
std::optional<QString> attribute(const QString& name, const QString& tag);
/// The first number of a `sizes` value ("32x32" gives 32); 0 when there is none.
qint64 parseSize(const std::optional<QString>& value);

} // namespace marbletray::FaviconPage
