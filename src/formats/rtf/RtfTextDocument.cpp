/*
 * Converts between a QTextDocument and the codec's RtfDocument, with RtfReader and RtfWriter
 * handling the bytes on either side. Reading parses first, then rebuilds the target through one
 * cursor, paragraph by paragraph, cutting the text wherever a span changes the format. Writing
 * walks blocks and fragments into flat text with paragraphs and spans, then hands that to
 * RtfWriter. Plain text skips the RtfDocument and copies from the raw text, sorting characters by
 * RtfDocument::classify as the writer does. Nothing is kept between calls.
 */
#include "formats/rtf/RtfTextDocument.h"

#include "formats/rtf/RtfReader.h"
#include "formats/rtf/RtfWriter.h"

#include <QHash>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace marbletray::RtfTextDocument {
namespace {

// One RTF point is one logical pixel: \fs is twice the pixel size.
constexpr double pixelsPerPoint = 96.0 / 72.0;

// Sets only what differs from the defaults, so an unset property stays unset in the editor and is
// read back as the default by fromCharFormat.
QTextCharFormat toCharFormat(const RtfCharFormat& format)
{
    QTextCharFormat out;
    if (format.bold)
        out.setFontWeight(QFont::Bold);
    if (format.italic)
        out.setFontItalic(true);
    if (format.underline)
        out.setFontUnderline(true);
    if (format.strike)
        out.setFontStrikeOut(true);
    // Sizes are in half points, so halving gives pixels, rounded up: 25 and 26 both give 13. The
    // lower bound keeps a tiny size from becoming zero pixels.
    if (format.fontSize != RtfCharFormat::defaultFontSize)
        out.setProperty(QTextFormat::FontPixelSize, std::max(1, (format.fontSize + 1) / 2));
    if (!format.fontFamily.isEmpty())
        out.setFontFamilies(QStringList{format.fontFamily});
    if (format.foreground)
        out.setForeground(QColor::fromRgb(*format.foreground));
    if (format.background)
        out.setBackground(QColor::fromRgb(*format.background));
    if (!format.anchor.isEmpty()) {
        // Both properties are needed: fromCharFormat looks at the address only when the anchor
        // flag is set.
        out.setAnchor(true);
        out.setAnchorHref(format.anchor);
    }
    return out;
}

// The colour of a brush property, or none when the property is missing. The result is opaque,
// because QColor::rgb() leaves the alpha out.
std::optional<QRgb> brushColor(const QTextCharFormat& format, QTextFormat::Property property)
{
    if (!format.hasProperty(property))
        return std::nullopt;
    const QBrush brush = format.brushProperty(property);
    // A brush can be set and still paint nothing; its colour must not turn into a real one in the
    // RTF.
    if (brush.style() == Qt::NoBrush)
        return std::nullopt;
    return brush.color().rgb();
}

RtfCharFormat fromCharFormat(const QTextCharFormat& format)
{
    RtfCharFormat out;
    // RTF knows only bold or not: DemiBold (600) counts as bold, Medium (500) does not.
    out.bold = format.hasProperty(QTextFormat::FontWeight) && format.fontWeight() > QFont::Medium;
    out.italic = format.fontItalic();
    // Any underline style, a wavy or dotted one too, becomes a plain underline.
    out.underline = format.fontUnderline() || format.underlineStyle() != QTextCharFormat::NoUnderline;
    out.strike = format.fontStrikeOut();
    // The pixel size wins when both are set, as it is what toCharFormat writes. In points, 10
    // becomes 13.33 pixels, rounded to 13, and is stored as 26.
    if (format.hasProperty(QTextFormat::FontPixelSize)) {
        out.fontSize = 2 * format.intProperty(QTextFormat::FontPixelSize);
    } else if (format.hasProperty(QTextFormat::FontPointSize)) {
        // Pasted rich text may size in points: the same size on a 96-dpi screen.
        out.fontSize = 2 * int(std::lround(format.fontPointSize() * pixelsPerPoint));
    }
    // A run carries one font name, so fallback families after the first are lost. The older
    // single-family property is asked only when the list is empty.
    const QStringList families = format.fontFamilies().toStringList();
    if (!families.isEmpty())
        out.fontFamily = RtfDocument::cleanFontName(families.first());
    else if (format.hasProperty(QTextFormat::FontFamily))
        out.fontFamily = RtfDocument::cleanFontName(format.stringProperty(QTextFormat::FontFamily));
    out.foreground = brushColor(format, QTextFormat::ForegroundBrush);
    out.background = brushColor(format, QTextFormat::BackgroundBrush);
    if (format.isAnchor())
        out.anchor = RtfDocument::cleanAnchor(format.anchorHref());
    return out;
}

// Left sets no property at all, which fromBlockFormat maps back to Left.
QTextBlockFormat toBlockFormat(RtfAlignment alignment)
{
    QTextBlockFormat format;
    switch (alignment) {
    case RtfAlignment::Left:
        break;
    case RtfAlignment::Center:
        format.setAlignment(Qt::AlignHCenter);
        break;
    case RtfAlignment::Right:
        format.setAlignment(Qt::AlignRight);
        break;
    case RtfAlignment::Justify:
        format.setAlignment(Qt::AlignJustify);
        break;
    }
    return format;
}

RtfAlignment fromBlockFormat(const QTextBlockFormat& format)
{
    if (!format.hasProperty(QTextFormat::BlockAlignment))
        return RtfAlignment::Left;
    // Vertical flags share the same value and are masked out before the tests.
    const Qt::Alignment horizontal = format.alignment() & Qt::AlignHorizontal_Mask;
    if (horizontal & Qt::AlignJustify)
        return RtfAlignment::Justify;
    if (horizontal & Qt::AlignHCenter)
        return RtfAlignment::Center;
    if (horizontal & (Qt::AlignRight | Qt::AlignTrailing))
        return RtfAlignment::Right;
    return RtfAlignment::Left;
}

/// The document as the codec sees it: every block a paragraph, text the codec does not
/// carry (images, frame marks, controls) left out by the writer.
RtfDocument toRtfDocument(const QTextDocument* document)
{
    // One copy of the text and one conversion per distinct format: a long note has many
    // fragments but few formats.
    const QString raw = document->toRawText();
    QHash<int, RtfCharFormat> formats;
    RtfDocument out;
    out.text.reserve(raw.size());
    out.paragraphs.reserve(document->blockCount());
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        // The separator goes in before the start is taken, so it belongs to neither paragraph.
        // Blocks "ab" and "c" give "ab\nc", with paragraphs at 0 (length 2) and 3 (length 1).
        if (!out.paragraphs.isEmpty())
            out.text.append(QLatin1Char('\n'));
        RtfDocument::Paragraph paragraph;
        paragraph.start = out.text.size();
        paragraph.alignment = fromBlockFormat(block.blockFormat());
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const int index = fragment.charFormatIndex();
            auto cached = formats.find(index);
            if (cached == formats.end())
                cached = formats.insert(index, fromCharFormat(fragment.charFormat()));
            // A span has a start but no end: it holds until the next one begins, even across
            // paragraphs. Neighbouring fragments with equal formats therefore share one span, and
            // starts come out in ascending order.
            if (out.spans.isEmpty() || out.spans.back().format != *cached)
                out.spans.append({out.text.size(), *cached});
            // Fragment positions count from the start of the document, so they index the raw text
            // directly.
            out.text.append(QStringView(raw).sliced(fragment.position(), fragment.length()));
        }
        paragraph.length = out.text.size() - paragraph.start;
        out.paragraphs.append(paragraph);
    }
    return out;
}

} // namespace

