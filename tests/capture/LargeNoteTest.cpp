#include "capture/BriskNoteEditorView.h"
#include "capture/LargeNoteView.h"
#include "capture/NoteTextView.h"
#include "capture/RichTextEditor.h"
#include "formats/rtf/RtfReader.h"
#include "formats/rtf/RtfTextDocument.h"
#include "model/LinkStore.h"
#include "model/NoteSize.h"
#include "platform/AppEvents.h"
#include "platform/desktop/FileChooser.h"
#include "platform/look/PlainText.h"
#include "platform/settings/Defaults.h"
#include "platform/Strings.h"
#include "platform/Timings.h"
#include "support/AnotherUsersLink.h"
#include "support/TempEnvironment.h"
#include "support/TemporaryNameHook.h"
#include "support/Waits.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QInputMethodEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <gtest/gtest.h>

#include <atomic>

namespace marbletray {
namespace {

/// `bytes` bytes of ASCII log lines, `lineLength` bytes each with its break.
QString lines(qint64 bytes, int lineLength = 84)
{
    const QString words =
        QStringLiteral("2026-12-17 12:00:01 INFO service[1234]: request handled in 12 ms ok ");
    QString line;
    while (line.size() < lineLength - 1) {
        line += words;
    }
    line.truncate(lineLength - 1);
    line += QLatin1Char('\n');
    QString text;
    text.reserve(bytes);
    while (text.size() < bytes) {
        text += line;
    }
    text.truncate(bytes);
    // A last line that ends the text ends no paragraph.
    if (text.endsWith(QLatin1Char('\n'))) {
        text.back() = QLatin1Char('.');
    }
    return text;
}

/// One paragraph of `bytes` bytes of ASCII prose.
QString paragraph(qint64 bytes)
{
    return lines(bytes, int(bytes) + 2);
}

qint64 utf8(const QString& text)
{
    return text.toUtf8().size();
}

/// A case of a table, named: so it prints, and so its test is called.
template <typename Case>
requires requires(const Case& c)
{
    c.name;
}
void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

const auto caseName = [](const auto& info) { return std::string(info.param.name); };

class NoteLimitTest : public ::testing::Test
{
protected:
    void SetUp() override { Strings::install(*qApp, QLocale(QLocale::English)); }

    /// A stored note holding `text`, opened in an editor.
    void open(const QString& text)
    {
        LinkItem note = LinkItem::makeNote(QStringLiteral("Log"));
        note.noteContent = text;
        store.addLink(note);
        noteId = note.id;
        editor = std::make_unique<BriskNoteEditorView>(noteId, store);
        editor->resize(NoteWindowWidth, 300);
        editor->show();
        ASSERT_TRUE(editor->editor());
    }
    NoteTextView* view() const { return editor->editor()->textView(); }
    LinkItem note() const { return *store.findLinkLocation(noteId).link; }
    QString shown() const { return RtfTextDocument::plainText(editor->editor()->document()); }
    void paste(const QString& text)
    {
        auto* data = new QMimeData;
        data->setText(text);
        QApplication::clipboard()->setMimeData(data);
        view()->paste();
    }
    /// Saves what the editor holds, as its auto-save would.
    void settle() { clock->advanceMs(Timings::current().noteAutoSaveDelayMs); }
    /// The message of the last refusal, once shown; closed and gone after this.
    QString refusal()
    {
        QCoreApplication::processEvents();
        auto* box = qobject_cast<QMessageBox*>(view()->refusalMessage());
        if (!box || !box->isVisible()) {
            return {};
        }
        const QString text = box->informativeText();
        box->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return text;
    }

    static constexpr int NoteWindowWidth = 220;
    test::TempEnvironment env;
    test::FakeClock::Guard clock = test::FakeClock::install();
    LinkStore store{Defaults::instance()};
    QUuid noteId;
    std::unique_ptr<BriskNoteEditorView> editor;
};

struct PasteCase
{
    const char* name;
    QString stored;
    /// Where the paste goes: the end of the note, or over its last `selected` characters.
    int selected;
    QString pasted;
    bool taken;
};

class NoteLimitPasteTest : public NoteLimitTest, public ::testing::WithParamInterface<PasteCase>
{};

TEST_P(NoteLimitPasteTest, IsTakenWholeUpToTheLimitAndRefusedInWordsPastIt)
{
    const PasteCase& c = GetParam();
    open(c.stored);
    QTextCursor cursor = view()->textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, c.selected);
    view()->setTextCursor(cursor);
    QString expected = c.stored;
    expected.chop(c.selected);
    expected += c.pasted;
    const LinkItem before = note();

