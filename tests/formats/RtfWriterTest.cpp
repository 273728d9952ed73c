/*
 * Builds small rich-text documents in memory, turns them into RTF and compares the bytes or the
 * document read back. A document is one text plus paragraphs and spans that point into it by
 * offset, and the builder keeps those offsets in step as runs are added. One test pins the exact
 * bytes; the others send the output through the reader, and the table-driven one checks text,
 * paragraphs and formats position by position. Writing the document read back must give the same
 * bytes again, so a change to either the writer or the reader can fail here.
 */
#include "formats/rtf/RtfWriter.h"
#include "formats/rtf/RtfReader.h"

#include <gtest/gtest.h>

#include <functional>

using namespace marbletray;

namespace {

/// Builds a document paragraph by paragraph, run by run.
class DocumentBuilder
{
public:
    DocumentBuilder& paragraph(RtfAlignment alignment = RtfAlignment::Left)
    {
        // The open paragraph is measured before the separator is appended, so the newline counts
        // in no paragraph's length. The first call has nothing to close and adds no newline.
        if (!m_document.paragraphs.isEmpty()) {
            m_document.paragraphs.back().length = m_document.text.size() - m_document.paragraphs.back().start;
            m_document.text.append(QLatin1Char('\n'));
        }
        // The length stays 0 until the next paragraph() or build() closes this paragraph.
        m_document.paragraphs.append({m_document.text.size(), 0, alignment});
        return *this;
    }

    // Each run starts from a default format, and `change` sets what differs; nothing carries over
    // from the run before.
    DocumentBuilder& run(const QString& text, const std::function<void(RtfCharFormat&)>& change = {})
    {
        if (m_document.paragraphs.isEmpty())
            paragraph();
        RtfCharFormat format;
        if (change)
            change(format);
        // A span holds only a start, so it reaches to the next span, across separators too. Equal
        // neighbouring formats share one span: the three runs of the "lists" case give a single
        // span although they lie in three paragraphs.
        if (m_document.spans.isEmpty() || m_document.spans.back().format != format)
            m_document.spans.append({m_document.text.size(), format});
        m_document.text.append(text);
        return *this;
    }

