#pragma once

#include <QLabel>
#include <QString>
#include <QTextDocument>

namespace marbletray::test {

/// Text that must never be read as markup: a heading, a local image and a link that a
/// click would hand to the desktop.
inline QString markup()
{
    return QStringLiteral("<a href=x-probe:clicked><img src=red.png><h1>Press Replace & keep</h1>");
}

/// What a label or tool tip with `text` shows the user: the text itself, or, when Qt takes
/// it for rich text (as `Qt::AutoText` does for anything that looks like markup), the text
/// of the document it renders.
inline QString shownText(const QString& text, Qt::TextFormat format)
{
    const bool rich = format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text));
    if (!rich)
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

inline QString shownText(const QLabel& label)
{
    return shownText(label.text(), label.textFormat());
}

/// Tool tips are shown by a label in the automatic format.
inline QString shownToolTip(const QString& toolTip)
{
    return shownText(toolTip, Qt::AutoText);
}

} // namespace marbletray::test