    paste(c.pasted);
    settle();
    if (c.taken) {
        EXPECT_EQ(shown(), expected);
        EXPECT_EQ(note().noteContent, expected) << "saved whole";
        EXPECT_TRUE(refusal().isEmpty());
        return;
    }
    EXPECT_EQ(shown(), c.stored) << "nothing of it is kept";
    EXPECT_EQ(note().noteContent, before.noteContent);
    EXPECT_EQ(note().noteRTFData, before.noteRTFData);
    EXPECT_EQ(note().contentModifiedAt, before.contentModifiedAt) << "nothing is saved";
    const QString words = refusal();
    const bool tooLarge = utf8(expected) > NoteSize::maxTextBytes;
    const bool manyParagraphs =
        NoteSize::ofText(expected).longestParagraphBytes <= NoteSize::maxParagraphBytes;
    EXPECT_TRUE(words.contains(tooLarge         ? QStringLiteral("1 MiB")
                               : manyParagraphs ? QStringLiteral("32768 paragraphs")
                                                : QStringLiteral("8 KiB")))
        << words.toStdString();
    EXPECT_TRUE(words.contains(QStringLiteral("link to the file"))) << words.toStdString();
}

const qint64 limit = NoteSize::maxTextBytes;
const qint64 paragraphLimit = NoteSize::maxParagraphBytes;

INSTANTIATE_TEST_SUITE_P(
    Edges, NoteLimitPasteTest,
    ::testing::Values(
        PasteCase{"TheLimitIntoAnEmptyNote", QString(), 0, lines(limit), true},
        PasteCase{"OneByteOverIntoAnEmptyNote", QString(), 0, lines(limit + 1), false},
        PasteCase{"FarOver", QString(), 0, lines(8 * limit), false},
        PasteCase{"UpToTheLimitAfterText", lines(1000), 0, QStringLiteral("\n") + lines(limit - 1001), true},
        PasteCase{"OneByteOverAfterText", lines(1000), 0, QStringLiteral("\n") + lines(limit - 1000), false},
        // "é" is two bytes: one byte past the limit though one character under it.
        PasteCase{"ATwoByteCharacterOneByteOver", lines(limit - 1), 0, QStringLiteral("é"), false},
        PasteCase{"AOneByteCharacterToTheLimit", lines(limit - 1), 0, QStringLiteral("e"), true},
        PasteCase{"OverASelectionAtTheLimit", lines(limit), 5, QStringLiteral("12345"), true},
        PasteCase{"OverASelectionOneByteOver", lines(limit), 5, QStringLiteral("123456"), false},
        PasteCase{"AParagraphAtItsLimit", QString(), 0, paragraph(paragraphLimit), true},
        PasteCase{"AParagraphOneByteOver", QString(), 0, paragraph(paragraphLimit + 1), false},
        PasteCase{"JoiningAParagraphToItsLimit", paragraph(paragraphLimit - 10), 0,
                  QStringLiteral("0123456789"), true},
        PasteCase{"JoiningAParagraphOneByteOver", paragraph(paragraphLimit - 10), 0,
                  QStringLiteral("0123456789a"), false},
        PasteCase{"EndingAParagraphAndStartingAnother", paragraph(paragraphLimit - 10), 0,
                  QStringLiteral("0123456789\n") + paragraph(paragraphLimit), true},
        // Short lines, far from the text limit: as many paragraphs as a note takes, and one more.
        PasteCase{"ShortLinesToTheParagraphLimit", QStringLiteral("a"), 0,
                  QString(NoteSize::maxParagraphs - 1, QLatin1Char('\n')), true},
        PasteCase{"ShortLinesOneParagraphOver", QStringLiteral("a"), 0,
                  QString(NoteSize::maxParagraphs, QLatin1Char('\n')), false}),
    caseName);

/// Formatted paragraphs of "x" (no spaces, which formatted text may fold), `bytes` bytes
/// of plain text in all.
QString formatted(qint64 bytes)
{
    QString html = QStringLiteral("<p><b>");
    qint64 left = bytes;
    while (left > 0) {
        const qint64 length = std::min<qint64>(83, left);
        html += QString(length, QLatin1Char('x'));
        left -= length;
        if (left > 0) {
            html += QStringLiteral("</b></p><p><b>");
            --left;
        }
    }
    return html + QStringLiteral("</b></p>");
}

TEST_F(NoteLimitTest, FormattedTextIsMeasuredAsTheNoteWouldKeepIt)
{
    // One formatted paragraph one byte past the paragraph limit once the note keeps it
    // (bold, no breaks), then one at it.
    open(QString());
    const auto offer = [](const QString& html) {
        auto* data = new QMimeData;
        data->setHtml(html);
        QApplication::clipboard()->setMimeData(data);
    };
    const auto bold = [](qint64 bytes) {
        return QStringLiteral("<p><b>") + QString(bytes, QLatin1Char('x')) + QStringLiteral("</b></p>");
    };
    offer(bold(paragraphLimit + 1));
    view()->paste();
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_TRUE(refusal().contains(QStringLiteral("8 KiB")));

    offer(formatted(NoteTextView::maxReadHtmlChars / 4));
    view()->paste();
    EXPECT_EQ(utf8(shown()), NoteTextView::maxReadHtmlChars / 4);
    EXPECT_TRUE(refusal().isEmpty());
    QTextCursor first(view()->document());
    first.movePosition(QTextCursor::NextCharacter);
    EXPECT_TRUE(first.charFormat().fontWeight() >= QFont::Bold) << "taken with its styles";
}

struct FormattedCase
{
    const char* name;
    QString html;
    std::optional<QString> plain;
    /// What the note holds after the paste, or none when it is refused.
    std::optional<QString> taken;
    /// A text the refusal says, and one it must not say.
    QString says;
    QString neverSays;
    /// Whether the formatted text is fetched from the clipboard at all.
    bool fetchesHtml = true;
    /// What the note holds before; the paste goes at its end.
    QString stored = {};
};

/// Clipboard data that notes each form of it that is fetched, as the program that owns the
/// clipboard hears each request.
class FetchedMimeData final : public QMimeData
{
public:
    bool fetched(const QString& format) const { return m_fetched.contains(format); }

protected:
    QVariant retrieveData(const QString& format, QMetaType type) const override
    {
        m_fetched << format;
        return QMimeData::retrieveData(format, type);
    }

private:
    mutable QStringList m_fetched;
};

class FormattedPasteTest : public NoteLimitTest, public ::testing::WithParamInterface<FormattedCase>
{};

TEST_P(FormattedPasteTest, IsReadAsFarAsItIsReadInTimeAndElseTakenOrRefusedByItsPlainForm)
{
    const FormattedCase& c = GetParam();
    open(c.stored);
    view()->moveCursor(QTextCursor::End);
    auto* data = new FetchedMimeData;
    data->setHtml(c.html);
    if (c.plain) {
        data->setText(*c.plain);
    }
    QApplication::clipboard()->setMimeData(data);
    view()->paste();
    settle();
    EXPECT_EQ(data->fetched(QStringLiteral("text/html")), c.fetchesHtml);
    if (c.taken) {
        EXPECT_EQ(shown(), c.stored + *c.taken);
        EXPECT_EQ(note().noteContent, c.stored + *c.taken);
        EXPECT_TRUE(refusal().isEmpty());
        return;
    }
    EXPECT_EQ(shown(), c.stored);
    EXPECT_EQ(note().noteContent, c.stored) << "nothing is saved";
    const QString words = refusal();
    EXPECT_TRUE(words.contains(c.says)) << words.toStdString();
    if (!c.neverSays.isEmpty()) {
        EXPECT_FALSE(words.contains(c.neverSays))
            << "it claims no size it did not measure: " << words.toStdString();
    }
}

/// Formatted text of more characters than are read, whose own text is `text`.
QString markupAround(const QString& text, qsizetype chars)
{
    const QString padding = QStringLiteral("<span style=\"color: #202122\"></span>");
    QString html = QStringLiteral("<p><b>") + text.toHtmlEscaped() + QStringLiteral("</b></p>");
    html.reserve(chars + padding.size());
    while (html.size() <= chars) {
        html += padding;
    }
    return html;
}

/// Formatted text of exactly `chars` characters whose own text is `text`, a comment making up
/// the size.
QString markupOf(const QString& text, qsizetype chars)
{
    const QString html = QStringLiteral("<p><b>") + text.toHtmlEscaped() + QStringLiteral("</b></p><!--");
    return html + QString(chars - html.size() - 3, QLatin1Char('x')) + QStringLiteral("-->");
}

/// Formatted text whose own text is `text`, its elements nested `depth` deep.
QString nestedAround(const QString& text, int depth)
{
    return QStringLiteral("<div>").repeated(depth - 2) + QStringLiteral("<p><b>") + text.toHtmlEscaped() +
           QStringLiteral("</b></p>") + QStringLiteral("</div>").repeated(depth - 2);
}

/// Tables nested `depth` deep around `text`.
QString tablesAround(const QString& text, int depth)
{
    return QStringLiteral("<table><tr><td>").repeated(depth) + text.toHtmlEscaped() +
           QStringLiteral("</td></tr></table>").repeated(depth);
}

const QString plainForm = QStringLiteral("its plain form");
const QString otherPlainForm = QStringLiteral("the plain form, taken");
// The read budget written out, not taken from the code: the cases at it hold it there.
constexpr qsizetype readBudget = 131072;
constexpr int readNesting = 64;

INSTANTIATE_TEST_SUITE_P(
    Sizes, FormattedPasteTest,
    ::testing::Values(
        FormattedCase{"ReadWithinTheBudget", markupAround(plainForm, 1000), plainForm, plainForm, {}, {}},
        FormattedCase{"PastTheBudgetTakesItsPlainForm",
                      markupAround(plainForm, NoteTextView::maxReadHtmlChars),
                      QStringLiteral("the plain form, taken"),
                      QStringLiteral("the plain form, taken"),
                      {},
                      {}},
        FormattedCase{"FarPastTheBudgetTakesItsPlainForm",
                      markupAround(plainForm, 16 * limit + 1),
                      QStringLiteral("the plain form, taken"),
                      QStringLiteral("the plain form, taken"),
                      {},
                      {}},
        FormattedCase{"PastTheBudgetWithAPlainFormPastTheLimit",
                      markupAround(plainForm, NoteTextView::maxReadHtmlChars),
                      lines(limit + 1),
                      std::nullopt,
                      QStringLiteral("1 MiB"),
                      {},
                      false},
        FormattedCase{"PastTheBudgetWithoutAPlainForm",
                      markupAround(plainForm, NoteTextView::maxReadHtmlChars), std::nullopt, std::nullopt,
                      QStringLiteral("plain-text form"), QStringLiteral("MiB")},
        FormattedCase{"AtTheBudgetIsRead", markupOf(plainForm, readBudget), QStringLiteral("the plain form"),
                      plainForm, {}, {}},
        FormattedCase{"OneCharacterPastTheBudgetTakesItsPlainForm", markupOf(plainForm, readBudget + 1),
                      otherPlainForm, otherPlainForm, {}, {}},
        // Past the limits by its plain form, the formatted text beside it is never fetched.
        FormattedCase{"APlainFormPastTheLimitBesideFormattedTextWithinTheBudget",
                      markupAround(plainForm, 1000), lines(limit + 1), std::nullopt, QStringLiteral("1 MiB"),
                      {}, false},
        FormattedCase{"APlainFormPastTheParagraphLimit", markupAround(plainForm, 1000),
                      paragraph(paragraphLimit + 1), std::nullopt, QStringLiteral("8 KiB"), {}, false},
        FormattedCase{"APlainFormThatTakesTheNotePastTheLimit", markupAround(plainForm, 1000),
                      QStringLiteral("\n0123456789"), std::nullopt, QStringLiteral("1 MiB"), {}, false,
                      lines(limit - 10)},
        // Formatted text given empty (its program gave up on it, or gave nothing) beside a plain
        // form read whole: the plain form is the text.
        FormattedCase{"AnEmptyFormattedFormBesideAPlainFormTakesThePlainForm", QString(), QStringLiteral("hello"),
                      QStringLiteral("hello"), {}, {}},
        // Within the budget by its length, not by how deep its elements nest.
        FormattedCase{"NestedAsDeepAsIsRead", nestedAround(plainForm, readNesting),
                      QStringLiteral("the plain form"), plainForm, {}, {}},
        FormattedCase{"NestedOneDeeperTakesItsPlainForm", nestedAround(plainForm, readNesting + 1),
                      otherPlainForm, otherPlainForm, {}, {}},
        FormattedCase{"TablesNestedThousandsDeepTakeTheirPlainForm", tablesAround(plainForm, 3800),
                      otherPlainForm, otherPlainForm, {}, {}},
        FormattedCase{"TablesNestedThousandsDeepWithoutAPlainForm", tablesAround(plainForm, 3800),
                      std::nullopt, std::nullopt, QStringLiteral("plain-text form"), QStringLiteral("MiB")},
        // Short, and said to be what it is.
        FormattedCase{"TwoKilobytesNestedTooDeepWithoutAPlainForm", nestedAround(plainForm, 200), std::nullopt,
                      std::nullopt, QStringLiteral("nests its parts more than 64 levels deep"),
                      QStringLiteral("too long")}),
    caseName);

TEST_F(NoteLimitTest, FormattedTextLoadsNothingItNames)
{
    // A style sheet the markup names by a local path: were it read, a pipe or a device there
    // would hold the window for ever. This one would make the text italic.
    const QTemporaryDir dir;
    QFile sheet(dir.filePath(QStringLiteral("italic.css")));
    ASSERT_TRUE(sheet.open(QIODevice::WriteOnly) && sheet.write("p { font-style: italic }") > 0);
    sheet.close();
    open(QString());
    auto* data = new QMimeData;
    data->setHtml(QStringLiteral("<style>@import url(%1);</style><p>%2</p>")
                      .arg(QUrl::fromLocalFile(sheet.fileName()).toString(), plainForm));
    QApplication::clipboard()->setMimeData(data);
    view()->paste();
    EXPECT_EQ(shown(), plainForm);
    QTextCursor first(view()->document());
    first.movePosition(QTextCursor::NextCharacter);
    EXPECT_FALSE(first.charFormat().fontItalic()) << "the style sheet was read";
}

TEST_F(NoteLimitTest, TypingStopsAtTheLimitWithOneMessage)
{
    open(lines(limit - 1));
    view()->moveCursor(QTextCursor::End);
    QTest::keyClick(view(), Qt::Key_A);
    EXPECT_EQ(utf8(shown()), limit);
    EXPECT_TRUE(refusal().isEmpty());
    settle();
    const LinkItem atLimit = note();
    ASSERT_EQ(utf8(*atLimit.noteContent), limit);

    // A held key: refused each time, said once.
    QTest::keyClicks(view(), QStringLiteral("bcd"));
    QTest::keyClick(view(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(utf8(shown()), limit);
    QMessageBox* box = qobject_cast<QMessageBox*>(view()->refusalMessage());
    ASSERT_TRUE(box);
    EXPECT_EQ(editor->findChildren<QMessageBox*>().size(), 1);
    EXPECT_TRUE(refusal().contains(QStringLiteral("1 MiB")));

    // Replacing a character by another keeps the size.
    QTextCursor cursor = view()->textCursor();
    cursor.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor);
    view()->setTextCursor(cursor);
    QTest::keyClick(view(), Qt::Key_Z);
    EXPECT_TRUE(shown().endsWith(QLatin1Char('z')));
    EXPECT_TRUE(refusal().isEmpty());
    settle();
    EXPECT_EQ(utf8(*note().noteContent), limit);
}

TEST_F(NoteLimitTest, TypingStopsAtTheParagraphLimitAndReturnStartsAnother)
{
    open(paragraph(paragraphLimit));
    view()->moveCursor(QTextCursor::End);
    QTest::keyClick(view(), Qt::Key_A);
    EXPECT_EQ(utf8(shown()), paragraphLimit);
    EXPECT_TRUE(refusal().contains(QStringLiteral("8 KiB")));
    QTest::keyClick(view(), Qt::Key_Return);
    QTest::keyClick(view(), Qt::Key_A);
    EXPECT_EQ(shown(), paragraph(paragraphLimit) + QStringLiteral("\na"));
    EXPECT_TRUE(refusal().isEmpty());
}

struct CommitCase
{
    const char* name;
    QString stored;
    QString committed;
    bool taken;
    /// The limit the refusal says.
    QString says;
};

class InputMethodCommitTest : public NoteLimitTest, public ::testing::WithParamInterface<CommitCase>
{};

TEST_P(InputMethodCommitTest, IsTakenWholeWithinTheLimitsAndElseDropped)
{
    const CommitCase& c = GetParam();
    open(c.stored);
    view()->moveCursor(QTextCursor::End);
    QInputMethodEvent commit;
    commit.setCommitString(c.committed);
    QCoreApplication::sendEvent(view(), &commit);
    if (c.taken) {
        EXPECT_EQ(shown(), c.stored + c.committed);
        EXPECT_TRUE(refusal().isEmpty());
        return;
    }
    EXPECT_EQ(shown(), c.stored) << "the composition ends without its text";
    EXPECT_TRUE(refusal().contains(c.says));
}

// "日" is three bytes in one UTF-16 unit, "é" two.
INSTANTIATE_TEST_SUITE_P(
    Commits, InputMethodCommitTest,
    ::testing::Values(CommitCase{"ThreeBytesWhereTwoAreLeft", lines(limit - 2), QStringLiteral("日"), false,
                                 QStringLiteral("1 MiB")},
                      CommitCase{"TwoBytesWhereTwoAreLeft", lines(limit - 2), QStringLiteral("é"), true, {}},
                      CommitCase{"ThreeByteCharactersOneBytePastTheParagraphLimit", QString(),
                                 QString(paragraphLimit / 3 + 1, QChar(0x65E5)), false,
                                 QStringLiteral("8 KiB")},
                      CommitCase{"ThreeByteCharactersToTheParagraphLimit",
                                 QString(),
                                 QString(paragraphLimit / 3, QChar(0x65E5)) + QStringLiteral("ab"),
                                 true,
                                 {}}),
    caseName);

/// What changes the note between two keys typed near the limit.
enum class Between
{
    APaste,
    AChangeFromElsewhere,
};

void PrintTo(Between between, std::ostream* out)
{
    *out << (between == Between::APaste ? "APaste" : "AChangeFromElsewhere");
}

class TypingAfterAChangeTest : public NoteLimitTest, public ::testing::WithParamInterface<Between>
{};

TEST_P(TypingAfterAChangeTest, IsMeasuredAgainstTheNoteAsItNowIs)
{
    const QString start = lines(limit - 20);
    open(start);
    view()->moveCursor(QTextCursor::End);
    // Near the limit: this key has the note's size counted.
    QTest::keyClick(view(), Qt::Key_A);
    const QString added = QStringLiteral("0123456789");
    if (GetParam() == Between::APaste) {
        paste(added);
    } else {
        settle();
        LinkItem changed = note();
        changed.noteContent = start + QStringLiteral("a") + added;
        changed.noteRTFData.reset();
        store.updateLink(changed, false);
        // The store's announcement after a merge of the sync file.
        Q_EMIT AppEvents::instance().noteContentDidChange(QUuid(), QUuid());
        view()->moveCursor(QTextCursor::End);
    }
    ASSERT_EQ(utf8(shown()), limit - 9);
    EXPECT_TRUE(refusal().isEmpty());
    // Nine keys reach the limit; the tenth is one past it.
    QTest::keyClicks(view(), QStringLiteral("bbbbbbbbbb"));
    EXPECT_EQ(utf8(shown()), limit);
    EXPECT_TRUE(refusal().contains(QStringLiteral("1 MiB")));
}

INSTANTIATE_TEST_SUITE_P(Changes, TypingAfterAChangeTest,
                         ::testing::Values(Between::APaste, Between::AChangeFromElsewhere),
                         [](const ::testing::TestParamInfo<Between>& info) {
                             return std::string(info.param == Between::APaste ? "APaste"
                                                                              : "AChangeFromElsewhere");
                         });

TEST_F(NoteLimitTest, ADropPastTheLimitIsRefusedAndLeftToItsSource)
{
    open(lines(limit - 10));
    auto* data = new QMimeData;
    data->setText(QStringLiteral("01234567890"));
    const QPoint at = view()->viewport()->rect().center();
    // A drop reaches only the widget that took the drag as it entered.
    const auto enter = [&] {
        QDragEnterEvent event(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view()->viewport(), &event);
        ASSERT_TRUE(event.isAccepted());
    };
    enter();
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    drop.setDropAction(Qt::MoveAction);
    QCoreApplication::sendEvent(view()->viewport(), &drop);
    EXPECT_FALSE(drop.isAccepted()) << "a drag that moved the text keeps it";
    EXPECT_EQ(drop.dropAction(), Qt::IgnoreAction);
    EXPECT_EQ(utf8(shown()), limit - 10);
    EXPECT_TRUE(refusal().contains(QStringLiteral("1 MiB")));

    data->setText(QStringLiteral("0123456789"));
    enter();
    QDropEvent fits(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view()->viewport(), &fits);
    EXPECT_TRUE(fits.isAccepted());
    EXPECT_EQ(utf8(shown()), limit);
    delete data;
}

/// The bytes of the settings file, with every pending write on disk.
QByteArray onDisk()
{
    Defaults::instance().flush();
    QFile file(Defaults::instance().filePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

enum class Shown
{
    Editor,
    ReadOnly,
    NotShown,
    /// Read-only: its rich text cannot be taken whole; its plain text, if any, is shown.
    PlainTextOnly,
    /// Read-only: its rich text cannot be taken whole, and no plain text is stored beside it;
    /// the rich text's text is shown, without what the reader leaves out.
    RichTextsText,
};

struct StoredCase
{
    const char* name;
    std::optional<QString> text;
    /// A rich text of its own, whose text is this.
    std::optional<QString> richText;
    Shown shown;
    /// Rich text as stored, in place of `richText`'s.
    QByteArray rawRtf = {};
};

class LargeNoteOpenTest : public NoteLimitTest, public ::testing::WithParamInterface<StoredCase>
{};

/// The note's rich text: `text` in bold.
QByteArray boldRtf(const QString& text)
{
    QTextDocument document;
    QTextCursor cursor(&document);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    cursor.insertText(text, bold);
    return RtfTextDocument::write(&document);
}

/// Rich text from another program around `body` (RTF of its own).
QByteArray rtfAround(const char* body)
{
    return QByteArrayLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Calibri;}}{\\*\\generator Writer 1.0}") +
           QByteArray(body) + '}';
}

/// A picture between two words, as other programs write one.
const QByteArray picture =
    rtfAround("Before {\\pict\\pngblip\\picw10\\pich10 89504e470d0a1a0a0000000d49484452} after.");

TEST_P(LargeNoteOpenTest, OpensWithoutLayingOutWhatItCannotAndClosesWithTheNoteAsItWas)
{
    const StoredCase& c = GetParam();
    LinkItem stored = LinkItem::makeNote(QStringLiteral("Imported"));
    stored.noteContent = c.text;
    if (c.richText) {
        stored.noteRTFData = boldRtf(*c.richText);
    }
    if (!c.rawRtf.isEmpty()) {
        stored.noteRTFData = c.rawRtf;
    }
    store.addLink(stored);
    noteId = stored.id;
    const QByteArray before = onDisk();
    ASSERT_FALSE(before.isEmpty());

    editor = std::make_unique<BriskNoteEditorView>(noteId, store);
    editor->resize(NoteWindowWidth, 300);
    editor->show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(editor->isLoaded());
    const QString text = c.text.value_or(QString());
    if (c.shown == Shown::Editor) {
        ASSERT_TRUE(editor->editor());
        EXPECT_FALSE(editor->largeNoteView());
        EXPECT_EQ(shown(), c.richText.value_or(text));
    } else {
        // Keys typed where the note is shown reach no editor.
        if (editor->editor()) {
            QTest::keyClicks(view(), QStringLiteral("typed"));
        }
        EXPECT_FALSE(editor->editor()) << "the rich-text editor never gets it";
        LargeNoteView* large = editor->largeNoteView();
        ASSERT_TRUE(large);
        EXPECT_TRUE(large->isVisible());
        const QString words = large->message()->text();
        // Its rich text can be kept as it is stored, whatever keeps the note from the editor.
        auto* saveRichText = large->findChild<QPushButton*>(QStringLiteral("saveNoteRichTextPushButton"));
        EXPECT_EQ(saveRichText && saveRichText->isVisibleTo(large), stored.noteRTFData.has_value());
        if (c.shown == Shown::PlainTextOnly || c.shown == Shown::RichTextsText) {
            EXPECT_TRUE(words.contains(QStringLiteral("formatted text"))) << words.toStdString();
        } else {
            EXPECT_TRUE(words.contains(QStringLiteral("MiB")) || words.contains(QStringLiteral("KiB")))
                << words.toStdString();
        }
        const bool textShown = c.shown == Shown::ReadOnly || c.shown == Shown::RichTextsText ||
                               (c.shown == Shown::PlainTextOnly && !text.isEmpty());
        if (textShown) {
            ASSERT_TRUE(large->textView());
            EXPECT_TRUE(large->textView()->isReadOnly());
            const QString whole = c.shown == Shown::ReadOnly        ? c.richText.value_or(text)
                                  : c.shown == Shown::RichTextsText ? RtfReader::read(c.rawRtf)->plainText()
                                                                    : text;
            EXPECT_EQ(large->textView()->toPlainText(), whole) << "shown whole";
            // Keys reach a view that takes none.
            large->textView()->setFocus();
            QTest::keyClicks(large->textView(), QStringLiteral("typed"));
            QTest::keyClick(large->textView(), Qt::Key_Delete);
            EXPECT_EQ(large->textView()->toPlainText(), whole);
        } else {
            EXPECT_FALSE(large->textView()) << "what cannot be laid out in time is said, not shown";
            if (c.shown == Shown::NotShown) {
                EXPECT_TRUE(words.contains(QStringLiteral("not shown"))) << words.toStdString();
            }
        }
    }
    // The program quits: an open editor saves what it holds.
    QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection);
    editor->hide();
    editor.reset();
    settle();
    EXPECT_EQ(onDisk(), before) << "closed with its bytes as they were";
    EXPECT_EQ(note().noteContent, c.text);
    EXPECT_EQ(note().noteRTFData, stored.noteRTFData);
}

/// Rich text of `bytes` bytes, past what the RTF reader reads when `bytes` is.
QByteArray rtfOfSize(qint64 bytes)
{
    QByteArray rtf = QByteArrayLiteral("{\\rtf1\\ansi ");
    rtf += QByteArray(bytes - rtf.size() - 1, 'x');
    return rtf + '}';
}

INSTANTIATE_TEST_SUITE_P(
    Notes, LargeNoteOpenTest,
    ::testing::Values(
        StoredCase{"AtTheLimit", lines(limit), std::nullopt, Shown::Editor},
        StoredCase{"OneByteOver", lines(limit + 1), std::nullopt, Shown::ReadOnly},
        StoredCase{"AsMuchAsIsShown", lines(NoteSize::maxShownBytes), std::nullopt, Shown::ReadOnly},
        StoredCase{"MoreThanIsShown", lines(NoteSize::maxShownBytes + 1), std::nullopt, Shown::NotShown},
        StoredCase{"AParagraphAtItsLimit", paragraph(paragraphLimit), std::nullopt, Shown::Editor},
        StoredCase{"AParagraphOneByteOver", paragraph(paragraphLimit + 1), std::nullopt, Shown::ReadOnly},
        StoredCase{"AParagraphAsLongAsIsShown", paragraph(NoteSize::maxShownParagraphBytes), std::nullopt,
                   Shown::ReadOnly},
        StoredCase{"AParagraphLongerThanIsShown", paragraph(NoteSize::maxShownParagraphBytes + 1),
                   std::nullopt, Shown::NotShown},
        StoredCase{"OneParagraphOfMegabytes", paragraph(3 * limit), std::nullopt, Shown::NotShown},
        // Its own plain text is small: the rich text is what the editor would show.
        StoredCase{"RichTextPastTheLimit", QStringLiteral("short"), lines(limit + 1), Shown::ReadOnly},
        StoredCase{"RichTextAtTheLimit", lines(limit), lines(limit), Shown::Editor},
        // Rich text that cannot be read whole never reaches the editor, whose save would be
        // the note: alone, or beside a shorter plain text.
        StoredCase{"RichTextAlonePastWhatTheReaderReads", std::nullopt, std::nullopt, Shown::PlainTextOnly,
                   rtfOfSize(RtfReader::Limits{}.maxBytes + 1)},
        StoredCase{"AShortPlainTextBesideRichTextPastWhatTheReaderReads", QStringLiteral("short line"),
                   std::nullopt, Shown::PlainTextOnly, rtfOfSize(RtfReader::Limits{}.maxBytes + 1)},
        StoredCase{"MalformedRichTextAlone", std::nullopt, std::nullopt, Shown::PlainTextOnly,
                   QByteArrayLiteral("this is no rich text")},
        StoredCase{"MalformedRichTextBesideAPlainText", lines(2000), std::nullopt, Shown::PlainTextOnly,
                   QByteArrayLiteral("{\\rtf1 ") + QByteArray(RtfReader::Limits{}.maxDepth + 1, '{')},
        StoredCase{"RichTextReadingAsLessThanItsPlainText", lines(2000), QStringLiteral("short"),
                   Shown::PlainTextOnly},
        // Less by one byte is less; as much is the whole.
        StoredCase{"RichTextOneByteShorterThanItsPlainText", QStringLiteral("short line!"),
                   QStringLiteral("short line"), Shown::PlainTextOnly},
        StoredCase{"RichTextAsLongAsItsPlainText", QStringLiteral("short line"), QStringLiteral("short line"),
                   Shown::Editor},
        StoredCase{"RichTextAloneThatReads", std::nullopt, QStringLiteral("formatted"), Shown::Editor},
        // Rich text holding parts the reader leaves out, as the sync file or an import brings it:
        // alone, or beside a plain text with or without the mark of the picture.
        StoredCase{"APictureInRichTextAlone", std::nullopt, std::nullopt, Shown::RichTextsText, picture},
        StoredCase{"APictureBesideAPlainTextWithItsMark", QString::fromUtf8("Before \uFFFC after."),
                   std::nullopt, Shown::PlainTextOnly, picture},
        StoredCase{"APictureBesideAPlainTextWithoutItsMark", QStringLiteral("Before  after."), std::nullopt,
                   Shown::PlainTextOnly, picture},
        StoredCase{"AFootnoteInRichTextAlone", std::nullopt, std::nullopt, Shown::RichTextsText,
                   rtfAround("Noted{\\super\\chftn}{\\footnote\\pard{\\super\\chftn} The source.}.")},
        StoredCase{"ACommentInRichTextAlone", std::nullopt, std::nullopt, Shown::RichTextsText,
                   rtfAround("{\\*\\atnid AB}{\\*\\atnauthor A. Bee}\\chatn{\\*\\annotation{\\*\\atnref 1}"
                             "\\pard Check this.}Commented.")},
        StoredCase{"AHeaderInRichTextAlone", std::nullopt, std::nullopt, Shown::RichTextsText,
                   rtfAround("{\\header\\pard\\qc Quarterly report\\par}\\pard Body.")},
        // A plain text past the limit beside rich text holding more: what is shown and kept is
        // the rich text's.
        StoredCase{"APlainTextPastTheLimitBesideRichTextHoldingMore", lines(limit + 1),
                   lines(limit + 1) + QStringLiteral("\nonly the rich text holds this"), Shown::ReadOnly}),
    caseName);

struct WordsCase
{
    const char* name;
    QString text;
    /// What the words say, and what they never say.
    QString says;
    QString neverSays;
};

class LargeNoteWordsTest : public NoteLimitTest, public ::testing::WithParamInterface<WordsCase>
{};

TEST_P(LargeNoteWordsTest, SayTheSizeToATenthAndWhyItIsNotShown)
{
    const WordsCase& c = GetParam();
    LinkItem stored = LinkItem::makeNote(QStringLiteral("Imported"));
    stored.noteContent = c.text;
    store.addLink(stored);
    noteId = stored.id;
    editor = std::make_unique<BriskNoteEditorView>(noteId, store);
    editor->show();
    ASSERT_TRUE(editor->largeNoteView());
    const QString words = editor->largeNoteView()->message()->text();
    EXPECT_TRUE(words.contains(c.says)) << words.toStdString();
    if (!c.neverSays.isEmpty()) {
        EXPECT_FALSE(words.contains(c.neverSays)) << words.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, LargeNoteWordsTest,
    ::testing::Values(
        WordsCase{"OneBytePastTheLimit", lines(limit + 1),
                  QStringLiteral("holds a little more than the 1 MiB of text"), QStringLiteral("2 MiB")},
        WordsCase{"TwoMebibytesAndABit", lines(2 * limit + 53),
                  QStringLiteral("holds 2 MiB of text, more than the 1 MiB"), QStringLiteral("3 MiB")},
        WordsCase{"TwoAndAHalfMebibytes", lines(5 * limit / 2), QStringLiteral("holds 2.5 MiB of text"), {}},
        WordsCase{"AParagraphOneBytePastItsLimit", paragraph(paragraphLimit + 1),
                  QStringLiteral("a little more than the 8 KiB"), QStringLiteral("9 KiB")},
        WordsCase{"ALongerParagraph",
                  paragraph(20000),
                  QStringLiteral("holds 19.5 KiB of text, more than the 8 KiB"),
                  {}},
        WordsCase{"MegabytesInOneParagraph", paragraph(3 * limit),
                  QStringLiteral("Its longest paragraph, of 3 MiB, is too long to be laid out"),
                  QStringLiteral("too large to be laid out")},
        WordsCase{"MoreLinesThanAreShown", lines(NoteSize::maxShownBytes + 1),
                  QStringLiteral("too large to be laid out"), QStringLiteral("paragraph")}),
    caseName);

/// The most blocks of any document under `widget`: what Qt makes, keeps and lays out.
int mostBlocks(const QWidget& widget)
{
    int most = 0;
    for (const QTextDocument* document : widget.findChildren<QTextDocument*>()) {
        most = std::max(most, document->blockCount());
    }
    return most;
}

// A note of a million paragraphs costs the layout minutes, and their teardown as long again
// when the note goes: opened, or arriving while open, it is measured before any document is
// made of it, and shown read-only in a view of a few hundred blocks, never one of its own each.
TEST_F(NoteLimitTest, ANoteOfAMillionParagraphsIsNeverMadeIntoAsManyBlocks)
{
    const QString emptyLines(limit, QLatin1Char('\n'));
    const QByteArray rtf = QByteArrayLiteral("{\\rtf1\\ansi ") +
                           QByteArray(limit, 'x').replace("x", "\\par ") + QByteArrayLiteral("}");
    const int fewBlocks = int(limit / 1024);
    for (const bool arriving : {false, true}) {
        SCOPED_TRACE(arriving ? "arriving while open" : "opened");
        open(arriving ? QStringLiteral("small") : QStringLiteral("placeholder"));
        LinkItem changed = note();
        changed.noteContent = emptyLines;
        changed.noteRTFData = rtf;
        store.updateLink(changed, false);
        if (arriving) {
            // The store's announcement after a merge of the sync file.
            Q_EMIT AppEvents::instance().noteContentDidChange(QUuid(), QUuid());
        } else {
            editor = std::make_unique<BriskNoteEditorView>(noteId, store);
            editor->resize(NoteWindowWidth, 300);
            editor->show();
        }
        EXPECT_LE(mostBlocks(*editor), fewBlocks) << "no document of its paragraphs, going or kept";
        EXPECT_FALSE(editor->editor());
        ASSERT_TRUE(editor->largeNoteView());
        ASSERT_TRUE(editor->largeNoteView()->textView());
        EXPECT_EQ(editor->largeNoteView()->textView()->toPlainText(), emptyLines) << "shown whole";
        EXPECT_TRUE(editor->largeNoteView()->message()->text().contains(QStringLiteral("paragraphs")))
            << editor->largeNoteView()->message()->text().toStdString();
        editor.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        store.removeLink(note());
    }
}

TEST_F(NoteLimitTest, ANoteThatGrowsPastTheLimitElsewhereIsShownReadOnlyUntilItFitsAgain)
{
    open(QStringLiteral("small"));
    const auto changeElsewhere = [this](const QString& text) {
        LinkItem changed = note();
        changed.noteContent = text;
        changed.noteRTFData.reset();
        store.updateLink(changed, false);
        // The store's announcement after a merge of the sync file.
        Q_EMIT AppEvents::instance().noteContentDidChange(QUuid(), QUuid());
    };
    changeElsewhere(lines(limit + 1));
    EXPECT_FALSE(editor->editor());
    ASSERT_TRUE(editor->largeNoteView());
    ASSERT_TRUE(editor->largeNoteView()->textView());
    EXPECT_EQ(editor->largeNoteView()->textView()->toPlainText(), lines(limit + 1));

    changeElsewhere(QStringLiteral("shortened"));
    ASSERT_TRUE(editor->editor());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(editor->largeNoteView());
    EXPECT_EQ(shown(), QStringLiteral("shortened"));
    QTest::keyClicks(view(), QStringLiteral("!"));
    settle();
    EXPECT_EQ(note().noteContent, QStringLiteral("!shortened")) << "editable again";
}

struct ArrivingCase
{
    const char* name;
    std::optional<QString> text;
    QByteArray rtf;
};

class RichTextArrivingTest : public NoteLimitTest, public ::testing::WithParamInterface<ArrivingCase>
{};

// A note open in the editor that another machine or an import changes into rich text the
// editor cannot take whole: the editor gives it up for the read-only view, and a key typed,
// closing and quitting leave the note as it arrived.
TEST_P(RichTextArrivingTest, IntoAnOpenNoteIsShownReadOnlyAndKeptAsItArrived)
{
    const ArrivingCase& c = GetParam();
    open(QStringLiteral("small"));
    LinkItem changed = note();
    changed.noteContent = c.text;
    changed.noteRTFData = c.rtf;
    store.updateLink(changed, false);
    // The store's announcement after a merge of the sync file.
    Q_EMIT AppEvents::instance().noteContentDidChange(QUuid(), QUuid());
    const QByteArray before = onDisk();

    if (editor->editor()) {
        QTest::keyClick(view(), Qt::Key_X);
    }
    EXPECT_FALSE(editor->editor()) << "the editor never holds it";
    ASSERT_TRUE(editor->largeNoteView());
    EXPECT_FALSE(editor->isTextEditable());
    settle();
    QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection);
    editor->hide();
    editor.reset();
    settle();
    EXPECT_EQ(onDisk(), before) << "its bytes as they arrived";
    EXPECT_EQ(note().noteContent, c.text);
    EXPECT_EQ(note().noteRTFData, c.rtf);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, RichTextArrivingTest,
    ::testing::Values(ArrivingCase{"NotRtf", QStringLiteral("short line"), QByteArrayLiteral("no rich text")},
                      ArrivingCase{"TooDeep", QStringLiteral("short line"),
                                   QByteArrayLiteral("{\\rtf1 ") +
                                       QByteArray(RtfReader::Limits{}.maxDepth + 1, '{')},
                      ArrivingCase{"OneByteShorterThanItsPlainText", QStringLiteral("short line!"),
                                   boldRtf(QStringLiteral("short line"))},
                      ArrivingCase{"WithAPicture", std::nullopt, picture}),
    caseName);

/// Answers the text file's question with a path set beforehand, or cancels.
class TextChooser final : public FileChooser
{
public:
    std::optional<QString> chooseRelocation(bool, const QString&, const QString&) override { return {}; }
    std::optional<QString> chooseRootFolder(const QString&, const QString&, const QString&) override
    {
        return {};
    }
    std::optional<QString> chooseTextDestination(const QString& suggestedPath, const QString&) override
    {
        suggested = suggestedPath;
        return answer;
    }
    std::optional<QString> chooseRichTextDestination(const QString& suggestedPath, const QString&) override
    {
        suggested = suggestedPath;
        ++richTextAsked;
        return answer;
    }
    std::optional<QString> answer;
    QString suggested;
    int richTextAsked = 0;
};

TEST_F(NoteLimitTest, ALargeNotesTextIsSavedWholeAsAFile)
{
    TextChooser chooser;
    store.setFileChooser(&chooser);
    const QString text = paragraph(3 * limit) + QStringLiteral("\n€ and 😀");
    LinkItem stored = LinkItem::makeNote(QStringLiteral("Server/log: 2026"));
    stored.noteContent = text;
    store.addLink(stored);
    noteId = stored.id;
    editor = std::make_unique<BriskNoteEditorView>(noteId, store);
    editor->show();
    LargeNoteView* large = editor->largeNoteView();
    ASSERT_TRUE(large);

    QSignalSpy finished(large, &LargeNoteView::saveFinished);
    large->saveText();
    EXPECT_EQ(finished.count(), 1) << "cancelled";
    EXPECT_TRUE(chooser.suggested.endsWith(QStringLiteral("Server-log: 2026.txt")))
        << chooser.suggested.toStdString();

    chooser.answer = env.filesDir() + QStringLiteral("/kept.txt");
    large->findChild<QPushButton*>(QStringLiteral("saveNoteTextPushButton"))->click();
    ASSERT_TRUE(finished.wait(test::waitMs));
    QFile file(*chooser.answer);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), text.toUtf8());
    EXPECT_TRUE(large->status()->isVisible());
    EXPECT_TRUE(large->status()->text().contains(QStringLiteral("kept.txt")));
    EXPECT_EQ(note().noteContent, text) << "the note stays as it is";
}

