#include "launch/WebSlotAddress.h"

#include <QRegularExpression>
#include <QUrl>

namespace marbletray {
namespace {

bool isWebScheme(const QString& scheme)
{
    const QString lower = scheme.toLower();
    return lower == QLatin1String("http") || lower == QLatin1String("https");
}

bool hasSpaceOrControl(const QString& text)
{
    // Other_Format catches invisible characters such as zero-width spaces and direction marks,
    // which isSpace() lets through.
    for (const QChar c : text) {
        if (c.isSpace() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return true;
    }
    return false;
}

} // namespace

bool WebSlotAddress::isWebAddress(const QString& text)
{
    if (text.isEmpty() || hasSpaceOrControl(text))
        return false;
    // QUrl parses tolerantly and would percent-encode a space instead of refusing it, so the
    // character test has to come first.
    const QUrl url(text);
    return url.isValid() && isWebScheme(url.scheme()) && !url.host().isEmpty();
}

WebSlotAddress WebSlotAddress::check(const QString& typed)
{
    WebSlotAddress result;
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return result;

    // "name:rest" starts with a scheme unless it reads as a host with a port
    // ("example.org:8080/x", "localhost:3000"): a host there has a dot or is localhost.
    static const QRegularExpression schemePrefix(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):(.*)$"),
                                                 QRegularExpression::DotMatchesEverythingOption);
    // Five digits let 99999 through here, but QUrl refuses a port above 65535, so
    // example.org:99999 ends as Invalid.
    static const QRegularExpression port(QStringLiteral("^[0-9]{1,5}([/?#].*)?$"),
                                         QRegularExpression::DotMatchesEverythingOption);
    QString address = text;
    const QRegularExpressionMatch match = schemePrefix.match(text);
    bool hasScheme = false;
    if (match.hasMatch()) {
        const QString name = match.captured(1);
        const bool hostLike = name.contains(QLatin1Char('.')) ||
                              name.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0;
        hasScheme = !(hostLike && port.match(match.captured(2)).hasMatch());
        if (hasScheme && !isWebScheme(name)) {
            result.verdict = Verdict::NotWeb;
            return result;
        }
    }
    if (!hasScheme)
        address = QLatin1String("https://") + text;
    if (!isWebAddress(address)) {
        result.verdict = Verdict::Invalid;
        return result;
    }
    result.verdict = Verdict::Accepted;
    result.address = address;
    return result;
}

} // namespace marbletray
