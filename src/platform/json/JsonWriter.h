#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>

#include <cstddef>
#include <string_view>
#include <vector>

namespace marbletray {

/// The text layer under our JSON writers: appends JSON tokens to one buffer, byte for byte
/// as nlohmann's `dump` writes the same values, without building a JSON tree first (the
/// settings document and the saved link tree hold megabytes of text and are written on
/// every edit).
class JsonWriter final
{
public:
    /// With `escapeSlashes`, every '/' inside a string is written "\/".
    explicit JsonWriter(bool escapeSlashes = false);

    /// The text written so far; the writer is empty afterwards.
    QByteArray take();
    /// Room for `bytes` of text in all, made at once: a writer that knows about how long its
    /// text will be grows its buffer no more (each growth of a buffer of megabytes moves it).
    void reserve(qsizetype bytes);

    /// Text that needs no escaping (punctuation, keys known to be plain).
    void raw(std::string_view text);
    void raw(char c);
    /// A line break, then two spaces per level.
    void newline(int depth);

    /// A string from UTF-8 bytes, escaped as nlohmann escapes it (quote, backslash and
    /// control characters; '/' too when asked).
    void string(std::string_view utf8);
    /// A string from UTF-16 text, escaped the same way; a lone surrogate is written '?', as
    /// QString::toUtf8 writes it.
    void string(QStringView text);
    /// A string holding the Base64 form of `data` (standard alphabet, padded, as
    /// QByteArray::toBase64 writes it), encoded in place.
    void base64String(QByteArrayView data);
    /// nlohmann's number form: the shortest text that reads back the same double, with ".0"
    /// for integral values.
    void number(double value);
    void number(qint64 value);
    void boolean(bool value);

    /// The indented form of compact JSON text (as `dump` writes it without indentation):
    /// byte for byte what `dump(2)` writes for the same value nested `depth` levels deep.
    /// One pass over the text, which is not checked: it must be compact JSON.
    static QByteArray indented(QByteArrayView compact, int depth);
    /// The same, appended to `out` (no copy of its own for large documents).
    static void appendIndented(QByteArray& out, QByteArrayView compact, int depth);
    /// `appendIndented` of the array that compact `pieces` make together (each piece an
    /// array of some of its elements, in order, any of them empty: see
    /// `LinkCoding::joinLinkPieces`), the pieces indented on several threads.
    static void appendIndentedPieces(QByteArray& out, const std::vector<QByteArray>& pieces, int depth);
    /// The compact `pieces` that hold an element, in order; "[]" alone when none does.
    static std::vector<QByteArrayView> filledPieces(const std::vector<QByteArray>& pieces);

    /// Room for `extra` bytes at the end, for writers of fixed-size forms; `finish` gives
    /// back what was not used.
    char* tail(std::size_t extra);
    void finish(const char* end);

private:
    QByteArray m_out;
    const bool m_escapeSlashes;
};

} // namespace marbletray