TEST_F(NoteLimitTest, ATextThatDoesNotReadBackAsWrittenIsSaidNotSaved)
{
    TextChooser chooser;
    store.setFileChooser(&chooser);
    LinkItem stored = LinkItem::makeNote(QStringLiteral("Log"));
    stored.noteContent = lines(limit + 1);
    store.addLink(stored);
    noteId = stored.id;
    editor = std::make_unique<BriskNoteEditorView>(noteId, store);
    editor->show();
    LargeNoteView* large = editor->largeNoteView();
    ASSERT_TRUE(large);
    const QString target = env.writeFile(QStringLiteral("saved.txt"), "old");
    chooser.answer = target;
    {
        // The disk gives back other bytes than those written: the file changed between its write
        // and its read-back.
        std::atomic<int> changed{0};
        test::TemporaryNameHook hook(OwnTemporaryFile::Moment::Written,
                                     [&changed](const QByteArray& temporary) {
                                         if (temporary.contains("/.saved.txt.")) {
                                             ++changed;
                                             ASSERT_TRUE(test::overwriteInPlace(temporary, "CHANGED"));
                                         }
                                     });
        QSignalSpy finished(large, &LargeNoteView::saveFinished);
        large->saveText();
        ASSERT_TRUE(finished.wait(test::waitMs));
        EXPECT_EQ(changed, 1);
    }
    const QString said = large->status()->text();
    EXPECT_TRUE(said.startsWith(QStringLiteral("The text could not be saved"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("does not read back"))) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("was saved"))) << "nothing is said saved";
    QFile kept(target);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("old"));
    EXPECT_EQ(QDir(env.filesDir()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("saved.txt")});
}

