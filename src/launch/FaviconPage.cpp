/*
 * Turns the bytes of a web page into an ordered list of icon addresses. The text from decode goes
 * to iconLinkURLs, which judges each link tag alone: attribute pulls out its values, parseSize
 * turns the sizes value into a number, and a final sort ranks what is left. A tag that fails a
 * check is skipped without ending the scan. The only state kept between calls is compiled
 * patterns.
 */
#include "launch/FaviconPage.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringList>

#include <algorithm>

namespace marbletray::FaviconPage {
namespace {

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
    // Escaping makes the name match literally. The returned reference holds this pattern only
    // until the same thread asks for another unlisted name, which overwrites it.
    other =
        QRegularExpression(QRegularExpression::escape(name) + QStringLiteral(R"(\s*=\s*["']([^"']+)["'])"),
                           QRegularExpression::CaseInsensitiveOption);
    return other;
}

} // namespace

QString decode(const QByteArray& bytes)
{
    // Stateless makes a sequence cut short at the end of the bytes count as an error instead of
    // being held for a next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError()) {
        // Latin-1 gives every byte a character, so this cannot fail; one bad sequence rereads the
        // whole page this way.
        return QString::fromLatin1(bytes);
    }
    return text;
}

std::vector<QUrl> iconLinkURLs(const QString& html, const QUrl& baseURL)
{
    struct Candidate
    {
        // Lower sorts first: 0 touch icon, 1 ordinary, 2 SVG.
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
        // The substring test also accepts "shortcut icon"; "mask-icon" contains "icon" too, so it
        // needs its own exclusion.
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
        // A base without a scheme leaves the result relative, and that cannot be fetched.
        if (!url.isValid() || url.isRelative()) {
            continue;
        }
        const std::optional<QString> type = attribute(QStringLiteral("type"), tag);
        const bool isSvg = (type && type->toLower().contains(u"svg")) || href->toLower().endsWith(u".svg");
        int priority = 1;
        // Tested before SVG, so a touch icon in SVG form still gets 0.
        if (rel.contains(u"apple-touch-icon")) {
            priority = 0;
        } else if (isSvg) {
            priority = 2;
        }
        candidates.push_back({priority, parseSize(attribute(QStringLiteral("sizes"), tag)), url});
    }

    // Stable, so equal candidates keep page order. Sizes 32, none and 64 at one priority come out
    // as 64, 32, none.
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

std::optional<QString> attribute(const QString& name, const QString& tag)
{
    const QRegularExpression& pattern = attributePattern(name);
    if (!pattern.isValid()) {
        return std::nullopt;
    }
    const QRegularExpressionMatch match = pattern.match(tag);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    // The pattern needs one character between the quotes, so an empty value counts as absent,
    // while blanks alone give an empty string.
    return match.captured(1).trimmed();
}

qint64 parseSize(const std::optional<QString>& value)
{
    if (!value) {
        return 0;
    }
    // "16x16 32x32" splits into "16", "16 32" and "32", so 16 is used.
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
    // toLongLong would ignore surrounding blanks; this check rejects them, along with words such
    // as "any".
    for (qsizetype i = start; i < first.size(); ++i) {
        if (first[i] < u'0' || first[i] > u'9') {
            return 0;
        }
    }
    bool ok = false;
    const qint64 size = first.toLongLong(&ok);
    // Digits too many for 64 bits clear ok and give 0.
    return ok ? size : 0;
}

} // namespace marbletray::FaviconPage
