/*
 * Checks what the user is told when an export or a sync file is too large. Sizes are compared with
 * their wording in English and French, then the message for a sync file is tried on both sides of
 * the bound for keeping a copy. The last part builds trees of notes around the note editor's limit
 * and compares the advice at the end of the refusal, which depends on which notes are largest and
 * whether the editor can still change them. Each test installs a string table first, since the
 * expected words come from it.
 */
#include "sync/ExportLimit.h"

#include "formats/rtf/RtfReader.h"
#include "model/NoteSize.h"

#include "platform/look/PlainText.h"
#include "support/InstalledStrings.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace marbletray {
namespace {

// The one is widened to 64 bits before the shift; a plain `int` could not hold the result for a
// tebibyte.
constexpr qint64 mebibyte = qint64(1) << 20;
constexpr qint64 gibibyte = qint64(1) << 30;
constexpr qint64 tebibyte = qint64(1) << 40;

/// A size and how each table says it.
struct SizeCase
{
    const char* name;
    qint64 bytes;
    // Both wordings are UTF-8 and are read with `fromUtf8`. They differ in the unit and in the
    // decimal sign, as in `1.1 GiB` and `1,1 Gio`.
    const char* english;
    const char* french;
};

class ExportLimitSizeTest : public ::testing::TestWithParam<SizeCase>
{};

// Rounded up, so that a size past a limit never reads as the limit; each unit up to 1023 of
// it, then the next one, with one decimal where it is not whole.
TEST_P(ExportLimitSizeTest, IsSaidInTheUnitThatFitsAndNeverBelowItself)
{
    for (const QLocale::Language language : test::tableLanguages) {
        const test::InstalledStrings strings(language);
        // Stops the test when the table is not in place, since the comparison below would then say
        // nothing about that language.
        ASSERT_TRUE(strings.isInstalled());
        const char* expected = language == QLocale::French ? GetParam().french : GetParam().english;
        EXPECT_EQ(ExportLimit::sizeText(GetParam().bytes), QString::fromUtf8(expected))
            << (language == QLocale::French ? "French" : "English");
    }
}

// The rows sit on the edges of the rounding. 64 MiB and one byte is said as 65 MiB. One byte short
// of a gibibyte rounds up to 1024 MiB, which is past 1023 and so becomes 1 GiB. One byte over it
// goes up to the next tenth, 1.1 GiB. Tebibytes are the last unit, so 2000 of them stay 2000 TiB.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExportLimitSizeTest,
    ::testing::Values(SizeCase{"OneByte", 1, "1 MiB", "1 Mio"},
                      SizeCase{"TheLimit", 64 * mebibyte, "64 MiB", "64 Mio"},
                      SizeCase{"OneBytePastTheLimit", 64 * mebibyte + 1, "65 MiB", "65 Mio"},
                      SizeCase{"TheBoundOfACopy", 256 * mebibyte, "256 MiB", "256 Mio"},
                      SizeCase{"JustUnderAGibibyte", 1023 * mebibyte, "1023 MiB", "1023 Mio"},
                      SizeCase{"OneByteShortOfAGibibyte", gibibyte - 1, "1 GiB", "1 Gio"},
                      SizeCase{"OneByteOverAGibibyte", gibibyte + 1, "1.1 GiB", "1,1 Gio"},
                      SizeCase{"AGibibyteAndAHalf", gibibyte + gibibyte / 2, "1.5 GiB", "1,5 Gio"},
                      SizeCase{"AThousandGibibytes", 1000 * gibibyte, "1000 GiB", "1000 Gio"},
                      SizeCase{"OneTebibyte", tebibyte, "1 TiB", "1 Tio"},
                      SizeCase{"ThreeTebibytesAndABit", 3 * tebibyte + 1, "3.1 TiB", "3,1 Tio"},
                      SizeCase{"TwoThousandTebibytes", 2000 * tebibyte, "2000 TiB", "2000 Tio"}),
    [](const auto& info) { return std::string(info.param.name); });