TEST_F(NoteLimitTest, ALargeNoteSavedAsAFileKeepsItsRichTextAndDates)
{
    TextChooser chooser;
    store.setFileChooser(&chooser);
    LinkItem stored = LinkItem::makeNote(QStringLiteral("Imported"));
    const QString text = lines(limit + 1);
    stored.noteContent = text;
    stored.noteRTFData = boldRtf(text);
    stored.contentModifiedAt = QDateTime::currentDateTimeUtc().addDays(-3);
    store.addLink(stored);
    noteId = stored.id;
    const LinkItem before = note();
    const QByteArray bytesBefore = onDisk();
    editor = std::make_unique<BriskNoteEditorView>(noteId, store);
    editor->show();
    LargeNoteView* large = editor->largeNoteView();
    ASSERT_TRUE(large);

    chooser.answer = env.filesDir() + QStringLiteral("/kept.txt");
    QSignalSpy finished(large, &LargeNoteView::saveFinished);
    large->saveText();
    ASSERT_TRUE(finished.wait(test::waitMs));
    EXPECT_TRUE(large->status()->text().contains(QStringLiteral("was saved")));
    QFile file(*chooser.answer);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), text.toUtf8());

    editor->hide();
    editor.reset();
    settle();
    QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection);
    EXPECT_EQ(onDisk(), bytesBefore) << "stored as it was, rich text and dates included";
    EXPECT_EQ(note().noteRTFData, before.noteRTFData);
    EXPECT_EQ(note().contentModifiedAt, before.contentModifiedAt);
    EXPECT_EQ(note().modifiedAt, before.modifiedAt);
}

