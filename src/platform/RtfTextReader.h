#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace marbletray {

/// Reads the plain characters of an RTF document (outside input) in one linear pass:
/// groups nested deeper than `maxDepth` share the deepest state instead of growing a stack,
/// the output stops at `maxOutputChars`, `\binN` never skips past the end, `\uN` (with
/// `\ucN` fallbacks) and `\'hh` (in the document's `\ansicpgN` code page) are decoded, and
/// destinations that hold no body text (font and colour tables, pictures, `{\*…}`) are skipped.
/// The note editor's RTF codec builds on it.
class RtfTextReader final
{
public:
    struct Limits
    {
        int maxDepth = 128;
        qsizetype maxOutputChars = 1 << 20;
    };

    /// The text of `rtf`, or none when the bytes are not an RTF document (no "{\rtf" start).
    static std::optional<QString> plainText(QByteArrayView rtf);
    static std::optional<QString> plainText(QByteArrayView rtf, const Limits& limits);
};

} // namespace marbletray