// A sync file is said with what can be done about it: replaced after a copy up to the bound
// of a copy, moved out by hand past it.
TEST(ExportLimitTest, ASyncFilePastTheBoundOfACopyIsToBeMovedOutNotReplaced)
{
    const test::InstalledStrings strings;
    // The bound itself still counts as small enough to copy: a file of exactly this size is
    // offered the replacement.
    const QString copied = ExportLimit::fileTooLargeText(ExportLimit::maxKeptCopyBytes);
    EXPECT_TRUE(copied.contains(QStringLiteral("The sync file takes 256 MiB, more than the 64 MiB")))
        << copied.toStdString();
    EXPECT_TRUE(copied.contains(QStringLiteral("“Sync Now” can replace it"))) << copied.toStdString();

    // One byte more changes the advice. The size is rounded up to 257 MiB while the bound is still
    // said as 256 MiB, so the message never claims that 256 is more than 256.
    const QString moved = ExportLimit::fileTooLargeText(ExportLimit::maxKeptCopyBytes + 1);
    for (const QString& words :
         {QStringLiteral("The sync file takes 257 MiB, more than the 64 MiB"),
          QStringLiteral("too large for marbleTray to keep a copy of (more than 256 MiB)"),
          QStringLiteral("Move it out of the sync folder yourself")}) {
        EXPECT_TRUE(moved.contains(words)) << moved.toStdString();
    }
    // The message must not point to a button that will not replace a file of this size.
    EXPECT_FALSE(moved.contains(QStringLiteral("Sync Now"))) << moved.toStdString();
}

/// A note of `name` holding `text`.
LinkItem noteWith(const QString& name, const QString& text)
{
    // Sets the plain text only; the cases that need rich text add `noteRTFData` to the note they
    // get back.
    LinkItem note = LinkItem::makeNote(name);
    note.noteContent = text;
    return note;
}

/// A note whose text takes `bytes` of UTF-8 in ASCII, in lines of 80.
LinkItem noteOf(const QString& name, qint64 bytes)
{
    // One ASCII character is one byte, so the length is the size. Each newline takes the place of
    // an `x` instead of being added, which keeps the total exact: 200 bytes get newlines at 80 and
    // 161, leaving lines of 80, 80 and 38. The short lines matter, because a paragraph that is too
    // long makes a note read-only whatever its total size.
    QString text(bytes, QLatin1Char('x'));
    for (qsizetype i = 80; i < text.size(); i += 81) {
        text[i] = QLatin1Char('\n');
    }
    return noteWith(name, text);
}

/// The notes of a tree past the limit, and what is said of them, in English or French: each
/// "{name}" stands for the note's name as a sentence sets it in.
struct AdviceCase
{
    const char* name;
    // A function rather than a ready tree, so that the large texts are built when their own test
    // runs and not for the whole table at once.
    std::function<std::vector<LinkItem>()> links;
    QLocale::Language language;
    const char* advice;
};

// GoogleTest finds this by its parameter's namespace and prints the case by name. Without it a
// failure would show the raw bytes of the struct.
void PrintTo(const AdviceCase& c, std::ostream* os)
{
    *os << c.name;
}

class ExportLimitAdviceTest : public ::testing::TestWithParam<AdviceCase>
{};

// Counted in bytes of UTF-8, and inclusive: a plain note of exactly this size can still be edited,
// while one more byte makes it too large.
constexpr qint64 editorLimit = NoteSize::maxTextBytes;

// A note whose text is larger than the note editor takes opens read-only: it cannot be
// shortened there, so the user is told what its view offers (save the text, then delete
// the note); the others are still to be shortened or removed.
TEST_P(ExportLimitAdviceTest, NamesTheLargestNotesWithWhatCanBeDoneWithEach)
{
    const test::InstalledStrings strings(GetParam().language);
    QString expected = QString::fromUtf8(GetParam().advice);
    // These are the names a case may put in braces. A name that the advice does not hold changes
    // nothing, but a new one used in the table has to be added here, or its braces stay in the
    // expected text and the test fails.
    for (const QString& name : {QStringLiteral("Log"), QStringLiteral("Dump"), QStringLiteral("Draft"),
                                QStringLiteral("Minutes")}) {
        // The name goes through `PlainText::name`, so the table need not spell out what that adds
        // to or changes in a name within a sentence.
        expected.replace(QLatin1Char('{') + name + QLatin1Char('}'), PlainText::name(name));
    }
    // One byte past the limit for a document. The size is passed in on its own, so it need not
    // match the tree, and small trees can be used to test the advice.
    const QString told = ExportLimit::tooLargeText("export.refusedTooLarge %@ %@",
                                                   ExportCoding::maxDocumentBytes + 1, GetParam().links());
    // Compares the end only: the advice closes the message, and the part before it, which depends
    // on the refusal's own text, is left open.
    EXPECT_TRUE(told.endsWith(expected)) << told.toStdString();
}

