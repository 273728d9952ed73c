/*
 * Turns an RtfDocument into RTF bytes in two passes over the same pieces, each with one format and
 * inside one paragraph. The first pass gathers fonts and colours, since their tables stand before
 * the body. The second writes the paragraphs and puts each run of equal format in a group of its
 * own, naming fonts and colours by table number. Both passes clean formats through normalized(),
 * so what the first stores the second can look up.
 */
#include "formats/rtf/RtfWriter.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>

namespace marbletray {
namespace {

/// The format as it is written: names and links cleaned, size clamped, colours opaque.
RtfCharFormat normalized(const RtfCharFormat& format)
{
    RtfCharFormat out = format;
    out.fontSize = std::clamp(format.fontSize, RtfCharFormat::minFontSize, RtfCharFormat::maxFontSize);
    if (!out.fontFamily.isEmpty())
        out.fontFamily = RtfDocument::cleanFontName(format.fontFamily);
    if (!out.anchor.isEmpty())
        out.anchor = RtfDocument::cleanAnchor(format.anchor);
    // The colour table has no alpha. Forcing it opaque makes 0x00FF0000 and 0xFFFF0000 the same
    // key, so they share one entry.
    if (out.foreground)
        out.foreground = *out.foreground | 0xFF000000u;
    if (out.background)
        out.background = *out.background | 0xFF000000u;
    return out;
}

// False when nothing of the text would be written. Both passes ask this, so such a piece adds no
// table entry and opens no empty group.
bool hasText(QStringView text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        return RtfDocument::classify(c.unicode()) != RtfDocument::CharClass::Dropped;
    });
}

void appendNumber(QByteArray& out, qint64 value)
{
    // The longest qint64 takes 20 characters, sign included. to_chars ignores the locale and adds
    // no terminator, so the length comes from the returned pointer.
    std::array<char, 24> digits{};
    const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    out.append(QByteArrayView(digits.data(), result.ptr - digits.data()));
}

/// \uN and its delimiter at `dst`; returns the end.
char* putUnicode(char* dst, char16_t unit)
{
    *dst++ = '\\';
    *dst++ = 'u';
    // A unit is at most 65535, so five digits are enough.
    dst = std::to_chars(dst, dst + 5, int(unit)).ptr;
    *dst++ = ' ';
    return dst;
}

// Copies without a bounds check: the caller must have room. The words used here, at most 6 bytes,
// fit the 8 that appendText sets aside per unit.
char* putWord(char* dst, std::string_view word)
{
    return std::copy(word.begin(), word.end(), dst);
}

/// `text` escaped: braces and backslashes, tabs and line breaks as control words,
/// everything outside ASCII as \uN (surrogate pairs as two, a lone half as U+FFFD).
void appendText(QByteArray& out, QStringView text)
{
    // Written in place: each unit takes at most 8 bytes ("\u65533 "); the rest is cut off.
    constexpr qsizetype maxBytesPerUnit = 8;
    const qsizetype n = text.size();
    const qsizetype start = out.size();
    out.resize(start + n * maxBytesPerUnit);
    // Taken after the resize, which may move the buffer; `out` must not change size again until
    // the loop is done.
    char* const begin = out.data() + start;
    char* dst = begin;
    const char16_t* src = text.utf16();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = src[i];
        if (c >= 0x20 && c < 0x7F) {
            if (c == u'\\' || c == u'{' || c == u'}')
                *dst++ = '\\';
            *dst++ = char(c);
            continue;
        }
        if (c == u'\t') {
            // The space ends the control word and is swallowed by the reader, so it adds no space
            // to the text.
            dst = putWord(dst, "\\tab ");
            continue;
        }
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(src[i + 1])) {
            dst = putUnicode(dst, c);
            dst = putUnicode(dst, src[++i]);
            continue;
        }
        if (QChar::isSurrogate(c)) {
            dst = putUnicode(dst, 0xFFFD);
            continue;
        }
        switch (RtfDocument::classify(c)) {
        case RtfDocument::CharClass::Dropped:
            break;
        case RtfDocument::CharClass::LineBreak:
            dst = putWord(dst, "\\line ");
            break;
        case RtfDocument::CharClass::Text:
            dst = putUnicode(dst, c);
            break;
        }
    }
    // Cuts the unused room: "a{" takes 3 of its 16 bytes.
    out.resize(start + (dst - begin));
}

