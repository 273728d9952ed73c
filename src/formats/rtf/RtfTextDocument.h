#pragma once

#include <QByteArray>
#include <QString>

class QTextDocument;

namespace marbletray::RtfTextDocument {

/// Replaces the document's content with the RTF document `rtf` (outside input, capped) and
/// clears its undo history; returns false, leaving the document untouched, when the bytes do
/// not read as RTF. One RTF point is one logical pixel (\fs26 is the 13-px default, which
/// stays unset); runs without an explicit font or colour keep the document's defaults (no
/// font family, no foreground brush), so the editor's palette applies.
bool read(const QByteArray& rtf, QTextDocument* document);

/// The document as RTF; the same document always gives the same bytes.
QByteArray write(const QTextDocument* document);

/// The document's text: paragraphs joined by "\n", non-breaking spaces kept.
QString plainText(const QTextDocument* document);

} // namespace marbletray::RtfTextDocument
