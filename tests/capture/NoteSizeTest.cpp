#include "model/NoteSize.h"

#include "formats/rtf/RtfReader.h"
#include "formats/rtf/RtfTextDocument.h"

#include <QRandomGenerator>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace marbletray {

namespace NoteSize {
void PrintTo(const Measure& measure, std::ostream* out)
{
    *out << measure.bytes << " bytes, longest paragraph " << measure.longestParagraphBytes;
}
} // namespace NoteSize

namespace {

std::string escaped(const QString& text)
{
    std::string out;
    for (const QChar c : text) {
        out += c.unicode() >= 0x20 && c.unicode() < 0x7F
                   ? std::string(1, char(c.unicode()))
                   : "\\u" + QString::number(c.unicode(), 16).toStdString();
    }
    return out;
}

/// What a note stores of `document`, measured the plain way: its plain text, in UTF-8, and
/// the longest of its lines.
NoteSize::Measure stored(const QTextDocument& document)
{
    const QByteArray text = RtfTextDocument::plainText(&document).toUtf8();
    NoteSize::Measure measure{text.size(), 0, document.blockCount()};
    // Line breaks inside a paragraph are stored as "\n" too: the paragraphs are the blocks.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QTextDocument one;
        QTextCursor(&one).insertText(block.text());
        measure.longestParagraphBytes =
            std::max<qint64>(measure.longestParagraphBytes, RtfTextDocument::plainText(&one).toUtf8().size());
    }
    return measure;
}

std::unique_ptr<QTextDocument> documentOf(const QString& text)
{
    auto document = std::make_unique<QTextDocument>();
    document->setPlainText(text);
    return document;
}

/// Characters that a measure could get wrong: each kind of break, multi-byte text, a
/// surrogate pair and its halves alone, controls a note drops, the object and frame marks.
const QList<QString> pieces = {
    QStringLiteral("a"),    QStringLiteral("word "), QStringLiteral("\n"),   QStringLiteral("\r"),
    QStringLiteral("\r\n"), QStringLiteral("\t"),    QString(QChar(0x2028)), QString(QChar(0x2029)),
    QStringLiteral("é"),    QStringLiteral("中"),    QStringLiteral("😀"),    QString(QChar(0xD83D)),
    QString(QChar(0xDE00)), QString(QChar(0)),       QString(QChar(0x1B)),   QString(QChar(0x7F)),
    QString(QChar(0xFFFC)), QString(QChar(0xFDD0)),  QString(QChar(0xFDD1)), QString(QChar(0xA0)),
};

QString randomText(QRandomGenerator& random, int pieceCount)
{
    QString text;
    for (int i = 0; i < pieceCount; ++i) {
        text += pieces.at(random.bounded(pieces.size()));
    }
    return text;
}

struct TextCase
{
    const char* name;
    QString text;
    NoteSize::Measure expected;
};

class NoteSizeTextTest : public ::testing::TestWithParam<TextCase>
{};

