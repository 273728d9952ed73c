#pragma once

#include "formats/rtf/RtfDocument.h"

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace marbletray {

/// Reads RTF documents, which always come from outside (the clipboard, other machines), in
/// one linear pass with an explicit group stack. Bytes past a limit do not read as RTF: more
/// than `maxBytes`, groups nested deeper than `maxDepth`, a font or colour table longer than
/// `maxTableEntries`; nor does a document cut short inside `\bin` data. Parameters are
/// clamped; unknown font and colour numbers give the defaults. Font and colour tables, fields
/// (HYPERLINK results become links), `\uN` with `\ucN`, `\'hh` in the `\ansicpg` or `\mac`
/// code page are read; pictures, objects,
/// `{\*…}` destinations and `\bin` data are skipped. A document read without parts that
/// carry content (pictures, objects, footnotes, comments, headers, footers) says so
/// (`RtfDocument::leftOut`): it is less than the whole.
class RtfReader final
{
public:
    struct Limits
    {
        qsizetype maxBytes = 16 * 1024 * 1024;
        int maxDepth = 256;
        int maxTableEntries = 4096;
    };

    /// The document, or none when the bytes are not RTF (no "{\rtf" start) or pass a limit.
    static std::optional<RtfDocument> read(QByteArrayView rtf);
    static std::optional<RtfDocument> read(QByteArrayView rtf, const Limits& limits);

    /// Only the text (as RtfDocument::plainText()), cut after `maxChars` characters; none as
    /// for read().
    static std::optional<QString> plainText(QByteArrayView rtf, qsizetype maxChars);
    static std::optional<QString> plainText(QByteArrayView rtf, qsizetype maxChars, const Limits& limits);
};

} // namespace marbletray