// Notes are named from the largest down, whatever their order in the tree, and those the editor
// cannot change come first with advice of their own. No case names more than three: in
// `ThreeTooLarge` the fourth note, “Minutes”, is left out. The wording also changes between one
// note and several.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExportLimitAdviceTest,
    ::testing::Values(
        AdviceCase{"OneTooLargeToEdit",
                   [] { return std::vector<LinkItem>{noteOf(QStringLiteral("Log"), editorLimit + 1)}; },
                   QLocale::English,
                   "The largest note, “{Log}”, is too large for the note editor: open it, save its text as a "
                   "file from there, then delete it with “Delete Note…”."},
        AdviceCase{"OneAtTheEditorsLimit",
                   [] { return std::vector<LinkItem>{noteOf(QStringLiteral("Log"), editorLimit)}; },
                   QLocale::English, "Shorten or remove the largest note, “{Log}”."},
        // Counted in UTF-8 as the editor counts it: fewer characters than the limit, more bytes.
        AdviceCase{"TwoBytesACharacter",
                   [] {
                       // Each é takes two bytes in UTF-8, so half the limit plus one characters is
                       // just past the limit in bytes while well under it in characters. Counting
                       // characters would wrongly call this note editable.
                       return std::vector<LinkItem>{
                           noteWith(QStringLiteral("Log"), QString(editorLimit / 2 + 1, QChar(0xE9)))};
                   },
                   QLocale::English,
                   "The largest note, “{Log}”, is too large for the note editor: open it, save its text as a "
                   "file from there, then delete it with “Delete Note…”."},
        // Read-only as the editor opens it, for its rich text: a picture the reader leaves out,
        // or less text than its plain text.
        AdviceCase{"APictureInItsRichText",
                   [] {
                       // The plain text is ten bytes and the rich text ends in the same ten
                       // letters, so the two agree; what sets this note apart is the picture data.
                       // It also shows that rich text counts towards a note being too large, not
                       // just its plain text.
                       LinkItem note = noteOf(QStringLiteral("Log"), 10);
                       note.noteRTFData = QByteArrayLiteral("{\\rtf1{\\pict ") +
                                          QByteArray(3 * editorLimit, 'f') +
                                          QByteArrayLiteral("}xxxxxxxxxx}");
                       return std::vector<LinkItem>{note};
                   },
                   QLocale::English,
                   "The largest note, “{Log}”, is too large for the note editor: open it, save its text as a "
                   "file from there, then delete it with “Delete Note…”."},
        AdviceCase{"RichTextShorterThanItsPlainText",
                   [] {
                       // The rich text holds four letters against 100 KiB of plain text. Editing
                       // from the rich text would drop the rest, so the note is treated as
                       // read-only although its size is within the limit.
                       LinkItem note = noteOf(QStringLiteral("Log"), 100 * 1024);
                       note.noteRTFData = QByteArrayLiteral("{\\rtf1 xxxx}");
                       return std::vector<LinkItem>{note};
                   },
                   QLocale::English,
                   "The largest note, “{Log}”, is too large for the note editor: open it, save its text as a "
                   "file from there, then delete it with “Delete Note…”."},
        // Rich text the editor takes whole, holding its plain text: edited, and shortened there.
        AdviceCase{"RichTextTheEditorTakes",
                   [] {
                       // The counterpart of the case above, with the same plain text. Each newline
                       // becomes `\par `, whose space ends the control word and is not part of the
                       // text. RTF ignores bare line breaks, so without the replacement the lines
                       // would run together and no longer match the plain text.
                       LinkItem note = noteOf(QStringLiteral("Log"), 100 * 1024);
                       note.noteRTFData = QByteArrayLiteral("{\\rtf1 ") +
                                          note.noteContent->toUtf8().replace("\n", "\\par ") +
                                          QByteArrayLiteral("}");
                       return std::vector<LinkItem>{note};
                   },
                   QLocale::English, "Shorten or remove the largest note, “{Log}”."},
        // Read-only for other reasons than its size: a paragraph longer than the editor takes,
        // rich text past what is read, or no RTF.
        AdviceCase{"AParagraphTooLongToEdit",
                   [] {
                       // The first paragraph is one byte too long, and the newline ends it there.
                       // The lines after it come from `noteOf`, used here just for its text, and
                       // are short enough to edit.
                       return std::vector<LinkItem>{
                           noteWith(QStringLiteral("Log"),
                                    QString(NoteSize::maxParagraphBytes + 1, QLatin1Char('x')) +
                                        QStringLiteral("\n") + noteOf({}, 100 * 1024).noteContent.value())};
                   },
                   QLocale::English,
                   "The largest note, “{Log}”, is too large for the note editor: open it, save its text as a "
                   "file from there, then delete it with “Delete Note…”."},
        AdviceCase{"RichTextPastWhatIsRead",
                   [] {
                       // The filler alone takes all the bytes the reader accepts, so the opening
                       // `{\rtf1 ` and the closing brace put the whole 8 bytes past its limit.
                       LinkItem note = noteOf(QStringLiteral("Log"), 10);
                       note.noteRTFData = QByteArrayLiteral("{\\rtf1 ") +
                                          QByteArray(RtfReader::Limits{}.maxBytes, 'x') +
                                          QByteArrayLiteral("}");
                       return std::vector<LinkItem>{note};
                   },
                   QLocale::English,
                   "The largest note, “{Log}”, is too large for the note editor: open it, save its text as a "
                   "file from there, then delete it with “Delete Note…”."},
        AdviceCase{"NoRichTextAtAll",
                   [] {
                       // Nothing but the letter `x`, without the `{\rtf` that opens an RTF
                       // document, so there is no rich text to read from it.
                       LinkItem note = noteOf(QStringLiteral("Log"), 10);
                       note.noteRTFData = QByteArray(3 * editorLimit, 'x');
                       return std::vector<LinkItem>{note};
                   },
                   QLocale::English,
                   "The largest note, “{Log}”, is too large for the note editor: open it, save its text as a "
                   "file from there, then delete it with “Delete Note…”."},
        AdviceCase{
            "TwoTooLargeAndOneNot",
            [] {
                // “Dump” sits inside a group, so the search has to go down into children. It ranks
                // second, its limit plus two bytes being less than the two limits of “Log”, and
                // “Draft” comes last in the advice though it is first in the tree.
                LinkItem group = LinkItem::makeGroup(QStringLiteral("Work"));
                group.children = LinkList{noteOf(QStringLiteral("Dump"), editorLimit + 2)};
                return std::vector<LinkItem>{noteOf(QStringLiteral("Draft"), 200 * 1024),
                                             noteOf(QStringLiteral("Log"), 2 * editorLimit), group};
            },
            QLocale::English,
            "The largest notes, “{Log}” and “{Dump}”, are too large for the note editor: open each, save "
            "its text as a file from there, then delete it with “Delete Note…”. Then shorten "
            "or remove the next largest, “{Draft}”."},
        AdviceCase{"OneTooLargeAndTwoNot",
                   [] {
                       // With one note past the limit there is room for two more, and these are
                       // ranked too: “Draft” at 300 KiB before “Minutes” at 200 KiB.
                       return std::vector<LinkItem>{noteOf(QStringLiteral("Draft"), 300 * 1024),
                                                    noteOf(QStringLiteral("Minutes"), 200 * 1024),
                                                    noteOf(QStringLiteral("Log"), 2 * editorLimit)};
                   },
                   QLocale::English,
                   "The largest note, “{Log}”, is too large for the note editor: open it, save its text as a "
                   "file from there, then delete it with “Delete Note…”. Then shorten or remove the "
                   "next largest, “{Draft}” and “{Minutes}”."},
        AdviceCase{
            "ThreeTooLarge",
            [] {
                // The sizes differ by single bytes and rise in tree order, so the expected order,
                // “Log”, “Dump”, “Draft”, is exactly the reverse of the list.
                return std::vector<LinkItem>{noteOf(QStringLiteral("Draft"), editorLimit + 1),
                                             noteOf(QStringLiteral("Dump"), editorLimit + 2),
                                             noteOf(QStringLiteral("Log"), editorLimit + 3),
                                             noteOf(QStringLiteral("Minutes"), 200 * 1024)};
            },
            QLocale::English,
            "The largest notes, “{Log}”, “{Dump}” and “{Draft}”, are too large for the note editor: open "
            "each, save its text as a file from there, then delete it with “Delete Note…”."},
        AdviceCase{"NoneTooLarge",
                   [] {
                       // With nothing too large to edit, the advice is the plain one to shorten or
                       // remove, without the “then” and “next largest” that follow a first group.
                       return std::vector<LinkItem>{noteOf(QStringLiteral("Draft"), 300 * 1024),
                                                    noteOf(QStringLiteral("Minutes"), 200 * 1024)};
                   },
                   QLocale::English, "Shorten or remove the largest notes, “{Draft}” and “{Minutes}”."},
        AdviceCase{
            "FrenchTwoTooLargeAndOneNot",
            [] {
                // The French sentences have to agree in number and gender with the notes, plural
                // for the first two and singular for the one that follows, so the form with two
                // groups is checked in this language as well.
                return std::vector<LinkItem>{noteOf(QStringLiteral("Log"), 2 * editorLimit),
                                             noteOf(QStringLiteral("Dump"), editorLimit + 1),
                                             noteOf(QStringLiteral("Draft"), 200 * 1024)};
            },
            QLocale::French,
            "Les plus grandes notes, « {Log} » et « {Dump} », sont trop grandes pour l’éditeur de notes : "
            "ouvrez chacune, enregistrez son texte dans un fichier depuis la note, "
            "puis supprimez-la avec « Supprimer la note… ». Raccourcissez ou supprimez ensuite la suivante "
            "en taille, « {Draft} »."}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace marbletray