struct RichTextSaveCase
{
    const char* name;
    std::optional<QString> text;
    QByteArray rtf;
    /// What the words say of why the editor does not take it.
    QString says;
    /// Neither file alone keeps all the note holds: its plain text holds what its rich text may not.
    bool both;
};

class RichTextSaveTest : public NoteLimitTest, public ::testing::WithParamInterface<RichTextSaveCase>
{};

// Every read-only note that has rich text offers it as it is stored; deleting the note is
// advised only after the saves that keep all it holds.
TEST_P(RichTextSaveTest, IsSavedAsItIsStoredAndTheNoteIsToBeDeletedOnlyOnceAllItHoldsIsKept)
{
    const RichTextSaveCase& c = GetParam();
    TextChooser chooser;
    store.setFileChooser(&chooser);
    LinkItem stored = LinkItem::makeNote(QStringLiteral("Report"));
    stored.noteContent = c.text;
    stored.noteRTFData = c.rtf;
    store.addLink(stored);
    noteId = stored.id;
    editor = std::make_unique<BriskNoteEditorView>(noteId, store);
    editor->show();
    LargeNoteView* large = editor->largeNoteView();
    ASSERT_TRUE(large);
    auto* save = large->findChild<QPushButton*>(QStringLiteral("saveNoteRichTextPushButton"));
    ASSERT_TRUE(save);
    EXPECT_TRUE(save->isVisibleTo(large));
    EXPECT_EQ(save->text(), QStringLiteral("Save Formatted Text As…"));
    auto* saveText = large->findChild<QPushButton*>(QStringLiteral("saveNoteTextPushButton"));
    ASSERT_TRUE(large->textView());
    EXPECT_TRUE(saveText->isVisibleTo(large)) << "its text too, as shown";
    const QString words = large->message()->text();
    EXPECT_TRUE(words.contains(c.says)) << words.toStdString();
    EXPECT_TRUE(words.contains(QStringLiteral("then delete this note"))) << words.toStdString();
    EXPECT_TRUE(words.contains(QStringLiteral("Save Formatted Text As…"))) << words.toStdString();
    EXPECT_EQ(words.contains(QStringLiteral("its plain text with Save Text As…")), c.both)
        << words.toStdString();
    EXPECT_FALSE(words.contains(QStringLiteral("save its text as a file"))) << words.toStdString();

    chooser.answer = env.filesDir() + QStringLiteral("/report.rtf");
    QSignalSpy finished(large, &LargeNoteView::saveFinished);
    save->click();
    ASSERT_TRUE(finished.wait(test::waitMs));
    EXPECT_EQ(chooser.richTextAsked, 1);
    EXPECT_TRUE(chooser.suggested.endsWith(QStringLiteral("Report.rtf"))) << chooser.suggested.toStdString();
    QFile file(*chooser.answer);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), c.rtf) << "all the rich text holds, as stored";
    EXPECT_EQ(note().noteRTFData, c.rtf);
    EXPECT_EQ(note().noteContent, c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Notes, RichTextSaveTest,
    ::testing::Values(
        RichTextSaveCase{"PastWhatTheReaderReads", QStringLiteral("short line"),
                         rtfOfSize(RtfReader::Limits{}.maxBytes + 1),
                         QStringLiteral("a little more than the 16 MiB"), true},
        RichTextSaveCase{"ShorterThanItsPlainText", QStringLiteral("short line!"),
                         boldRtf(QStringLiteral("short line")),
                         QStringLiteral("less text than the plain text"), true},
        RichTextSaveCase{"APictureAlone", std::nullopt, picture, QStringLiteral("pictures"), false},
        RichTextSaveCase{"APlainTextPastTheLimitBesideRichTextHoldingMore", lines(limit + 1),
                         boldRtf(lines(limit + 1) + QStringLiteral("\nonly the rich text holds this")),
                         QStringLiteral("a little more than the 1 MiB of text"), false}),
    caseName);