/// Calls `f(paragraphIndex, text, format)` for each piece of each paragraph.
template <typename F> void forEachPiece(const RtfDocument& document, F&& f)
{
    // Used for text before the first span. It is static because `f` receives a reference.
    static const RtfCharFormat defaultFormat;
    const QStringView text(document.text);
    const auto& spans = document.spans;
    qsizetype s = -1;
    for (qsizetype p = 0; p < document.paragraphs.size(); ++p) {
        const RtfDocument::Paragraph& paragraph = document.paragraphs[p];
        // Ranges are clamped to the text, and the end never falls before the start: a paragraph at
        // 5 in a text of 3 characters is empty.
        qsizetype pos = std::clamp<qsizetype>(paragraph.start, 0, text.size());
        const qsizetype end = std::clamp<qsizetype>(paragraph.start + paragraph.length, pos, text.size());
        // Spans are sorted; a document built out of order starts its search again.
        if (s >= 0 && s < spans.size() && spans[s].start > pos)
            s = -1;
        // An empty paragraph causes no call at all, so a caller that needs every paragraph must
        // catch up by the index it is given.
        while (pos < end) {
            while (s + 1 < spans.size() && spans[s + 1].start <= pos)
                ++s;
            qsizetype next = end;
            if (s + 1 < spans.size() && spans[s + 1].start < end)
                next = spans[s + 1].start;
            f(p, text.sliced(pos, next - pos), s >= 0 ? spans[s].format : defaultFormat);
            pos = next;
        }
    }
}

// Good for one write() only, which moves the output away. It holds the document by reference, so
// the document must outlive it.
class Writer
{
public:
    explicit Writer(const RtfDocument& document)
        : m_document(document)
    {}

    QByteArray write()
    {
        // Must run first: the tables are written from its lists, and writable() drops whatever is
        // not in them.
        collectTables();
        m_out.reserve(m_document.text.size() + m_document.text.size() / 4 + 256);
        m_out.append("{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc0\n{\\fonttbl\\f0\\fnil\\fcharset0 ");
        m_out.append(RtfWriter::defaultFontName);
        m_out.append(';');
        // Number 0 is the default font written above, so the list's first font is \f1, matching
        // the index from collectTables.
        for (qsizetype i = 0; i < m_fonts.size(); ++i) {
            m_out.append("\\f");
            appendNumber(m_out, i + 1);
            m_out.append("\\fnil\\fcharset0 ");
            appendText(m_out, m_fonts[i]);
            m_out.append(';');
        }
        // The lone semicolon is entry 0, the automatic colour; collected colours start at 1.
        m_out.append("}\n{\\colortbl;");
        for (QRgb color : m_colors) {
            m_out.append("\\red");
            appendNumber(m_out, qRed(color));
            m_out.append("\\green");
            appendNumber(m_out, qGreen(color));
            m_out.append("\\blue");
            appendNumber(m_out, qBlue(color));
            m_out.append(';');
        }
        // The body's base state. Run groups write only what differs from it, and closing one
        // brings it back.
        m_out.append("}\n\\f0\\fs");
        appendNumber(m_out, RtfCharFormat::defaultFontSize);
        m_out.append('\n');

        RtfAlignment alignment = RtfAlignment::Left;
        qsizetype paragraph = -1;
        // Moves on to paragraph `upTo`, passing through empty ones on the way. \par stands between
        // paragraphs, so going from the start to paragraph 2 writes two. The run is closed first,
        // so that no group spans a paragraph end.
        const auto startParagraphs = [&](qsizetype upTo) {
            while (paragraph < upTo) {
                closeRun();
                if (paragraph >= 0)
                    m_out.append("\\par\n");
                ++paragraph;
                const RtfAlignment wanted = m_document.paragraphs[paragraph].alignment;
                // Alignment carries over \par, so it is written only on a change. \pard resets it
                // to left, which is why Left needs no word of its own.
                if (wanted != alignment) {
                    m_out.append("\\pard");
                    m_out.append(alignmentWord(wanted));
                    m_out.append(' ');
                    alignment = wanted;
                }
            }
        };
        forEachPiece(m_document, [&](qsizetype p, QStringView text, const RtfCharFormat& format) {
            startParagraphs(p);
            if (!hasText(text))
                return;
            if (format.isDefault()) {
                closeRun();
            } else {
                RtfCharFormat wanted = writable(format);
                // Pieces whose formats come out equal once written stay in one group, even if
                // their spans differ.
                if (!m_open || *m_open != wanted) {
                    closeRun();
                    // A format can become the default once its font or colour is dropped; its text
                    // then goes straight into the body.
                    if (!wanted.isDefault())
                        openRun(std::move(wanted));
                }
            }
            appendText(m_out, text);
        });
        // Writes the empty paragraphs after the last piece. With no paragraphs the target is -1
        // and nothing happens.
        startParagraphs(m_document.paragraphs.size() - 1);
        closeRun();
        m_out.append("}\n");
        return std::move(m_out);
    }

private:
    static const char* alignmentWord(RtfAlignment alignment)
    {
        switch (alignment) {
        case RtfAlignment::Left:
            return "";
        case RtfAlignment::Center:
            return "\\qc";
        case RtfAlignment::Right:
            return "\\qr";
        case RtfAlignment::Justify:
            return "\\qj";
        }
        return "";
    }

