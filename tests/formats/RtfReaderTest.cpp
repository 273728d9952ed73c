/*
 * Pins down how RtfReader turns RTF bytes into text, character formats, links and paragraph
 * alignment, and which inputs it refuses. Input goes through two entry points: read(), which gives
 * a whole document with spans and paragraphs over one text, and plainText(), which gives the text
 * alone up to a length. The text table holds both to the same result, and the limit tests check
 * that a refusal is an empty optional rather than partial text. Format and link tests go through
 * runs(), which cuts the text at its spans, so their run counts also depend on equal neighbouring
 * formats being joined.
 */
#include "formats/rtf/RtfReader.h"

#include <gtest/gtest.h>

using namespace marbletray;

namespace {

// The text both ways of reading give: the whole document, and the text alone.
std::optional<QString> documentText(const QByteArray& rtf)
{
    const std::optional<RtfDocument> document = RtfReader::read(rtf);
    if (!document)
        return std::nullopt;
    return document->plainText();
}

struct TextCase
{
    const char* name;
    QByteArray rtf;
    QString text;
    /// Parts that carry content were left out of the text.
    bool leftOut = false;
};

class RtfReaderTextTest : public ::testing::TestWithParam<TextCase>
{};

TEST_P(RtfReaderTextTest, readsThePlainText)
{
    EXPECT_EQ(documentText(GetParam().rtf), std::optional<QString>(GetParam().text));
    EXPECT_EQ(RtfReader::plainText(GetParam().rtf, 1 << 20), std::optional<QString>(GetParam().text));
    const std::optional<RtfDocument> document = RtfReader::read(GetParam().rtf);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->leftOut, GetParam().leftOut) << "says whether it left content out";
}