// Another user's link where others may write, at the name or as a folder on the way, sticky
// folder or not, is never followed: Save Text As… says why, naming the folder as it is, and
// nothing is written anywhere.
TEST_F(NoteLimitTest, ALargeNotesTextIsNeverSavedThroughAnotherUsersLinkInASharedFolder)
{
    const test::AnotherUsersLinks anothers(env.filesDir());
    TextChooser chooser;
    store.setFileChooser(&chooser);
    LinkItem stored = LinkItem::makeNote(QStringLiteral("Big"));
    stored.noteContent = lines(limit + 1);
    store.addLink(stored);
    noteId = stored.id;
    editor = std::make_unique<BriskNoteEditorView>(noteId, store);
    editor->show();
    LargeNoteView* large = editor->largeNoteView();
    ASSERT_TRUE(large);
    const QString victim = QStringLiteral("note.txt");
    for (const test::AnothersLinkCase& c : test::anothersLinkCases(victim)) {
        SCOPED_TRACE(c.name);
        if (!anothers.plays(c)) {
            continue;
        }
        const QString folder = env.filesDir() + QLatin1Char('/') + QLatin1String(c.name);
        ASSERT_TRUE(test::plantAnothersLink(c, folder, victim, anothers));
        const QStringList before = test::treeOf(folder);
        chooser.answer = folder + QLatin1Char('/') + c.chosen;

        QSignalSpy finished(large, &LargeNoteView::saveFinished);
        large->saveText();
        ASSERT_TRUE(finished.wait(test::waitMs));
        // One sentence, with what to do, as Export… says it.
        EXPECT_EQ(large->status()->text(),
                  QStringLiteral("The text could not be saved: ") + test::anothersLinkSaid(c, folder));
        EXPECT_EQ(test::treeOf(folder), before);
    }
}

