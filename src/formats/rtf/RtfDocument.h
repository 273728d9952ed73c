#pragma once

#include "formats/rtf/RtfCharFormat.h"

#include <QList>
#include <QString>
#include <QStringView>

namespace marbletray {

enum class RtfAlignment : quint8
{
    Left,
    Center,
    Right,
    Justify,
};

/// A rich-text document as the RTF codec reads and writes it: the text of every paragraph
/// with its character formats and alignment.
struct RtfDocument
{
    struct Span
    {
        /// Where the format starts in `text`; it lasts until the next span.
        qsizetype start = 0;
        RtfCharFormat format;
    };

    struct Paragraph
    {
        qsizetype start = 0;
        qsizetype length = 0;
        RtfAlignment alignment = RtfAlignment::Left;
    };

    /// How the codec treats a character of the text.
    enum class CharClass : quint8
    {
        Text,
        /// Controls and the text engine's object and frame marks: never carried.
        Dropped,
        /// Kept inside the paragraph as a line break (U+2028 and stray breaks).
        LineBreak,
    };

    /// The paragraphs' texts, each but the last followed by "\n"; U+2028 is a line break.
    QString text;
    /// Sorted by start; the first starts at 0 when there is text.
    QList<Span> spans;
    /// At least one paragraph once read or built.
    QList<Paragraph> paragraphs;
    /// Set by the reader where the RTF held parts that carry content which it does not read
    /// (pictures, objects, footnotes, comments, headers, footers): the text is not all of it.
    bool leftOut = false;

    /// Paragraphs joined by "\n", line breaks as "\n", non-breaking spaces kept.
    QString plainText() const;

    static CharClass classify(char16_t c)
    {
        if (c >= 0x20 && c < 0x7F)
            return CharClass::Text;
        if (c == u'\t')
            return CharClass::Text;
        if (c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029)
            return CharClass::LineBreak;
        if (c < 0x20 || c == 0x7F || c == 0xFFFC || c == 0xFDD0 || c == 0xFDD1)
            return CharClass::Dropped;
        return CharClass::Text;
    }

    /// A font name as the codec keeps it: controls and ";" removed, trimmed; names that
    /// start with "." (private UI fonts) are the default font, given as empty.
    static QString cleanFontName(QStringView name);
    /// A link target as the codec keeps it: controls and breaks removed, trimmed.
    static QString cleanAnchor(QStringView anchor);
};

} // namespace marbletray

Q_DECLARE_TYPEINFO(marbletray::RtfDocument::Span, Q_RELOCATABLE_TYPE);