    RtfDocument build()
    {
        // A builder with no calls still gives one empty paragraph, with empty text and no spans.
        if (m_document.paragraphs.isEmpty())
            paragraph();
        // The last paragraph has no successor to close it, so its length is set here.
        m_document.paragraphs.back().length = m_document.text.size() - m_document.paragraphs.back().start;
        return m_document;
    }

private:
    RtfDocument m_document;
};

TEST(RtfWriterTest, writesAFixedSubsetOfRtf)
{
    const RtfDocument document =
        DocumentBuilder()
            .paragraph()
            .run(QStringLiteral("Plain {x} \\ "))
            .run(QStringLiteral("bold"), [](RtfCharFormat& f) { f.bold = true; })
            .paragraph(RtfAlignment::Center)
            .run(QString::fromUtf8("é😀\t"),
                 [](RtfCharFormat& f) {
                     f.foreground = qRgb(255, 0, 0);
                     f.fontFamily = QStringLiteral("Menlo");
                     f.fontSize = 40;
                 })
            .run(QStringLiteral("link"),
                 [](RtfCharFormat& f) { f.anchor = QStringLiteral("https://a.example/\"q\""); })
            .build();
    const QByteArray expected =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc0\n"
        "{\\fonttbl\\f0\\fnil\\fcharset0 .AppleSystemUIFont;\\f1\\fnil\\fcharset0 Menlo;}\n"
        "{\\colortbl;\\red255\\green0\\blue0;}\n"
        "\\f0\\fs26\n"
        "Plain \\{x\\} \\\\ {\\b bold}\\par\n"
        "\\pard\\qc {\\f1\\fs40\\cf1 \\u233 \\u55357 \\u56832 \\tab }"
        "{\\field{\\*\\fldinst{HYPERLINK \"https://a.example/%22q%22\"}}{\\fldrslt link}}}\n";
    EXPECT_EQ(RtfWriter::write(document), expected);
}

TEST(RtfWriterTest, theDefaultColourIsNeverWritten)
{
    const RtfDocument document =
        DocumentBuilder()
            .run(QStringLiteral("default "))
            .run(QStringLiteral("red"), [](RtfCharFormat& f) { f.foreground = qRgb(200, 0, 0); })
            .run(QStringLiteral(" default again"))
            .build();
    const QByteArray rtf = RtfWriter::write(document);
    EXPECT_FALSE(rtf.contains("\\cf0"));
    // The single \cf belongs to the red run; the text after it returns to the default because the
    // group closes, not through another colour command.
    EXPECT_EQ(rtf.count("\\cf"), 1);
    const std::optional<RtfDocument> back = RtfReader::read(rtf);
    ASSERT_TRUE(back.has_value());
    // This must stop the test on a mismatch, since spans[2] is indexed next.
    ASSERT_EQ(back->spans.size(), 3);
    EXPECT_FALSE(back->spans[2].format.foreground.has_value());
}

struct RoundTripCase
{
    const char* name;
    // A function rather than a finished document, so each document is built when its test runs and
    // not while the table is being registered.
    std::function<RtfDocument()> document;
};

class RtfCodecRoundTripTest : public ::testing::TestWithParam<RoundTripCase>
{};

TEST_P(RtfCodecRoundTripTest, readBackIsTheSameDocument)
{
    const RtfDocument document = GetParam().document();
    const QByteArray rtf = RtfWriter::write(document);
    const std::optional<RtfDocument> back = RtfReader::read(rtf);
    ASSERT_TRUE(back.has_value()) << rtf.constData();
    EXPECT_EQ(back->text, document.text);
    // Fatal on a mismatch, because the loop below indexes both lists with the same i.
    ASSERT_EQ(back->paragraphs.size(), document.paragraphs.size());
    for (qsizetype i = 0; i < document.paragraphs.size(); ++i) {
        EXPECT_EQ(back->paragraphs[i].start, document.paragraphs[i].start);
        EXPECT_EQ(back->paragraphs[i].length, document.paragraphs[i].length);
        EXPECT_EQ(back->paragraphs[i].alignment, document.paragraphs[i].alignment);
    }
    // Spans may differ only over the paragraph separators.
    for (qsizetype pos = 0; pos < document.text.size(); ++pos) {
        if (document.text[pos] == u'\n')
            continue;
        // Relies on spans being in order of start: the last one starting at or before pos wins.
        // With spans at 0 and 4, position 5 takes the second. Before the first span the default
        // format holds.
        const auto formatAt = [pos](const RtfDocument& d) {
            RtfCharFormat format;
            for (const RtfDocument::Span& span : d.spans) {
                if (span.start <= pos)
                    format = span.format;
            }
            return format;
        };
        EXPECT_TRUE(formatAt(*back) == formatAt(document)) << "at " << pos;
    }
    // Compares bytes, so it also catches differences that the checks above skip, such as a changed
    // format over a separator that alters the output.
    EXPECT_EQ(RtfWriter::write(*back), rtf);
    EXPECT_EQ(RtfReader::plainText(rtf, 1 << 20), std::optional<QString>(document.plainText()));
}

INSTANTIATE_TEST_SUITE_P(
    Table, RtfCodecRoundTripTest,
    ::testing::Values(
        RoundTripCase{"empty", [] { return DocumentBuilder().build(); }},
        RoundTripCase{
            "emptyParagraphs",
            [] {
                // Gives the text "\nx\n" with paragraphs at 0, 1 and 3, of lengths 0, 1 and 0:
                // empty ones at both the beginning and the end must survive.
                return DocumentBuilder().paragraph().paragraph().run(QStringLiteral("x")).paragraph().build();
            }},
        RoundTripCase{"styles",
                      [] {
                          return DocumentBuilder()
                              .run(QStringLiteral("b"), [](RtfCharFormat& f) { f.bold = true; })
                              .run(QStringLiteral("i"), [](RtfCharFormat& f) { f.italic = true; })
                              .run(QStringLiteral("u"), [](RtfCharFormat& f) { f.underline = true; })
                              .run(QStringLiteral("s"), [](RtfCharFormat& f) { f.strike = true; })
                              .run(
                                  QStringLiteral("all"),
                                  [](RtfCharFormat& f) { f.bold = f.italic = f.underline = f.strike = true; })
                              .build();
                      }},
        RoundTripCase{"sizesAndFonts",
                      [] {
                          // The odd 25 is 12.5 points, as \fs counts half-points. The last font
                          // name carries braces and a non-ASCII letter, which need escaping inside
                          // the font table as well.
                          return DocumentBuilder()
                              .run(QStringLiteral("2"), [](RtfCharFormat& f) { f.fontSize = 2; })
                              .run(QStringLiteral("25"), [](RtfCharFormat& f) { f.fontSize = 25; })
                              .run(QStringLiteral("144"), [](RtfCharFormat& f) { f.fontSize = 144; })
                              .run(
                                  QStringLiteral("mono"),
                                  [](RtfCharFormat& f) { f.fontFamily = QStringLiteral("DejaVu Sans Mono"); })
                              .run(QString::fromUtf8("named é{}"),
                                   [](RtfCharFormat& f) { f.fontFamily = QString::fromUtf8("Fönt {x}"); })
                              .build();
                      }},
        RoundTripCase{"colours",
                      [] {
                          return DocumentBuilder()
                              .run(QStringLiteral("fg"),
                                   [](RtfCharFormat& f) { f.foreground = qRgb(1, 2, 3); })
                              .run(QStringLiteral("bg"),
                                   [](RtfCharFormat& f) { f.background = qRgb(255, 255, 0); })
                              .run(QStringLiteral("both"),
                                   [](RtfCharFormat& f) {
                                       // The same two colours as the runs before, with their roles
                                       // swapped, so a colour must resolve correctly both as
                                       // foreground and as background.
                                       f.foreground = qRgb(255, 255, 0);
                                       f.background = qRgb(1, 2, 3);
                                   })
                              .build();
                      }},
        RoundTripCase{"links",
                      [] {
                          return DocumentBuilder()
                              .run(QStringLiteral("see "))
                              .run(QStringLiteral("here"),
                                   [](RtfCharFormat& f) {
                                       // Braces and the backslash are RTF syntax and must be
                                       // escaped inside the field instruction too.
                                       f.anchor = QString::fromUtf8("https://a.example/{x}\\y?é=1&b");
                                   })
                              .run(QStringLiteral(" and "),
                                   [](RtfCharFormat& f) { f.anchor = QStringLiteral("https://a.example/"); })
                              .run(QStringLiteral("bold link"),
                                   [](RtfCharFormat& f) {
                                       // Same address as the run before but bold, so two
                                       // neighbouring spans share an anchor and differ only in
                                       // style.
                                       f.anchor = QStringLiteral("https://a.example/");
                                       f.bold = true;
                                   })
                              .build();
                      }},
        RoundTripCase{"lists",
                      [] {
                          // Bullets, numbers and tabs are ordinary characters of the text here,
                          // and must come back as such.
                          return DocumentBuilder()
                              .run(QString::fromUtf8("\t•\tMilk"))
                              .paragraph()
                              .run(QString::fromUtf8("\t•\tBread"))
                              .paragraph()
                              .run(QStringLiteral("\t1.\tFirst"))
                              .build();
                      }},
        RoundTripCase{"emojiAndCjk",
                      [] {
                          return DocumentBuilder()
                              .run(QString::fromUtf8("😀 👍🏽 👨‍👩‍👧 🇫🇷"))
                              .paragraph(RtfAlignment::Right)
                              .run(QString::fromUtf8("日本語のテキスト 한국어 中文"),
                                   [](RtfCharFormat& f) { f.bold = true; })
                              .build();
                      }},
        RoundTripCase{"bracesAndBreaks",
                      [] {
                          // The unbalanced braces and the literal \b and \par would act as groups
                          // and commands if written unescaped; \par would split the paragraph.
                          return DocumentBuilder()
                              .run(QString::fromUtf8("{a} \\b\\ }{ line\u2028break\u00A0nbsp"))
                              .paragraph(RtfAlignment::Justify)
                              .run(QStringLiteral("\\par not a paragraph"))
                              .build();
                      }}),
    [](const ::testing::TestParamInfo<RoundTripCase>& info) { return std::string(info.param.name); });

// The object character U+FFFC and the control character U+0001 vanish, while the lone surrogate
// 0xD800 comes back as U+FFFD.
TEST(RtfWriterTest, whatTheReaderDropsIsNotWritten)
{
    const RtfDocument document =
        DocumentBuilder()
            .run(QStringLiteral("a"))
            .run(QString(QChar(0xFFFC)), [](RtfCharFormat& f) { f.fontFamily = QStringLiteral("Unused"); })
            .run(QString(QChar(0xD800)) + QChar(0x0001) + QStringLiteral("b"))
            .build();
    const QByteArray rtf = RtfWriter::write(document);
    // The font is used only by the dropped character, so it must not reach the font table either.
    EXPECT_FALSE(rtf.contains("Unused"));
    const std::optional<RtfDocument> back = RtfReader::read(rtf);
    ASSERT_TRUE(back.has_value());
    // The literal is split before "b" because b is a hex digit and would be taken into the \xBD
    // escape.
    EXPECT_EQ(back->text, QString::fromUtf8("a\xEF\xBF\xBD") + QStringLiteral("b"));
    EXPECT_EQ(RtfWriter::write(*back), rtf);
}

} // namespace