    void collectTables()
    {
        forEachPiece(m_document, [&](qsizetype, QStringView text, const RtfCharFormat& format) {
            if (format.isDefault() || !hasText(text))
                return;
            const RtfCharFormat wanted = normalized(format);
            // The added 1 counts entry 0. Once the table is full, new names are passed over, and
            // writable() gives their runs the default font.
            if (!wanted.fontFamily.isEmpty() && m_fonts.size() + 1 < RtfWriter::maxTableEntries &&
                !m_fontIndex.contains(wanted.fontFamily)) {
                // Numbers follow the order of first use and the hash is only for lookup, so its
                // ordering never reaches the output.
                m_fontIndex.insert(wanted.fontFamily, int(m_fonts.size()) + 1);
                m_fonts.append(wanted.fontFamily);
            }
            for (const std::optional<QRgb>& color : {wanted.foreground, wanted.background}) {
                if (color && m_colors.size() + 1 < RtfWriter::maxTableEntries &&
                    !m_colorIndex.contains(*color)) {
                    m_colorIndex.insert(*color, int(m_colors.size()) + 1);
                    m_colors.append(*color);
                }
            }
        });
    }

    /// The format as written: normalized, and what the tables could not hold as the default.
    RtfCharFormat writable(const RtfCharFormat& format) const
    {
        RtfCharFormat out = normalized(format);
        if (!out.fontFamily.isEmpty() && !m_fontIndex.contains(out.fontFamily))
            out.fontFamily.clear();
        if (out.foreground && !m_colorIndex.contains(*out.foreground))
            out.foreground.reset();
        if (out.background && !m_colorIndex.contains(*out.background))
            out.background.reset();
        return out;
    }

    // Expects no open run and a format from writable(), so that each font and colour lookup below
    // finds its number.
    void openRun(RtfCharFormat format)
    {
        if (!format.anchor.isEmpty()) {
            m_out.append("{\\field{\\*\\fldinst{HYPERLINK \"");
            // A quote would end the address early.
            QString target = format.anchor;
            target.replace(QLatin1Char('"'), QLatin1String("%22"));
            appendText(m_out, target);
            // Leaves two groups open, the field and its result; closeRun() ends both.
            m_out.append("\"}}{\\fldrslt");
        } else {
            m_out.append('{');
        }
        if (!format.fontFamily.isEmpty()) {
            m_out.append("\\f");
            appendNumber(m_out, m_fontIndex.value(format.fontFamily));
        }
        if (format.fontSize != RtfCharFormat::defaultFontSize) {
            m_out.append("\\fs");
            appendNumber(m_out, format.fontSize);
        }
        if (format.bold)
            m_out.append("\\b");
        if (format.italic)
            m_out.append("\\i");
        if (format.underline)
            m_out.append("\\ul");
        if (format.strike)
            m_out.append("\\strike");
        if (format.foreground) {
            m_out.append("\\cf");
            appendNumber(m_out, m_colorIndex.value(*format.foreground));
        }
        if (format.background) {
            m_out.append("\\cb");
            appendNumber(m_out, m_colorIndex.value(*format.background));
        }
        // Ends the last control word so the text cannot run into it: bold at size 40 opens with
        // "{\fs40\b ".
        m_out.append(' ');
        m_open = std::move(format);
    }

    void closeRun()
    {
        if (!m_open)
            return;
        // A link needs two braces, for the result and the field around it; a plain run needs one.
        m_out.append(m_open->anchor.isEmpty() ? "}" : "}}");
        m_open.reset();
    }

    const RtfDocument& m_document;
    QByteArray m_out;
    QStringList m_fonts;
    QHash<QString, int> m_fontIndex;
    QList<QRgb> m_colors;
    QHash<QRgb, int> m_colorIndex;
    // The format of the group now open, or none while writing directly in the body.
    std::optional<RtfCharFormat> m_open;
};

} // namespace

QByteArray RtfWriter::write(const RtfDocument& document)
{
    return Writer(document).write();
}

} // namespace marbletray