// Save Text As… over another user's file in a sticky folder that is not the user's (as /tmp
// is), which only its owner may replace: said as that, with what to do, instead of the system's
// "Operation not permitted"; the file stays theirs, as it was, and nothing else is made.
TEST_F(NoteLimitTest, ALargeNotesTextOverAnotherUsersFileInAStickyFolderSaysWhoseItIs)
{
    TextChooser chooser;
    store.setFileChooser(&chooser);
    LinkItem stored = LinkItem::makeNote(QStringLiteral("Big"));
    stored.noteContent = lines(limit + 1);
    store.addLink(stored);
    noteId = stored.id;
    editor = std::make_unique<BriskNoteEditorView>(noteId, store);
    editor->show();
    LargeNoteView* large = editor->largeNoteView();
    ASSERT_TRUE(large);
    const QString folder = env.filesDir() + QStringLiteral("/tmp");
    ASSERT_TRUE(test::makeFolderOwnedBy(folder, 01777, ::geteuid()));
    const QString theirs = folder + QStringLiteral("/note.txt");
    {
        QFile file(theirs);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write("theirs"), 6);
    }
    const test::AnotherUsersLinks anothers(env.filesDir());
    ASSERT_TRUE(anothers.giveAway(folder));
    ASSERT_TRUE(anothers.giveAway(theirs));
    const QStringList before = test::treeOf(folder);
    chooser.answer = theirs;

    QSignalSpy finished(large, &LargeNoteView::saveFinished);
    large->saveText();
    ASSERT_TRUE(finished.wait(test::waitMs));

    EXPECT_EQ(
        large->status()->text(),
        QStringLiteral("The text could not be saved: “") + PlainText::name(theirs) +
            QStringLiteral("” belongs to another user, and in this folder only its owner may replace "
                           "it, so nothing was written; choose another name, or ask its owner to move it "
                           "away."));
    EXPECT_EQ(test::treeOf(folder), before);
}

