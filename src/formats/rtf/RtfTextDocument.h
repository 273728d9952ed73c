#pragma once

#include <QByteArray>
#include <QString>

class QTextDocument;

namespace marbletray {
struct RtfDocument;
}

namespace marbletray::RtfTextDocument {

/// What a read took in.
struct Read
{
    /// The bytes read as RTF and are now the document's content.
    bool ok = false;
    /// The reader left out parts of them that carry content (`RtfDocument::leftOut`).
    bool leftOut = false;

    explicit operator bool() const { return ok; }
};

/// Replaces the document's content with the RTF document `rtf` (outside input, capped) and
/// clears its undo history; not ok, leaving the document untouched, when the bytes do not
/// read as RTF. One RTF point is one logical pixel (\fs26 is the 13-px default, which stays
/// unset); runs without an explicit font or colour keep the document's defaults (no font
/// family, no foreground brush), so the editor's palette applies.
Read read(const QByteArray& rtf, QTextDocument* document);

/// The same for a document the RTF reader read already.
Read read(const RtfDocument& parsed, QTextDocument* document);

/// The document as RTF; the same document always gives the same bytes.
QByteArray write(const QTextDocument* document);

/// The document's text: paragraphs joined by "\n", non-breaking spaces kept.
QString plainText(const QTextDocument* document);

} // namespace marbletray::RtfTextDocument
