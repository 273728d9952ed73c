#include "platform/PlainText.h"

namespace marbletray {

QString PlainText::toolTip(const QString& text)
{
    if (text.isEmpty())
        return {};
    // Escaped inside a paragraph of our own: always rich text, never the caller's markup;
    // spaces and line breaks stay as they are.
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + text.toHtmlEscaped() +
           QStringLiteral("</p>");
}

} // namespace marbletray