TEST_F(NoteLimitTest, ALargeNoteIsDeletedOnlyOnceTheUserSaysSo)
{
    LinkItem stored = LinkItem::makeNote(QStringLiteral("Big"));
    stored.noteContent = lines(limit + 1);
    store.addLink(stored);
    noteId = stored.id;
    editor = std::make_unique<BriskNoteEditorView>(noteId, store);
    editor->show();
    QSignalSpy removed(editor.get(), &BriskNoteEditorView::noteRemoved);
    const auto answer = [this](const char* button) {
        editor->largeNoteView()
            ->findChild<QPushButton*>(QStringLiteral("deleteLargeNotePushButton"))
            ->click();
        auto* box =
            editor->largeNoteView()->findChild<QMessageBox*>(QStringLiteral("deleteLargeNoteMessageBox"));
        ASSERT_TRUE(box);
        EXPECT_EQ(box->defaultButton()->objectName(), QStringLiteral("cancelPushButton"));
        box->findChild<QPushButton*>(QLatin1String(button))->click();
        QCoreApplication::processEvents();
    };
    answer("cancelPushButton");
    EXPECT_TRUE(store.findLinkLocation(noteId).found());
    answer("deleteConfirmPushButton");
    EXPECT_FALSE(store.findLinkLocation(noteId).found());
    EXPECT_EQ(removed.count(), 1) << "a note window closes";
}

} // namespace
} // namespace marbletray
