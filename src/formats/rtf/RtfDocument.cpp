/*
 * Flattens line breaks for plain text and strips font names and link targets down to what the
 * codec keeps.
 */
#include "formats/rtf/RtfDocument.h"

namespace marbletray {

QString RtfDocument::plainText() const
{
    QString plain = text;
    plain.replace(QChar(0x2028), QLatin1Char('\n'));
    return plain;
}

QString RtfDocument::cleanFontName(QStringView name)
{
    QString clean;
    clean.reserve(name.size());
    for (QChar c : name) {
        // classify() counts a tab as text, so the tab is ruled out by name.
        if (classify(c.unicode()) == CharClass::Text && c != u'\t' && c != u';')
            clean.append(c);
    }
    clean = clean.trimmed();
    // Tested after trimming, so leading spaces do not hide the dot.
    if (clean.startsWith(QLatin1Char('.')))
        return {};
    return clean;
}

QString RtfDocument::cleanAnchor(QStringView anchor)
{
    QString clean;
    clean.reserve(anchor.size());
    for (QChar c : anchor) {
        if (classify(c.unicode()) == CharClass::Text && c != u'\t')
            clean.append(c);
    }
    return clean.trimmed();
}

} // namespace marbletray