INSTANTIATE_TEST_SUITE_P(
    Table, RtfReaderTextTest,
    ::testing::Values(
        TextCase{"plain", "{\\rtf1\\ansi Hello}", QStringLiteral("Hello")},
        TextCase{"paragraphsAndBreaks", "{\\rtf1 one\\par two\\line three\\tab four\\\nfive}",
                 QStringLiteral("one\ntwo\nthree\tfour\nfive")},
        TextCase{"escapedSymbols", "{\\rtf1 a\\{b\\}c\\\\d}", QStringLiteral("a{b}c\\d")},
        TextCase{"hexInCp1252", "{\\rtf1\\ansi\\ansicpg1252 caf\\'e9 \\'80\\'93}",
                 QString::fromUtf8("café €“")},
        TextCase{"hexInMacRoman", "{\\rtf1\\mac caf\\'8e \\'db\\'a5\\'f0}",
                 QString::fromUtf8("café €•\xEF\xA3\xBF")},
        TextCase{"macRomanByCodePage", "{\\rtf1\\ansi\\ansicpg10000 \\'8e}", QString::fromUtf8("é")},
        TextCase{"rawHighBytes", "{\\rtf1\\ansi caf\xE9}", QString::fromUtf8("café")},
        TextCase{"unicodeWithFallback", "{\\rtf1 \\u8364?x}", QString::fromUtf8("€x")},
        TextCase{"negativeUnicode", "{\\rtf1 \\u-10179?\\u-8704?}", QString::fromUtf8("\xF0\x9F\x98\x80")},
        TextCase{"surrogatesWithoutFallback", "{\\rtf1\\uc0 \\u55357 \\u56832 !}", QString::fromUtf8("😀!")},
        TextCase{"loneHighHalf", "{\\rtf1\\uc0 \\u55357 x}", QString::fromUtf8("\xEF\xBF\xBDx")},
        TextCase{"loneLowHalf", "{\\rtf1\\uc0 x\\u56832 }", QString::fromUtf8("x\xEF\xBF\xBD")},
        TextCase{"highHalfAtTheEnd", "{\\rtf1\\uc0 x\\u55357}", QString::fromUtf8("x\xEF\xBF\xBD")},
        TextCase{"unicodeSkipTwo", "{\\rtf1\\uc2 \\u233\\'65\\'65!}", QString::fromUtf8("é!")},
        TextCase{"unicodeSkipZero", "{\\rtf1\\uc0 \\u233 x}", QString::fromUtf8("éx")},
        TextCase{"unicodeSkipIsPerGroup", "{\\rtf1 {\\uc0 \\u233 x}\\u233?y}", QString::fromUtf8("éxéy")},
        TextCase{"tablesSkipped",
                 "{\\rtf1{\\fonttbl{\\f0 Helvetica;}}{\\colortbl;\\red0\\green0\\blue0;}Body}",
                 QStringLiteral("Body")},
        TextCase{"ignorableDestination", "{\\rtf1 a{\\*\\generator Writer;}b{\\*{x}y}c}",
                 QStringLiteral("abc")},
        // Tables and the document's properties are no content of it: nothing is left out.
        TextCase{"propertiesAndStylesSkipped",
                 "{\\rtf1{\\stylesheet{\\s0 Normal;}}{\\info{\\title T}{\\author A}{\\comment c}}"
                 "{\\*\\listtable{\\list{\\listlevel{\\*\\listpicture{\\shppict{\\pict 00}}}}}}"
                 "{\\*\\bkmkstart m}Body{\\*\\bkmkend m}}",
                 QStringLiteral("Body")},
        TextCase{"pictureSkipped", "{\\rtf1 x{\\pict\\pngblip 89504e47}y}", QStringLiteral("xy"), true},
        TextCase{"pictureOfAShapeSkipped", "{\\rtf1 x{\\*\\shppict{\\pict\\pngblip 89504e47}}y}",
                 QStringLiteral("xy"), true},
        TextCase{"objectSkipped", "{\\rtf1 x{\\object{\\*\\objdata 01}{\\result shown?}}y}",
                 QStringLiteral("xy"), true},
        TextCase{"footnoteSkipped", "{\\rtf1 x{\\super\\chftn}{\\footnote\\pard noted}y}",
                 QStringLiteral("xy"), true},
        TextCase{"commentSkipped",
                 "{\\rtf1 x{\\*\\atnid A}\\chatn{\\*\\annotation{\\*\\atnref 1}\\pard said}y}",
                 QStringLiteral("xy"), true},
        TextCase{"headerSkipped", "{\\rtf1{\\header\\pard top}x}", QStringLiteral("x"), true},
        TextCase{"footerSkipped", "{\\rtf1{\\footerr\\pard bottom}x}", QStringLiteral("x"), true},
        // An index entry names its term apart from the text, as word processors write it.
        TextCase{"indexEntrySkipped", "{\\rtf1 Widgets{\\xe {\\v widget}} sell.}",
                 QStringLiteral("Widgets sell."), true},
        TextCase{"binSkipsItsBytes", QByteArray("{\\rtf1 a\\bin3 {}}b}"), QStringLiteral("ab")},
        TextCase{"specialCharacters", "{\\rtf1 \\emdash\\endash\\bullet\\ldblquote q\\rdblquote\\~}",
                 QString::fromUtf8("—–•“q”\u00A0")},
        TextCase{"listTextIsText", "{\\rtf1 {\\listtext\t\\uc0\\u8226 \t}Milk}",
                 QString::fromUtf8("\t•\tMilk")},
        TextCase{"hyperlinkResult",
                 "{\\rtf1 See {\\field{\\*\\fldinst{HYPERLINK \"https://a.example\"}}{\\fldrslt here}}.}",
                 QStringLiteral("See here.")},
        TextCase{"fileLineBreaksAreNotText", "{\\rtf1 a\r\nb}", QStringLiteral("ab")},
        TextCase{"controlsAreDropped", "{\\rtf1\\uc0 a\x01\\'07\\u65532 b}", QStringLiteral("ab")},
        TextCase{"afterTheDocument", "{\\rtf1 in} out", QStringLiteral("in")},
        TextCase{"unterminated", "{\\rtf1 open {{{ text", QStringLiteral("open  text")}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

TEST(RtfReaderLimitsTest, notRtfIsNone)
{
    for (const char* bytes : {"hello", "", "{\\rt", "{rtf1}", "\\rtf1"}) {
        EXPECT_FALSE(RtfReader::read(bytes).has_value()) << bytes;
        EXPECT_FALSE(RtfReader::plainText(bytes, 100).has_value()) << bytes;
    }
    // White space before the opening brace is accepted, and a header with no body is still a
    // document.
    EXPECT_TRUE(RtfReader::read("  \n{\\rtf1}").has_value());
}

// Builds a document whose innermost text sits depth groups deep. The outer \rtf1 group counts as
// the first, so only depth - 1 braces are added on each side.
QByteArray nested(int depth)
{
    QByteArray rtf = "{\\rtf1 start";
    rtf += QByteArray(depth - 1, '{');
    rtf += "deep";
    rtf += QByteArray(depth - 1, '}');
    rtf += "end}";
    return rtf;
}

TEST(RtfReaderLimitsTest, groupsDeeperThanTheCapAreNotRtf)
{
    // The deepest accepted nesting is 256 groups with the outer one counted, and the text on
    // either side of the inner groups shows that they are closed again.
    EXPECT_EQ(documentText(nested(256)), std::optional<QString>(QStringLiteral("startdeepend")));
    EXPECT_FALSE(RtfReader::read(nested(257)).has_value());
    // A million groups: refused after the 257th, in one pass.
    EXPECT_FALSE(RtfReader::read(nested(1000000)).has_value());
    EXPECT_FALSE(RtfReader::plainText(nested(1000000), 1 << 20).has_value());
}

TEST(RtfReaderLimitsTest, inputLargerThanTheCapIsNotRtf)
{
    RtfReader::Limits limits;
    limits.maxBytes = 64;
    QByteArray rtf = "{\\rtf1 " + QByteArray(56, 'x') + "}";
    ASSERT_EQ(rtf.size(), 64);
    EXPECT_TRUE(RtfReader::read(rtf, limits).has_value());
    // The header with its space takes 7 bytes, so 7 + 56 + 1 met the cap of 64 exactly. One more x
    // makes 65 and leaves the document well formed, so size is the only reason left for a refusal.
    rtf.insert(7, 'x');
    EXPECT_FALSE(RtfReader::read(rtf, limits).has_value());
    EXPECT_FALSE(RtfReader::plainText(rtf, 100, limits).has_value());
    EXPECT_EQ(RtfReader::Limits{}.maxBytes, 16 * 1024 * 1024);
}

// Builds a document with one table of count entries, followed by the word text. A %d in the entry
// becomes the entry's index, counted from 0; an entry without it repeats unchanged.
QByteArray tableOf(const char* table, const char* entry, int count)
{
    QByteArray rtf = "{\\rtf1{\\" + QByteArray(table);
    for (int i = 0; i < count; ++i)
        rtf += QByteArray(entry).replace("%d", QByteArray::number(i));
    return rtf + "}text}";
}

TEST(RtfReaderLimitsTest, tablesLongerThanTheCapAreNotRtf)
{
    EXPECT_TRUE(RtfReader::read(tableOf("fonttbl", "\\f%d Font;", 4096)).has_value());
    EXPECT_FALSE(RtfReader::read(tableOf("fonttbl", "\\f%d Font;", 4097)).has_value());
    // Redefining a font number does not grow the table.
    EXPECT_TRUE(RtfReader::read(tableOf("fonttbl", "\\f1 Font;", 5000)).has_value());
    EXPECT_TRUE(RtfReader::read(tableOf("colortbl", "\\red%d;", 4096)).has_value());
    // Colour entries have no number of their own, so each semicolon adds one, even with no colour
    // given before it.
    EXPECT_FALSE(RtfReader::read(tableOf("colortbl", ";", 4097)).has_value());
}

TEST(RtfReaderLimitsTest, plainTextStopsAtItsLength)
{
    const QByteArray rtf = "{\\rtf1 " + QByteArray(5000, 'x') + "}";
    const std::optional<QString> text = RtfReader::plainText(rtf, 100);
    ASSERT_TRUE(text.has_value());
    // Unlike the caps on size, depth and tables, the length cuts the text and does not refuse the
    // document: 5000 characters go in and 100 come out.
    EXPECT_EQ(text->size(), 100);
}

TEST(RtfReaderLimitsTest, codePageChangesAreCapped)
{
    // Each change opens a converter: past 16 changes the code page stays (cp1252 here, so
    // \'e9 is "é" and not the Mac's "È").
    QByteArray rtf = "{\\rtf1";
    // The pairs switch to 1251 and back, so the 16th change, an even one, lands on 1252; had the
    // count stopped at an odd number, \'e9 would read as the Cyrillic й.
    for (int i = 0; i < 100; ++i)
        rtf += "\\ansicpg1251\\ansicpg1252";
    rtf += "\\mac \\'e9}";
    EXPECT_EQ(RtfReader::plainText(rtf, 10), std::optional<QString>(QString::fromUtf8("é")));
}

// Binary data longer than what follows it is a document cut short or damaged: it reads as
// nothing, never as the text before it (an empty document, a note saved over as empty).
TEST(RtfReaderLimitsTest, binDataPastTheEndIsNotRtf)
{
    // The lengths go wrong in different ways: 2147483647 is the largest 32-bit int,
    // 18446744073709551616 is 2 to the 64th and would wrap to 0 in 64-bit arithmetic, letting the
    // text before it through, and \bin4 asks for one byte more than the three that follow.
    for (const QByteArray& rtf :
         {QByteArrayLiteral("{\\rtf1 \\bin2147483647 0123456789}"),
          QByteArrayLiteral("{\\rtf1 a\\bin999 xyz"),
          QByteArrayLiteral("{\\rtf1 before\\bin18446744073709551616 {\\*\\x}} after}"),
          QByteArrayLiteral("{\\rtf1 a\\bin4 xyz")}) {
        EXPECT_FALSE(RtfReader::read(rtf).has_value()) << rtf.toStdString();
        EXPECT_FALSE(RtfReader::plainText(rtf, 100).has_value()) << rtf.toStdString();
    }
    // As long as what follows, to the last byte, it is skipped.
    EXPECT_EQ(RtfReader::plainText("{\\rtf1 a\\bin3 xyz", 10), std::optional<QString>(QStringLiteral("a")));
    // A negative length skips nothing, and reading goes on with the b.
    EXPECT_EQ(RtfReader::plainText("{\\rtf1 a\\bin-5 b}", 10), std::optional<QString>(QStringLiteral("ab")));
}

/// The formats of a one-paragraph document, one per run of text.
std::vector<std::pair<QString, RtfCharFormat>> runs(const QByteArray& rtf)
{
    std::vector<std::pair<QString, RtfCharFormat>> out;
    const std::optional<RtfDocument> document = RtfReader::read(rtf);
    // An empty list stands for a refusal; callers check the number of runs before they index into
    // it.
    if (!document)
        return out;
    for (qsizetype i = 0; i < document->spans.size(); ++i) {
        const qsizetype start = document->spans[i].start;
        // A span stores only where it starts, so it runs to the start of the next one, and the
        // last runs to the end of the text. This relies on the spans being in order of position.
        const qsizetype end =
            i + 1 < document->spans.size() ? document->spans[i + 1].start : document->text.size();
        out.emplace_back(document->text.mid(start, end - start), document->spans[i].format);
    }
    return out;
}

RtfCharFormat format(void (*change)(RtfCharFormat&))
{
    RtfCharFormat f;
    f.fontSize = 24; // RTF's size when a document names none
    change(f);
    return f;
}

TEST(RtfReaderFormatTest, characterFormatting)
{
    const auto result =
        runs("{\\rtf1{\\fonttbl\\f0\\fnil .AppleSystemUIFont;\\f1\\fswiss Helvetica;}"
             "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
             "a\\b b\\b0\\i i\\i0\\ul u\\ulnone\\uld d\\ul0\\strike s\\strike0 "
             "\\f1 h\\f0\\fs40 big\\fs26 \\cf1 red\\cf0\\cb2 blue\\cb0\\highlight1 hl\\plain p}");
    const std::vector<std::pair<QString, RtfCharFormat>> expected{
        {QStringLiteral("a"), format([](RtfCharFormat&) {})},
        {QStringLiteral("b"), format([](RtfCharFormat& f) { f.bold = true; })},
        {QStringLiteral("i"), format([](RtfCharFormat& f) { f.italic = true; })},
        {QStringLiteral("ud"), format([](RtfCharFormat& f) { f.underline = true; })},
        {QStringLiteral("s"), format([](RtfCharFormat& f) { f.strike = true; })},
        {QStringLiteral("h"), format([](RtfCharFormat& f) { f.fontFamily = QStringLiteral("Helvetica"); })},
        {QStringLiteral("big"), format([](RtfCharFormat& f) { f.fontSize = 40; })},
        {QStringLiteral("red"), format([](RtfCharFormat& f) {
             // \fs26 was set before this word and lasts through the next two runs, until \plain
             // brings the size back to 24.
             f.fontSize = 26;
             f.foreground = qRgb(255, 0, 0);
         })},
        {QStringLiteral("blue"), format([](RtfCharFormat& f) {
             f.fontSize = 26;
             f.background = qRgb(0, 0, 255);
         })},
        {QStringLiteral("hl"), format([](RtfCharFormat& f) {
             f.fontSize = 26;
             f.background = qRgb(255, 0, 0);
         })},
        {QStringLiteral("p"), format([](RtfCharFormat&) {})},
    };
    ASSERT_EQ(result.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(result[i].first, expected[i].first);
        EXPECT_TRUE(result[i].second == expected[i].second) << "run " << i;
    }
}

TEST(RtfReaderFormatTest, badIndicesAndParametersGiveDefaultsAndClamps)
{
    const auto result = runs("{\\rtf1{\\fonttbl\\f0 Helvetica;}{\\colortbl;\\red1\\green2\\blue3;}"
                             "\\f99 a\\cf42 b\\cb-7 c\\fs999999999 d\\fs0 e"
                             "\\red300 f\\cf999999999999999999999 g}");
    ASSERT_EQ(result.size(), 3u);
    // \f99, \cf42, \cb-7 (clamped to entry 0, "auto") and the huge \cf are the defaults.
    EXPECT_EQ(result[0].first, QStringLiteral("abc"));
    EXPECT_TRUE(result[0].second.fontFamily.isEmpty());
    EXPECT_FALSE(result[0].second.foreground.has_value());
    EXPECT_FALSE(result[0].second.background.has_value());
    EXPECT_EQ(result[1].first, QStringLiteral("d"));
    EXPECT_EQ(result[1].second.fontSize, RtfCharFormat::maxFontSize);
    EXPECT_EQ(result[2].first, QStringLiteral("efg"));
    // \fs0 is raised to the smallest size; \red300 outside a colour table and the overlong \cf
    // change nothing after it, so e, f and g stay together.
    EXPECT_EQ(result[2].second.fontSize, RtfCharFormat::minFontSize);
}

TEST(RtfReaderFormatTest, hugeUnicodeSkipIsClamped)
{
    // \uc is clamped to 255 fallback bytes: the text after them shows.
    const QByteArray rtf = "{\\rtf1\\uc99999999 \\u233 " + QByteArray(255, '?') + "after}";
    EXPECT_EQ(RtfReader::plainText(rtf, 100), std::optional<QString>(QString::fromUtf8("éafter")));
}

TEST(RtfReaderFormatTest, privateUiFontsAreTheDefaultFont)
{
    // \deff1 makes font 1 the one for a, before any \f is seen in the text; b then switches to
    // font 0. Both names are private system fonts, so both letters have no family and join as ab.
    const auto result = runs("{\\rtf1\\deff1{\\fonttbl\\f0\\fnil .AppleSystemUIFont;\\f1\\fnil .SFNS-Regular;"
                             "\\f2 Menlo;}a\\f0 b\\f2 c}");
    ASSERT_EQ(result.size(), 2u);
    EXPECT_EQ(result[0].first, QStringLiteral("ab"));
    EXPECT_TRUE(result[0].second.fontFamily.isEmpty());
    EXPECT_EQ(result[1].second.fontFamily, QStringLiteral("Menlo"));
}

struct LinkCase
{
    const char* name;
    // Goes inside the \fldinst group as RTF, so a backslash meant for the field is escaped once
    // for RTF and once more for C++: \\\\o in the source is \\o in the document and \o in the
    // instruction.
    QByteArray instruction;
    QString anchor;
};

class RtfReaderLinkTest : public ::testing::TestWithParam<LinkCase>
{};

TEST_P(RtfReaderLinkTest, hyperlinkFieldsBecomeAnchors)
{
    const auto result =
        runs("{\\rtf1 a{\\field{\\*\\fldinst{" + GetParam().instruction + "}}{\\fldrslt{\\ul link}}}b}");
    ASSERT_EQ(result.size(), 3u);
    EXPECT_EQ(result[1].first, QStringLiteral("link"));
    EXPECT_EQ(result[1].second.anchor, GetParam().anchor);
    EXPECT_TRUE(result[1].second.underline);
    EXPECT_TRUE(result[2].second.anchor.isEmpty());
}

// withTooltip shows that the \o switch takes the quoted text after it, so the address is the
// second one, and localBookmark that \l puts a # before the bookmark's name. HYPERLINK must be a
// whole word: HYPERLINKS gives no anchor.
INSTANTIATE_TEST_SUITE_P(
    Table, RtfReaderLinkTest,
    ::testing::Values(LinkCase{"quoted", "HYPERLINK \"https://example.org/a b?c=1\"",
                               QStringLiteral("https://example.org/a b?c=1")},
                      LinkCase{"bare", " HYPERLINK https://example.org ",
                               QStringLiteral("https://example.org")},
                      LinkCase{"lowerCase", "hyperlink \"x:y\"", QStringLiteral("x:y")},
                      LinkCase{"withTooltip", "HYPERLINK \\\\o \"tip\" \"https://a.example\"",
                               QStringLiteral("https://a.example")},
                      LinkCase{"localBookmark", "HYPERLINK \\\\l \"_Toc1\"", QStringLiteral("#_Toc1")},
                      LinkCase{"escapedCharacters", "HYPERLINK \"https://a.example/\\uc0\\u233 \\{\\}\"",
                               QString::fromUtf8("https://a.example/é{}")},
                      LinkCase{"otherField", "PAGE \\\\* MERGEFORMAT", QString()},
                      LinkCase{"notQuiteHyperlink", "HYPERLINKS \"x\"", QString()}),
    [](const ::testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

TEST(RtfReaderFormatTest, paragraphsKeepTheirAlignment)
{
    // \qc holds until \pard resets it, which is why the third paragraph is left aligned again; the
    // four \par make five paragraphs.
    const std::optional<RtfDocument> document =
        RtfReader::read("{\\rtf1 left\\par\\qc centre\\par\\pard right? no\\par\\qr right\\par\\qj just}");
    ASSERT_TRUE(document.has_value());
    ASSERT_EQ(document->paragraphs.size(), 5);
    const RtfAlignment expected[] = {RtfAlignment::Left, RtfAlignment::Center, RtfAlignment::Left,
                                     RtfAlignment::Right, RtfAlignment::Justify};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(document->paragraphs[i].alignment, expected[i]) << i;
    // A paragraph's length leaves out the break that ends it.
    EXPECT_EQ(document->text.mid(document->paragraphs[3].start, document->paragraphs[3].length),
              QStringLiteral("right"));
}

} // namespace
