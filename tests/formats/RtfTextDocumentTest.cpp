/*
 * Checks both directions between RTF bytes and a QTextDocument: read() fills a document, write()
 * turns one into bytes, and plainText() gives its text. Two tables do most of the work. One builds
 * documents through a cursor, writes them and reads them back; the other starts from RTF files in
 * the test data, reads them and then makes the same trip. Both compare documents through
 * describe(), so a property it does not print goes unchecked in that comparison. The remaining
 * tests cover unset defaults, refused input, undo history, plain text and images.
 */
#include "formats/rtf/RtfTextDocument.h"

#include <QFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>

using namespace marbletray;

namespace {

QByteArray fixture(const char* name)
{
    QFile file(QStringLiteral(MARBLETRAY_TEST_DATA "/rtf/") + QLatin1String(name));
    // A fatal ASSERT only works in a function that returns void, so a file that does not open is
    // recorded as a failure and the test goes on with empty bytes.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

QString colorName(const QTextCharFormat& format, QTextFormat::Property property)
{
    // Reading the brush alone would not show that a colour is unset, because Qt answers a missing
    // brush with a default one whose colour is black, the same name an explicit black has.
    if (!format.hasProperty(property))
        return QStringLiteral("-");
    return format.brushProperty(property).color().name();
}

/// One line per fragment: what the codec carries of it, in words a failure message shows.
QStringList describe(const QTextDocument& document)
{
    QStringList lines;
    int index = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next(), ++index) {
        // The mask drops the vertical bits, so the number is 1 for left, 2 for right, 4 for
        // centred and 8 for justified.
        const Qt::Alignment alignment = block.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
        lines.append(QStringLiteral("paragraph %1 align %2").arg(index).arg(int(alignment)));
        // An empty paragraph has no fragments and shows up through its paragraph line alone, so
        // its alignment is still compared.
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            // Each arg() call fills the lowest marker still open, so the order of the calls has to
            // follow the order of the markers. The booleans print as 0 or 1, and a size, colour or
            // link that is not set prints as - to keep it apart from a set one.
            lines.append(QStringLiteral("  '%1' b%2 i%3 u%4 s%5 px %6 family %7 fg %8 bg %9 href %10")
                             .arg(it.fragment().text())
                             .arg(f.fontWeight() >= QFont::Bold)
                             .arg(f.fontItalic())
                             .arg(f.fontUnderline())
                             .arg(f.fontStrikeOut())
                             .arg(f.hasProperty(QTextFormat::FontPixelSize)
                                      ? QString::number(f.intProperty(QTextFormat::FontPixelSize))
                                      : QStringLiteral("-"))
                             .arg(f.fontFamilies().toStringList().join(QLatin1Char(',')))
                             .arg(colorName(f, QTextFormat::ForegroundBrush))
                             .arg(colorName(f, QTextFormat::BackgroundBrush))
                             .arg(f.isAnchor() ? f.anchorHref() : QStringLiteral("-")));
        }
    }
    return lines;
}

using Build = std::function<void(QTextCursor&)>;

// Starts from an empty format, so only what the change sets is present as a property and
// describe() shows the rest as unset.
QTextCharFormat charFormat(const std::function<void(QTextCharFormat&)>& change)
{
    QTextCharFormat format;
    change(format);
    return format;
}

struct AdapterCase
{
    const char* name;
    Build build;
};

class RtfTextDocumentRoundTripTest : public ::testing::TestWithParam<AdapterCase>
{};