Read read(const QByteArray& rtf, QTextDocument* document)
{
    if (!document)
        return {};
    // Parsing finishes before the document is touched; that is what lets a failed read leave the
    // old content in place.
    const std::optional<RtfDocument> parsed = RtfReader::read(rtf);
    if (!parsed)
        return {};
    return read(*parsed, document);
}

Read read(const RtfDocument& parsed, QTextDocument* document)
{
    if (!document)
        return {};
    // Building the content is not an edit the user could undo.
    const bool undo = document->isUndoRedoEnabled();
    // Has to come before clear(), or the clearing itself would be recorded. The caller's setting
    // returns only after the edit block has ended.
    document->setUndoRedoEnabled(false);
    document->clear();
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    const QStringView text(parsed.text);
    const auto& spans = parsed.spans;
    // Index of the span in force, -1 before the first. It only moves forward, so paragraphs and
    // spans must be in text order and lie within the text.
    qsizetype s = -1;
    for (qsizetype p = 0; p < parsed.paragraphs.size(); ++p) {
        const RtfDocument::Paragraph& paragraph = parsed.paragraphs[p];
        // A cleared document still holds one empty block, which becomes the first paragraph;
        // inserting there would leave a blank line on top. Later blocks get an empty character
        // format so they do not inherit the previous run's.
        if (p == 0)
            cursor.setBlockFormat(toBlockFormat(paragraph.alignment));
        else
            cursor.insertBlock(toBlockFormat(paragraph.alignment), QTextCharFormat());
        qsizetype pos = paragraph.start;
        const qsizetype end = paragraph.start + paragraph.length;
        while (pos < end) {
            // Moves to the last span that starts at or before `pos`. The next start is then beyond
            // `pos`, so every round inserts something. With spans at 0 and 3, a paragraph of 5
            // characters goes in as 0 to 3 and 3 to 5.
            while (s + 1 < spans.size() && spans[s + 1].start <= pos)
                ++s;
            qsizetype next = end;
            if (s + 1 < spans.size() && spans[s + 1].start < end)
                next = spans[s + 1].start;
            cursor.insertText(text.sliced(pos, next - pos).toString(),
                              s >= 0 ? toCharFormat(spans[s].format) : QTextCharFormat());
            pos = next;
        }
    }
    cursor.endEditBlock();
    document->setUndoRedoEnabled(undo);
    return Read{true, parsed.leftOut};
}

