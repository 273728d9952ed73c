/*
 * Rewrites outside text character by character so that it stays on one line and cannot steer the
 * layout. The tool tip and the isolated name both build on that one-line form, and the isolates
 * put around a name can be stripped again for copying.
 */
#include "platform/look/PlainText.h"

namespace marbletray {
namespace {

bool isDirectionControl(char16_t c)
{
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

} // namespace

QString PlainText::toolTip(const QString& text)
{
    if (text.isEmpty())
        return {};
    // Escaped inside a paragraph of our own: always rich text, never the caller's markup.
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + oneLine(text).toHtmlEscaped() +
           QStringLiteral("</p>");
}

QString PlainText::oneLine(const QString& text)
{
    QString line;
    line.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c == u'\t') {
            line += QLatin1Char(' ');
        } else if (c < 0x20) {
            // A line feed, 0x0A, becomes U+240A.
            line += QChar(char16_t(0x2400 + c)); // the control pictures: ␀ … ␟
        } else if (c == 0x7F) {
            line += QChar(char16_t(0x2421)); // ␡
        } else if (c == 0x2028 || c == 0x2029 || c == 0x0085) {
            // U+0085 also lies in the 0x80 to 0x9F range below, so it has to be tested first.
            line += QChar(char16_t(0x2424)); // ␤: a line or paragraph separator
        } else if ((c >= 0x80 && c <= 0x9F) || isDirectionControl(c)) {
            line += QChar(QChar::ReplacementCharacter);
        } else {
            line += ch;
        }
    }
    return line;
}

QString PlainText::name(const QString& text)
{
    // `oneLine` has already replaced any isolate inside the text, so the name cannot close this
    // one early.
    return QChar(char16_t(0x2068)) + oneLine(text) + QChar(char16_t(0x2069));
}

QString PlainText::unmarked(const QString& shown)
{
    QString text = shown;
    text.remove(QChar(char16_t(0x2068)));
    text.remove(QChar(char16_t(0x2069)));
    return text;
}

} // namespace marbletray