TEST_P(RtfTextDocumentRoundTripTest, documentsComeBackAlike)
{
    QTextDocument original;
    QTextCursor cursor(&original);
    GetParam().build(cursor);

    const QByteArray rtf = RtfTextDocument::write(&original);
    EXPECT_EQ(RtfTextDocument::write(&original), rtf) << "the same document gives the same bytes";
    QTextDocument back;
    ASSERT_TRUE(RtfTextDocument::read(rtf, &back)) << rtf.constData();
    EXPECT_EQ(describe(back), describe(original)) << rtf.constData();
    EXPECT_EQ(RtfTextDocument::plainText(&back), RtfTextDocument::plainText(&original));
    // Writing the copy must give the same bytes again. A detail lost or added in reading that
    // describe() does not print can still show here.
    EXPECT_EQ(RtfTextDocument::write(&back), rtf);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RtfTextDocumentRoundTripTest,
    ::testing::Values(
        AdapterCase{"plain", [](QTextCursor& c) { c.insertText(QStringLiteral("Just text.")); }},
        AdapterCase{
            "styles",
            [](QTextCursor& c) {
                c.insertText(QStringLiteral("plain "));
                // The styled runs touch without spaces between them, so a style that starts or
                // ends one character off would move text from one fragment to another.
                c.insertText(QStringLiteral("bold"),
                             charFormat([](auto& f) { f.setFontWeight(QFont::Bold); }));
                c.insertText(QStringLiteral("italic"), charFormat([](auto& f) { f.setFontItalic(true); }));
                c.insertText(QStringLiteral("under"), charFormat([](auto& f) { f.setFontUnderline(true); }));
                c.insertText(QStringLiteral("struck"), charFormat([](auto& f) { f.setFontStrikeOut(true); }));
                c.insertText(QStringLiteral("all"), charFormat([](auto& f) {
                                 f.setFontWeight(QFont::Bold);
                                 f.setFontItalic(true);
                                 f.setFontUnderline(true);
                                 f.setFontStrikeOut(true);
                             }));
            }},
        AdapterCase{"sizes",
                    [](QTextCursor& c) {
                        // Every size gets its own text and so its own fragment. 12 px has to come
                        // back as a set size although RTF's default of 24 half-points is 12
                        // points: describe() prints 12 for it and - for no size.
                        for (int px : {1, 8, 12, 14, 24, 72, 500}) {
                            c.insertText(QStringLiteral("%1px ").arg(px), charFormat([px](auto& f) {
                                             f.setProperty(QTextFormat::FontPixelSize, px);
                                         }));
                        }
                    }},
        AdapterCase{"colours",
                    [](QTextCursor& c) {
                        c.insertText(QStringLiteral("red"),
                                     charFormat([](auto& f) { f.setForeground(QColor(255, 0, 0)); }));
                        c.insertText(QStringLiteral("marked"),
                                     charFormat([](auto& f) { f.setBackground(QColor(255, 255, 0)); }));
                        c.insertText(QStringLiteral("both"), charFormat([](auto& f) {
                                         // Six different component values make swapped channels or
                                         // swapped roles visible.
                                         f.setForeground(QColor(1, 2, 3));
                                         f.setBackground(QColor(250, 251, 252));
                                     }));
                    }},
        AdapterCase{"fonts",
                    [](QTextCursor& c) {
                        c.insertText(QStringLiteral("mono"), charFormat([](auto& f) {
                                         f.setFontFamilies(QStringList{QStringLiteral("DejaVu Sans Mono")});
                                     }));
                        c.insertText(QStringLiteral(" default"));
                    }},
        AdapterCase{"links",
                    [](QTextCursor& c) {
                        c.insertText(QStringLiteral("See "));
                        c.insertText(QStringLiteral("the site"), charFormat([](auto& f) {
                                         f.setAnchor(true);
                                         // Braces open and close groups in RTF, so the ones in the
                                         // address need escaping inside the field's instruction,
                                         // or the address would not come back whole.
                                         f.setAnchorHref(QStringLiteral("https://example.org/a?b=1&c={2}"));
                                         f.setFontUnderline(true);
                                     }));
                        c.insertText(QStringLiteral("."));
                    }},
        AdapterCase{"listsAndAlignment",
                    [](QTextCursor& c) {
                        // The markers are typed text, tab, bullet, tab, and not a Qt list, so they
                        // have to survive as characters.
                        c.insertText(QString::fromUtf8("\t•\tMilk"));
                        c.insertBlock();
                        c.insertText(QString::fromUtf8("\t•\tBread"));
                        QTextBlockFormat centred;
                        centred.setAlignment(Qt::AlignHCenter);
                        c.insertBlock(centred);
                        c.insertText(QStringLiteral("centred"));
                        QTextBlockFormat right;
                        right.setAlignment(Qt::AlignRight);
                        // This paragraph gets no text. Its alignment has to come back all the
                        // same, and must not be replaced by that of the justified one after it.
                        c.insertBlock(right);
                        QTextBlockFormat justified;
                        justified.setAlignment(Qt::AlignJustify);
                        c.insertBlock(justified);
                        c.insertText(QStringLiteral("justified after an empty right paragraph"));
                    }},
        AdapterCase{"emojiAndCjk",
                    [](QTextCursor& c) {
                        // These emoji lie outside the 16-bit range, so each is two UTF-16 units,
                        // and the skin tone and the joiners make sequences of several code points.
                        // Losing or splitting one unit would change the text.
                        c.insertText(QString::fromUtf8("😀 👍🏽 👨‍👩‍👧 "));
                        c.insertText(QString::fromUtf8("日本語 한국어 中文"),
                                     charFormat([](auto& f) { f.setFontWeight(QFont::Bold); }));
                    }},
        AdapterCase{"bracesAndBreaks",
                    [](QTextCursor& c) {
                        // Characters that are RTF syntax when written raw: \b would turn on bold
                        // and \par end the paragraph, and both must come back as plain characters.
                        c.insertText(QString::fromUtf8("{a} \\b\\ }{ \\par"));
                        // Qt's line separator breaks the line inside a paragraph; were it written
                        // as a paragraph end, the copy would have one block more.
                        c.insertText(QString(QChar::LineSeparator));
                        c.insertText(QString::fromUtf8("after a line break, a\u00A0non-breaking space"));
                    }}),
    [](const ::testing::TestParamInfo<AdapterCase>& info) { return std::string(info.param.name); });

