/*
 * Checks the text RtfTextReader::plainText extracts, first with a table of small documents that
 * each run as their own test, then with input that is not RTF, very deep nesting and the caps set
 * through Limits.
 */
#include "platform/RtfTextReader.h"

#include <gtest/gtest.h>

using namespace marbletray;

namespace {

struct RtfCase
{
    // Becomes part of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    QByteArray rtf;
    QString text;
};

class RtfTextReaderTest : public ::testing::TestWithParam<RtfCase>
{};

TEST_P(RtfTextReaderTest, readsThePlainText)
{
    const std::optional<QString> text = RtfTextReader::plainText(GetParam().rtf);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, GetParam().text);
}

// Some rows need arithmetic. In negativeUnicode, -10179 + 65536 is 0xD83D and -8704 + 65536 is
// 0xDE00, a surrogate pair for U+1F600. In binSkipsItsBytes the three bytes after the space,
// "{}}", are data, so their braces close nothing and "b" is still text.
INSTANTIATE_TEST_SUITE_P(
    Table, RtfTextReaderTest,
    ::testing::Values(
        RtfCase{"plain", "{\\rtf1\\ansi Hello}", QStringLiteral("Hello")},
        RtfCase{"paragraphs", "{\\rtf1 one\\par two\\line three\\tab four}",
                QStringLiteral("one\ntwo\nthree\tfour")},
        RtfCase{"escapedSymbols", "{\\rtf1 a\\{b\\}c\\\\d}", QStringLiteral("a{b}c\\d")},
        RtfCase{"hexInCp1252", "{\\rtf1\\ansi\\ansicpg1252 caf\\'e9 \\'80}", QString::fromUtf8("café €")},
        RtfCase{"unicodeWithFallback", "{\\rtf1 \\u8364?x}", QString::fromUtf8("€x")},
        RtfCase{"negativeUnicode", "{\\rtf1 \\u-10179?\\u-8704?}", QString::fromUtf8("\xF0\x9F\x98\x80")},
        RtfCase{"unicodeSkipTwo", "{\\rtf1\\uc2 \\u233\\'65\\'65!}", QString::fromUtf8("é!")},
        RtfCase{"unicodeSkipZero", "{\\rtf1\\uc0 \\u233 x}", QString::fromUtf8("éx")},
        RtfCase{"tablesSkipped",
                "{\\rtf1{\\fonttbl{\\f0 Helvetica;}}{\\colortbl;\\red0\\green0\\blue0;}Body}",
                QStringLiteral("Body")},
        RtfCase{"ignorableDestination", "{\\rtf1 a{\\*\\generator Writer;}b}", QStringLiteral("ab")},
        RtfCase{"pictureSkipped", "{\\rtf1 x{\\pict\\pngblip 89504e47}y}", QStringLiteral("xy")},
        RtfCase{"binSkipsItsBytes", QByteArray("{\\rtf1 a\\bin3 {}}b}"), QStringLiteral("ab")},
        RtfCase{"binPastTheEnd", "{\\rtf1 a\\bin999 xyz", QStringLiteral("a")},
        RtfCase{"specialCharacters", "{\\rtf1 \\emdash\\endash\\bullet\\ldblquote q\\rdblquote\\~}",
                QString::fromUtf8("—–•“q”\u00A0")},
        RtfCase{"fileLineBreaksAreNotText", "{\\rtf1 a\r\nb}", QStringLiteral("ab")},
        RtfCase{"unterminated", "{\\rtf1 open {{{ text", QStringLiteral("open  text")}),
    [](const ::testing::TestParamInfo<RtfCase>& info) { return std::string(info.param.name); });

// Leading white space is accepted, and a document without text gives an empty string, not an
// absent one.
TEST(RtfTextReaderLimitsTest, notRtfIsNone)
{
    EXPECT_FALSE(RtfTextReader::plainText("hello").has_value());
    EXPECT_FALSE(RtfTextReader::plainText("").has_value());
    EXPECT_FALSE(RtfTextReader::plainText("{\\rt").has_value());
    EXPECT_TRUE(RtfTextReader::plainText("  \n{\\rtf1}").has_value());
}

TEST(RtfTextReaderLimitsTest, aMillionNestedGroupsAreReadInOnePass)
{
    // A reader that recursed for each group could exhaust the stack at this depth.
    const int depth = 1000000;
    QByteArray rtf = "{\\rtf1 start";
    rtf += QByteArray(depth, '{');
    rtf += "deep";
    rtf += QByteArray(depth, '}');
    rtf += "end}";
    const std::optional<QString> text = RtfTextReader::plainText(rtf);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, QStringLiteral("startdeepend"));
}

TEST(RtfTextReaderLimitsTest, outputIsCapped)
{
    QByteArray rtf = "{\\rtf1 ";
    rtf += QByteArray(5000, 'x');
    rtf += "}";
    RtfTextReader::Limits limits;
    limits.maxOutputChars = 100;
    const std::optional<QString> text = RtfTextReader::plainText(rtf, limits);
    ASSERT_TRUE(text.has_value());
    // Reaching the cap cuts the text short; it does not make the read fail.
    EXPECT_EQ(text->size(), 100);
}

TEST(RtfTextReaderLimitsTest, skippedGroupsDeeperThanTheCapStaySkipped)
{
    RtfTextReader::Limits limits;
    // Both inner runs of braces reach depth 7, far past this cap. Closing braces must still match
    // up there, or skipping would end too early and show "hidden", or too late and lose "b".
    limits.maxDepth = 3;
    const std::optional<QString> text =
        RtfTextReader::plainText("{\\rtf1 a{\\fonttbl{{{{{hidden}}}}}}b{{{{{{shown}}}}}}c}", limits);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, QStringLiteral("abshownc"));
}

} // namespace