TEST_P(NoteSizeTextTest, IsWhatTheNoteStoresOfTheEditorsDocument)
{
    const TextCase& c = GetParam();
    EXPECT_EQ(NoteSize::ofText(c.text), c.expected);
    const auto document = documentOf(c.text);
    EXPECT_EQ(NoteSize::ofDocument(*document), c.expected);
    EXPECT_EQ(stored(*document), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NoteSizeTextTest,
    ::testing::Values(
        TextCase{"Empty", QString(), {0, 0, 1}}, TextCase{"OneLine", QStringLiteral("hello"), {5, 5, 1}},
        TextCase{"Lines", QStringLiteral("ab\ncde\nf"), {8, 3, 3}},
        TextCase{"CrLfIsOneBreak", QStringLiteral("ab\r\ncde"), {6, 3, 2}},
        TextCase{"LoneCr", QStringLiteral("ab\rcde"), {6, 3, 2}},
        TextCase{"ParagraphSeparator", QStringLiteral("ab") + QChar(0x2029) + QStringLiteral("c"), {4, 2, 2}},
        // A line break inside a paragraph is stored as "\n" and ends no paragraph.
        TextCase{"LineSeparator", QStringLiteral("ab") + QChar(0x2028) + QStringLiteral("c"), {4, 4, 1}},
        TextCase{"MultiByte", QStringLiteral("é中😀"), {9, 9, 1}},
        TextCase{"LoneHalf", QString(QChar(0xD83D)) + QStringLiteral("a"), {4, 4, 1}},
        TextCase{"DroppedControls", QStringLiteral("a") + QChar(0) + QChar(0x1B) + QChar(0xFFFC), {1, 1, 1}},
        TextCase{"FrameMarksBreak", QStringLiteral("ab") + QChar(0xFDD0) + QStringLiteral("c"), {4, 2, 2}},
        TextCase{"TrailingBreak", QStringLiteral("abc\n"), {4, 3, 2}}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

// The editor measures the rich text it read into its document; sync and Export… measure the
// reader's reading of it, for the same rule: both must agree.
TEST(NoteSizeTest, AReadersDocumentMeasuresAsTheDocumentTheEditorMakesOfIt)
{
    for (const QByteArray& rtf :
         {QByteArrayLiteral("{\\rtf1 }"), QByteArrayLiteral("{\\rtf1 one\\par two words\\par}"),
          QByteArrayLiteral("{\\rtf1 a long line\\line broken\\par b}"),
          QByteArrayLiteral(
              "{\\rtf1\\ansi caf\\'e9 \\u8364? \\u-10179?\\u-8704?\\uc0\\u55357 x\\par\\par end}"),
          QByteArrayLiteral("{\\rtf1 x{\\pict 00}y\\tab z\\~}")}) {
        SCOPED_TRACE(rtf.toStdString());
        const std::optional<RtfDocument> read = RtfReader::read(rtf);
        ASSERT_TRUE(read);
        QTextDocument document;
        ASSERT_TRUE(RtfTextDocument::read(rtf, &document));
        EXPECT_EQ(NoteSize::ofDocument(*read), NoteSize::ofDocument(document));
        EXPECT_EQ(NoteSize::ofDocument(*read), stored(document));
    }
}

TEST(NoteSizeTest, MeasuresEveryTextAsTheNoteStoresIt)
{
    QRandomGenerator random(20261217);
    for (int round = 0; round < 2000; ++round) {
        const QString text = randomText(random, random.bounded(0, 40));
        const auto document = documentOf(text);
        const NoteSize::Measure expected = stored(*document);
        ASSERT_EQ(NoteSize::ofText(text), expected) << "round " << round;
        ASSERT_EQ(NoteSize::ofDocument(*document), expected) << "round " << round;
    }
}

/// The document once `inserted` replaced the selection from `from` to `to`.
std::unique_ptr<QTextDocument> inserting(const QString& text, int from, int to, const QString& inserted)
{
    auto document = documentOf(text);
    QTextCursor cursor(document.get());
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    cursor.insertText(inserted);
    return document;
}

/// A random selection of `document`, from `*from` to `*to`, as a user's cursor makes one:
/// never between the halves of a surrogate pair.
QTextCursor randomSelection(QTextDocument& document, QRandomGenerator& random, int* from, int* to)
{
    const QString raw = document.toRawText();
    const auto outOfPair = [&raw](int position) {
        return position > 0 && position < raw.size() && raw.at(position - 1).isHighSurrogate() &&
                       raw.at(position).isLowSurrogate()
                   ? position + 1
                   : position;
    };
    *from = outOfPair(random.bounded(int(raw.size()) + 1));
    *to = outOfPair(random.bounded(int(raw.size()) + 1));
    if (*from > *to) {
        std::swap(*from, *to);
    }
    QTextCursor cursor(&document);
    cursor.setPosition(*from);
    cursor.setPosition(*to, QTextCursor::KeepAnchor);
    return cursor;
}

TEST(NoteSizeTest, AnInsertionIsMeasuredAsTheDocumentItMakes)
{
    QRandomGenerator random(17122026);
    for (int round = 0; round < 3000; ++round) {
        const QString text = randomText(random, random.bounded(0, 30));
        const QString inserted = randomText(random, random.bounded(0, 12));
        const auto document = documentOf(text);
        int from = 0;
        int to = 0;
        const QTextCursor cursor = randomSelection(*document, random, &from, &to);
        const NoteSize::Measure expected = stored(*inserting(text, from, to, inserted));
        ASSERT_EQ(NoteSize::afterInsertion(cursor, QStringView(inserted)), expected)
            << "\"" << escaped(text) << "\" from " << from << " to " << to << ": \"" << escaped(inserted)
            << "\"";
        const auto insertedDocument = documentOf(inserted);
        ASSERT_EQ(NoteSize::afterInsertion(cursor, *insertedDocument), expected) << "round " << round;
    }
}

TEST(NoteSizeTest, TypingIsMeasuredAsTheDocumentItMakesFromTheParagraphsItTouches)
{
    QRandomGenerator random(1712);
    for (int round = 0; round < 3000; ++round) {
        const QString text = randomText(random, random.bounded(0, 30));
        const QString typed = randomText(random, random.bounded(0, 4));
        const auto document = documentOf(text);
        int from = 0;
        int to = 0;
        const QTextCursor cursor = randomSelection(*document, random, &from, &to);
        const int firstBlock = document->findBlock(from).blockNumber();
        const auto made = inserting(text, from, to, typed);
        // The paragraphs the typing leaves where it went.
        qint64 longest = 0;
        const int count = documentOf(typed)->blockCount();
        for (int n = firstBlock; n < firstBlock + count; ++n) {
            QTextDocument one;
            QTextCursor(&one).insertText(made->findBlockByNumber(n).text());
            longest = std::max<qint64>(longest, RtfTextDocument::plainText(&one).toUtf8().size());
        }
        const NoteSize::Measure measured =
            NoteSize::afterTyping(cursor, QStringView(typed), NoteSize::ofDocument(*document).bytes);
        ASSERT_EQ(measured, (NoteSize::Measure{stored(*made).bytes, longest, made->blockCount()}))
            << "\"" << escaped(text) << "\" from " << from << " to " << to << ": \"" << escaped(typed)
            << "\"";
    }
}

/// `bytes` bytes of lines of `lineBytes` bytes each (with their break), the last one cut.
QString linesOf(qint64 bytes, qint64 lineBytes)
{
    QString line(lineBytes - 1, QLatin1Char('x'));
    line += QLatin1Char('\n');
    QString text;
    while (text.size() < bytes) {
        text += line;
    }
    text.truncate(bytes);
    return text;
}

/// The rich text of `paragraphs` empty paragraphs, as another program writes it.
QByteArray emptyParagraphsRtf(qint64 paragraphs)
{
    QByteArray rtf = "{\\rtf1\\ansi ";
    for (qint64 i = 1; i < paragraphs; ++i) {
        rtf += "\\par\n";
    }
    return rtf + '}';
}

struct CostCase
{
    const char* name;
    std::optional<QString> plainText;
    std::optional<QByteArray> rtf;
    bool editable;
};

class NoteSizeCostTest : public ::testing::TestWithParam<CostCase>
{};

// What the editor takes is what Qt lays out in time: as many bytes in many short paragraphs
// cost the layout far more than in lines of 80, and are refused, by the one rule that the
// editor, Export… and sync ask.
TEST_P(NoteSizeCostTest, TheEditorTakesWhatItsLayoutAffords)
{
    const CostCase& c = GetParam();
    const NoteSize::Opening opening = NoteSize::opening(c.plainText, c.rtf);
    EXPECT_EQ(opening.editable(), c.editable);
    if (!c.editable) {
        EXPECT_EQ(opening.reason, NoteSize::Opening::Reason::TooLarge);
    }
}

constexpr qint64 mebibyte = 1024 * 1024;

INSTANTIATE_TEST_SUITE_P(
    Shapes, NoteSizeCostTest,
    ::testing::Values(
        CostCase{"AMebibyteInLinesOf80", linesOf(mebibyte, 81), std::nullopt, true},
        CostCase{"AMebibyteOfOneLetterLines", linesOf(mebibyte, 2), std::nullopt, false},
        CostCase{"AMebibyteOfEmptyLines", QString(mebibyte, QLatin1Char('\n')), std::nullopt, false},
        CostCase{"EmptyLinesWithAsManyParagraphsOfRichText", QString(mebibyte, QLatin1Char('\n')),
                 emptyParagraphsRtf(mebibyte + 1), false},
        // The rich text alone, its plain text small: what the editor would lay out is the rich text.
        CostCase{"RichTextOfManyParagraphsBesideAShortPlainText", QStringLiteral("short"),
                 emptyParagraphsRtf(mebibyte + 1), false},
        CostCase{"AsManyParagraphsAsItTakes", QString(NoteSize::maxParagraphs - 1, QLatin1Char('\n')),
                 std::nullopt, true},
        CostCase{"OneParagraphMore", QString(NoteSize::maxParagraphs, QLatin1Char('\n')), std::nullopt,
                 false}),
    [](const ::testing::TestParamInfo<CostCase>& info) { return std::string(info.param.name); });

TEST(NoteSizeTest, SizesAreSaidRoundedUp)
{
    EXPECT_EQ(NoteSize::mebibytes(NoteSize::maxTextBytes), 1);
    EXPECT_EQ(NoteSize::mebibytes(NoteSize::maxTextBytes + 1), 2);
    EXPECT_EQ(NoteSize::kibibytes(NoteSize::maxParagraphBytes), 8);
    EXPECT_EQ(NoteSize::kibibytes(NoteSize::maxParagraphBytes + 1), 9);
    EXPECT_EQ(NoteSize::kibibytes(0), 0);
}

} // namespace
} // namespace marbletray