TEST(RtfTextDocumentTest, defaultTextStaysDefault)
{
    // The editor's palette colour and default font must apply to text in the default style.
    QTextDocument document;
    ASSERT_TRUE(RtfTextDocument::read(fixture("cocoa-list.rtf"), &document));
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            // The checks ask if a property is present, not what it holds, because even a colour
            // equal to the default would fix the text to it and stop the palette from applying.
            const QTextCharFormat format = it.fragment().charFormat();
            EXPECT_FALSE(format.hasProperty(QTextFormat::ForegroundBrush))
                << it.fragment().text().toStdString();
            EXPECT_FALSE(format.hasProperty(QTextFormat::FontFamilies)) << it.fragment().text().toStdString();
            EXPECT_FALSE(format.hasProperty(QTextFormat::FontPixelSize))
                << it.fragment().text().toStdString();
        }
    }
}

struct FixtureCase
{
    const char* file;
    QString plainText;
    /// Lines of describe() the document must contain.
    QStringList lines;
};

class RtfTextDocumentFixtureTest : public ::testing::TestWithParam<FixtureCase>
{};

TEST_P(RtfTextDocumentFixtureTest, readsTheFixture)
{
    QTextDocument document;
    ASSERT_TRUE(RtfTextDocument::read(fixture(GetParam().file), &document));
    EXPECT_EQ(RtfTextDocument::plainText(&document), GetParam().plainText);
    const QStringList lines = describe(document);
    for (const QString& line : GetParam().lines)
        EXPECT_TRUE(lines.contains(line)) << line.toStdString() << "\nin\n"
                                          << lines.join(QLatin1Char('\n')).toStdString();
    // What we write of it reads back as the same document.
    const QByteArray rtf = RtfTextDocument::write(&document);
    QTextDocument again;
    ASSERT_TRUE(RtfTextDocument::read(rtf, &again));
    EXPECT_EQ(describe(again), lines);
    // The fixture's own bytes are not compared with ours; what counts is that the first written
    // form reproduces itself.
    EXPECT_EQ(RtfTextDocument::write(&again), rtf);
}

// Paragraphs count from 0, so paragraph 4 in cocoa-note.rtf is the fifth, with the empty one
// counted, and align 4 is Qt::AlignHCenter. Two spaces after the word family mean that no family
// is set.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, RtfTextDocumentFixtureTest,
    ::testing::Values(
        FixtureCase{
            "cocoa-note.rtf",
            QStringLiteral("Shopping list\n\nPlain Helvetica Neue, bold and italic.\n"
                           "Red text then underlined, struck and marked.\nCentered big"),
            {QStringLiteral("  'Shopping list' b0 i0 u0 s0 px - family  fg - bg - href -"),
             QStringLiteral(
                 "  'Plain Helvetica Neue, ' b0 i0 u0 s0 px - family HelveticaNeue fg - bg - href -"),
             QStringLiteral("  'bold' b1 i0 u0 s0 px - family HelveticaNeue-Bold fg - bg - href -"),
             QStringLiteral("  'italic' b0 i1 u0 s0 px - family HelveticaNeue fg - bg - href -"),
             QStringLiteral("  'Red text' b0 i0 u0 s0 px - family HelveticaNeue fg #fb0207 bg - href -"),
             QStringLiteral("  'underlined' b0 i0 u1 s0 px - family HelveticaNeue fg - bg - href -"),
             QStringLiteral("  'struck' b0 i0 u0 s1 px - family HelveticaNeue fg - bg - href -"),
             QStringLiteral("  'marked' b0 i0 u0 s0 px - family HelveticaNeue fg - bg #fffb00 href -"),
             QStringLiteral("paragraph 4 align 4"),
             // \cb1 (white) after the marked word lasts to the end.
             QStringLiteral("  'big' b0 i0 u0 s0 px 24 family  fg - bg #ffffff href -")}},
        FixtureCase{"cocoa-list.rtf",
                    QString::fromUtf8("\t•\tMilk\n\t•\tBread\nAfter the list"),
                    {QString::fromUtf8("  '\t•\tMilk' b0 i0 u0 s0 px - family  fg - bg - href -")}},
        FixtureCase{"cocoa-unicode.rtf",
                    QString::fromUtf8("Café coûte 5\u00A0€ – {braces} \\ back\n日本語のテキスト\n😀🍳 done"),
                    {QString::fromUtf8("  '😀🍳' b0 i0 u0 s0 px - family AppleColorEmoji fg - bg - href -")}},
        FixtureCase{"cocoa-link.rtf",
                    QStringLiteral("See the site for more."),
                    {QStringLiteral("  'the site' b0 i0 u1 s0 px - family  fg #0000e9 bg - href "
                                    "https://example.org/a?b=1&c=2"),
                     QStringLiteral("  ' for more.' b0 i0 u0 s0 px - family  fg - bg - href -")}},
        FixtureCase{"mac-roman.rtf",
                    QString::fromUtf8("café € 10 • item “quoted”"),
                    {QString::fromUtf8(
                        "  'café € 10 • item “quoted”' b0 i0 u0 s0 px 12 family Geneva fg - bg - href -")}},
        FixtureCase{
            "word-styles.rtf",
            QString::fromUtf8("Normal bold red marked\n\nArial 14 € euro 😀\n"),
            {QStringLiteral("  'bold' b1 i0 u0 s0 px 11 family Calibri fg - bg - href -"),
             QStringLiteral("  'red' b0 i0 u0 s0 px 11 family Calibri fg #ff0000 bg - href -"),
             QStringLiteral("  'marked' b0 i0 u0 s0 px 11 family Calibri fg - bg #ffff00 href -"),
             QString::fromUtf8("  'Arial 14 € euro 😀' b0 i0 u0 s0 px 14 family Arial fg - bg - href -")}}),
    [](const ::testing::TestParamInfo<FixtureCase>& info) {
        std::string name = info.param.file;
        // Test names may hold only letters, digits and underscores, so the dash and the dot go:
        // cocoa-note.rtf becomes cocoanotertf. remove_if only moves the kept characters to the
        // front, and erase cuts off the rest.
        name.erase(std::remove_if(name.begin(), name.end(), [](char c) { return !std::isalnum(c); }),
                   name.end());
        return name;
    });