QByteArray write(const QTextDocument* document)
{
    // No document still gives a complete, empty RTF document rather than no bytes.
    if (!document)
        return RtfWriter::write(RtfDocument{});
    return RtfWriter::write(toRtfDocument(document));
}

QString plainText(const QTextDocument* document)
{
    if (!document)
        return {};
    // The raw text keeps non-breaking spaces and has one unit per document position, so block
    // positions can slice it.
    const QString raw = document->toRawText();
    QString out;
    out.reserve(raw.size());
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (block != document->begin())
            out.append(QLatin1Char('\n'));
        // The block's text without its separator.
        const QStringView text = QStringView(raw).sliced(block.position(), std::max(0, block.length() - 1));
        for (qsizetype i = 0; i < text.size(); ++i) {
            // Printable ASCII, most of a note, in one append.
            qsizetype j = i;
            while (j < text.size() && text[j].unicode() >= 0x20 && text[j].unicode() < 0x7F)
                ++j;
            if (j > i) {
                out.append(text.sliced(i, j - i));
                // The loop's own increment then lands on `j`, the first unit not yet copied.
                i = j - 1;
                continue;
            }
            const QChar c = text[i];
            // As the RTF carries them: a lone surrogate half is U+FFFD.
            if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                out.append(c);
                out.append(text[++i]);
                continue;
            }
            if (c.isSurrogate()) {
                out.append(QChar(0xFFFD));
                continue;
            }
            switch (RtfDocument::classify(c.unicode())) {
            case RtfDocument::CharClass::Dropped:
                break;
            case RtfDocument::CharClass::LineBreak:
                // A break inside a paragraph looks the same here as the end of one.
                out.append(QLatin1Char('\n'));
                break;
            case RtfDocument::CharClass::Text:
                out.append(c);
                break;
            }
        }
    }
    return out;
}

} // namespace marbletray::RtfTextDocument