TEST(RtfTextDocumentTest, bytesThatAreNotRtfLeaveTheDocumentAlone)
{
    QTextDocument document;
    document.setPlainText(QStringLiteral("kept"));
    // The last input has a proper header but opens 301 groups with the outer one counted, above
    // the reader's cap of 256, so the header alone cannot decide it. The document must not have
    // been cleared by the time it is refused.
    for (const QByteArray& bytes :
         {QByteArray("plain text"), QByteArray(), QByteArray("{\\rtf1 ") + QByteArray(300, '{')}) {
        EXPECT_FALSE(RtfTextDocument::read(bytes, &document));
        EXPECT_EQ(document.toPlainText(), QStringLiteral("kept"));
    }
}

TEST(RtfTextDocumentTest, readingClearsTheUndoHistory)
{
    QTextDocument document;
    QTextCursor(&document).insertText(QStringLiteral("typed"));
    ASSERT_TRUE(document.isUndoAvailable());
    ASSERT_TRUE(RtfTextDocument::read("{\\rtf1 loaded}", &document));
    EXPECT_FALSE(document.isUndoAvailable());
    // The history is emptied, not switched off: later edits can still be undone.
    EXPECT_TRUE(document.isUndoRedoEnabled());
    EXPECT_EQ(document.toPlainText(), QStringLiteral("loaded"));
}

TEST(RtfTextDocumentTest, plainTextJoinsParagraphsAndKeepsNonBreakingSpaces)
{
    QTextDocument document;
    QTextCursor cursor(&document);
    cursor.insertText(QString::fromUtf8("one\u00A0two"));
    cursor.insertText(QString(QChar::LineSeparator));
    cursor.insertText(QStringLiteral("three"));
    cursor.insertBlock();
    cursor.insertBlock();
    cursor.insertText(QStringLiteral("five"));
    // A line separator and a paragraph end both become one line feed, and the two insertBlock()
    // calls in a row leave an empty paragraph, hence the two line feeds before five. toPlainText()
    // would not do here, as it turns non-breaking spaces into plain ones.
    EXPECT_EQ(RtfTextDocument::plainText(&document), QString::fromUtf8("one\u00A0two\nthree\n\nfive"));
}

TEST(RtfTextDocumentTest, imagesAreNotCarried)
{
    QTextDocument document;
    QTextCursor cursor(&document);
    cursor.insertText(QStringLiteral("before "));
    QTextImageFormat image;
    image.setName(QStringLiteral("data:image/png;base64,"));
    // Qt holds the image's place in the text with the object replacement character U+FFFC.
    cursor.insertImage(image);
    cursor.insertText(QStringLiteral(" after"));
    // That character is dropped and nothing takes its place; the two spaces are the ones typed
    // before and after the image.
    EXPECT_EQ(RtfTextDocument::plainText(&document), QStringLiteral("before  after"));
    QTextDocument back;
    ASSERT_TRUE(RtfTextDocument::read(RtfTextDocument::write(&document), &back));
    EXPECT_EQ(back.toPlainText(), QStringLiteral("before  after"));
}

} // namespace
