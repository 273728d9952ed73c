/*
 * Exercises a note editor over a real store, then the rich-text editor and the text view inside
 * it, without waiting in real time. Keystrokes go to the text view, the fake clock is advanced to
 * let the auto-save run, and the result is read back from the store. Several editors may be open
 * on one note; they learn of each other's saves through the AppEvents singleton, which some tests
 * also signal by hand to play a merge or a colour change. The later tests need no store: they
 * check loading, styling and pasting directly on the widgets.
 */
#include "capture/BriskNoteEditorView.h"

#include "capture/NoteTextView.h"
#include "capture/RichTextEditor.h"
#include "formats/rtf/RtfTextDocument.h"
#include "platform/AppEvents.h"
#include "platform/Strings.h"
#include "platform/look/Palette.h"
#include "support/LinkTrees.h"
#include "support/TempEnvironment.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMimeData>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>

namespace marbletray {
namespace {

class NoteEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The note sits inside a folder, so that tests can check where a copy of it lands. It
        // starts with plain text and no rich text. The id is kept because the store is given the
        // folder, and the note is looked up by id from then on.
        LinkItem n = LinkItem::makeNote(QStringLiteral("Shopping"));
        n.noteContent = QStringLiteral("hello");
        n.customIconColor = QStringLiteral("blue");
        const LinkItem folder = test::group(QStringLiteral("Folder"), {n});
        store.addLink(folder);
        noteId = n.id;
    }

    std::unique_ptr<BriskNoteEditorView> open()
    {
        auto editor = std::make_unique<BriskNoteEditorView>(noteId, store);
        editor->resize(300, 200);
        editor->show();
        return editor;
    }

    // Returns a copy, so a value taken before a change can be compared with the store afterwards.
    // The link is dereferenced unchecked: call this only while the note is in the store.
    LinkItem note() const { return *store.findLinkLocation(noteId).link; }
    static NoteTextView* text(const BriskNoteEditorView& editor) { return editor.editor()->textView(); }
    static QString shown(const BriskNoteEditorView& editor)
    {
        return RtfTextDocument::plainText(editor.editor()->document());
    }
    // The caret is moved first because keys go in wherever it stands. Needs a loaded note, since
    // an editor without one has no text view.
    static void typeAtEnd(const BriskNoteEditorView& editor, const QString& keys)
    {
        text(editor)->moveCursor(QTextCursor::End);
        QTest::keyClicks(text(editor), keys);
    }

    // Members are built in this order and destroyed in reverse: the environment and the fake clock
    // are in place before the store is made, and outlive it.
    test::TempEnvironment env;
    test::FakeClock::Guard clock = test::FakeClock::install();
    LinkStore store{Defaults::instance()};
    QUuid noteId;
};

TEST_F(NoteEditorTest, SavesOnceHalfASecondAfterTheLastKeystroke)
{
    auto editor = open();
    QSignalSpy saves(&store, &LinkStore::linksChanged);
    typeAtEnd(*editor, " w");
    // The wait counts from the last key, not the first. At the check below 300 + 499 = 799 ms have
    // passed since the first key, so a timer that was not restarted would have saved already; one
    // more millisecond makes 500 since the last.
    clock->advanceMs(300);
    typeAtEnd(*editor, "o");
    clock->advanceMs(499);
    EXPECT_EQ(saves.count(), 0);
    EXPECT_EQ(note().noteContent, "hello");
    clock->advanceMs(1);
    EXPECT_EQ(saves.count(), 1);
    EXPECT_EQ(note().noteContent, "hello wo");
    ASSERT_TRUE(note().noteRTFData);
    EXPECT_EQ(*note().noteRTFData, RtfTextDocument::write(editor->editor()->document()));
    // The clock has not moved since the save, so the stamp must equal the present time exactly.
    EXPECT_EQ(note().contentModifiedAt, now());
    // Ten more delays without typing: a timer that kept repeating would show up as a second save.
    clock->advanceMs(5000);
    EXPECT_EQ(saves.count(), 1);
}

TEST_F(NoteEditorTest, ClosingSoonAfterTypingSavesOnce)
{
    // Saving text moves contentModifiedAt, whereas this date must come through both rounds
    // unchanged.
    const std::optional<QDateTime> modifiedAt = note().modifiedAt;
    // Hiding and destroying are separate ways to close, and each must write the pending text. The
    // second round loads what the first saved, so "hello" becomes "hello?" and then "hello?!"; a
    // lost round would leave its character out.
    for (const bool destroy : {false, true}) {
        auto editor = open();
        QSignalSpy saves(&store, &LinkStore::linksChanged);
        typeAtEnd(*editor, destroy ? "!" : "?");
        clock->advanceMs(100);
        if (destroy) {
            editor.reset();
        } else {
            editor->hide();
        }
        EXPECT_EQ(saves.count(), 1);
        // Goes past the moment the auto-save was due, 400 ms after closing, to show that closing
        // used up the pending save.
        clock->advanceMs(1000);
        EXPECT_EQ(saves.count(), 1);
    }
    EXPECT_EQ(note().noteContent, "hello?!");
    EXPECT_EQ(note().modifiedAt, modifiedAt);
}

TEST_F(NoteEditorTest, FocusLossSaves)
{
    auto editor = open();
    text(*editor)->setFocus();
    typeAtEnd(*editor, "x");
    // The event is sent straight to the view, so the test does not depend on the platform moving
    // focus. The clock is not advanced, which leaves the focus loss as the cause of the save.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(text(*editor), &out);
    EXPECT_EQ(note().noteContent, "hellox");
}

TEST_F(NoteEditorTest, UnchangedTextSavesNothing)
{
    QSignalSpy saves(&store, &LinkStore::linksChanged);
    QSignalSpy posts(&AppEvents::instance(), &AppEvents::noteContentDidChange);
    {
        // Opened and closed without an edit, also for a note that never had a text.
        LinkItem empty = LinkItem::makeNote(QStringLiteral("Empty"));
        store.addLink(empty);
        // Adding the note is a change to the store as well; clearing the spy keeps it out of the
        // count.
        saves.clear();
        auto idle = open();
        BriskNoteEditorView other(empty.id, store);
        other.show();
        clock->advanceMs(1000);
        // One editor is closed by hiding, the other by its destructor at the end of this block, so
        // both ways are covered without an edit.
        idle->hide();
    }
    EXPECT_EQ(saves.count(), 0);
    EXPECT_EQ(posts.count(), 0);

    auto editor = open();
    typeAtEnd(*editor, "x");
    clock->advanceMs(500);
    ASSERT_EQ(saves.count(), 1);
    // The clock moves on after this stamp is taken, so a needless later save would be visible as a
    // different time.
    const QDateTime stamped = *note().contentModifiedAt;
    // An edit that is taken back leaves the text as saved.
    clock->advanceMs(1000);
    // Both keys change the document, but the text ends up equal to the saved one. The save must
    // therefore be decided by comparing content, not by whether anything was typed.
    typeAtEnd(*editor, "y");
    QTest::keyClick(text(*editor), Qt::Key_Backspace);
    clock->advanceMs(500);
    editor->hide();
    EXPECT_EQ(saves.count(), 1);
    EXPECT_EQ(posts.count(), 1);
    EXPECT_EQ(*note().contentModifiedAt, stamped);
}

TEST_F(NoteEditorTest, UndoRightAfterLoadingKeepsTheNote)
{
    auto editor = open();
    // Loading must not count as an undoable step. Otherwise undo in a freshly opened note would
    // empty it, and the auto-save would store that.
    EXPECT_FALSE(editor->editor()->document()->isUndoAvailable());
    text(*editor)->undo();
    QTest::keyClick(text(*editor), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(shown(*editor), "hello");
    typeAtEnd(*editor, "!");
    // The first undo takes back the "!", the second finds nothing left and must not reach into the
    // loaded text.
    text(*editor)->undo();
    text(*editor)->undo();
    EXPECT_EQ(shown(*editor), "hello");
}

TEST_F(NoteEditorTest, TwoEditorsStayInStep)
{
    auto a = open();
    auto b = open();
    QSignalSpy posts(&AppEvents::instance(), &AppEvents::noteContentDidChange);
    // Puts B's caret at 5, the end of "hello". After B takes in the 12 characters of A's text the
    // caret must still be at 5.
    text(*b)->moveCursor(QTextCursor::End);
    typeAtEnd(*a, " from A");
    clock->advanceMs(500);
    // The signal carries the note's id and then the id of the editor that saved. That second id
    // lets A pass over its own announcement, which is why its version stays 0 while B's goes to 1.
    ASSERT_EQ(posts.count(), 1);
    EXPECT_EQ(posts[0][0].toUuid(), noteId);
    EXPECT_EQ(posts[0][1].toUuid(), a->editorId());
    EXPECT_EQ(shown(*b), "hello from A");
    EXPECT_EQ(b->externalVersion(), 1);
    EXPECT_EQ(a->externalVersion(), 0);
    // Taking in content is not an edit of B's: nothing to save, nothing to undo.
    EXPECT_FALSE(b->hasPendingEdits());
    EXPECT_FALSE(b->editor()->document()->isUndoAvailable());
    EXPECT_EQ(text(*b)->textCursor().position(), 5);

    typeAtEnd(*b, "+B");
    // Hiding saves B's text at once, and A, having nothing pending, takes it in during that call.
    b->hide();
    EXPECT_EQ(shown(*a), "hello from A+B");
    EXPECT_EQ(a->externalVersion(), 1);
    EXPECT_EQ(note().noteContent, "hello from A+B");

    // A save of another note, and the store's own announcement of an unchanged note, change nothing.
    Q_EMIT AppEvents::instance().noteContentDidChange(QUuid::createUuid(), QUuid::createUuid());
    Q_EMIT AppEvents::instance().noteContentDidChange(QUuid(), QUuid());
    EXPECT_EQ(a->externalVersion(), 1);
}

TEST_F(NoteEditorTest, AMergeAnnouncementReachesEveryIdleEditor)
{
    auto editor = open();
    LinkItem merged = note();
    merged.noteContent = QStringLiteral("merged");
    merged.noteRTFData.reset();
    store.updateLink(merged, false);
    // A null note id names no particular note, so an idle editor has to compare its text with the
    // store. The editor id is null too, as no editor made the change.
    Q_EMIT AppEvents::instance().noteContentDidChange(QUuid(), QUuid());
    EXPECT_EQ(shown(*editor), "merged");
    EXPECT_EQ(editor->externalVersion(), 1);
}

TEST_F(NoteEditorTest, AConflictKeepsBothVersions)
{
    auto a = open();
    auto b = open();
    typeAtEnd(*a, " (A)");
    clock->advanceMs(100);
    typeAtEnd(*b, " (B)");
    // A saves first; B, with pending edits, does not take it in.
    clock->advanceMs(450);
    EXPECT_EQ(note().noteContent, "hello (A)");
    EXPECT_EQ(shown(*b), "hello (B)");
    clock->advanceMs(100);
    const LinkLocation location = store.findLinkLocation(noteId);
    EXPECT_EQ(location.link->noteContent, "hello (B)");
    ASSERT_TRUE(location.parent);
    const std::vector<LinkItem>& members = *location.parent->children;
    ASSERT_EQ(members.size(), 2u);
    // The editor that saves last keeps the note itself; the overwritten text goes into a new note
    // directly after it in the same folder.
    const LinkItem& copy = members[static_cast<size_t>(location.index) + 1];
    EXPECT_EQ(copy.type, LinkType::Note);
    EXPECT_EQ(copy.name, qtTrId("note.conflictCopy %@").arg("Shopping"));
    EXPECT_EQ(copy.noteContent, "hello (A)");
    EXPECT_EQ(copy.customIconColor, "blue");
    EXPECT_NE(copy.id, noteId);
    EXPECT_TRUE(copy.path.startsWith(LinkItem::notePathPrefix));
    // A, idle since its save, follows B.
    EXPECT_EQ(shown(*a), "hello (B)");
}

TEST_F(NoteEditorTest, TextTypedIntoARemovedNoteIsKeptAsANewNote)
{
    // Removed while the typing waits for its save; the store's change is seen first (a
    // removal in the links editor, a merge), or the save comes first.
    Strings::install(*QCoreApplication::instance(), QLocale(QLocale::English));
    for (const bool saveFirst : {false, true}) {
        SCOPED_TRACE(saveFirst);
        // Each round starts from a store with one folder and one new note. SetUp is called again
        // by hand and also replaces noteId, so the editor must be opened after it.
        store.setLinks({});
        SetUp();
        auto editor = open();
        QSignalSpy replaced(editor.get(), &BriskNoteEditorView::noteReplaced);
        QSignalSpy removed(editor.get(), &BriskNoteEditorView::noteRemoved);
        typeAtEnd(*editor, " and milk");
        // Taken before the removal, because note() cannot be called once the note is gone.
        const LinkItem old = note();
        const QUuid folderId = store.findLinkLocation(noteId).parent->id;
        store.removeLink(old);
        // With the advance, the auto-save runs into the missing note before the event loop has
        // turned. Without it the clock stands still, and the editor has to act on the store's
        // change while its save is still waiting.
        if (saveFirst) {
            clock->advanceMs(500);
        }
        QCoreApplication::processEvents();

        ASSERT_EQ(replaced.count(), 1);
        EXPECT_EQ(removed.count(), 0);
        // The signal's arguments are the old id, the new id and the new note's name, in that
        // order.
        const QUuid keptId = replaced.at(0).at(1).toUuid();
        EXPECT_EQ(replaced.at(0).at(0).toUuid(), old.id);
        EXPECT_EQ(editor->noteId(), keptId);
        const LinkLocation kept = store.findLinkLocation(keptId);
        ASSERT_TRUE(kept.found());
        EXPECT_EQ(kept.link->name, qtTrId("note.keptCopy %@").arg("Shopping"));
        EXPECT_EQ(replaced.at(0).at(2).toString(), kept.link->name);
        EXPECT_EQ(kept.link->noteContent, "hello and milk");
        EXPECT_EQ(kept.link->customIconColor, "blue");
        EXPECT_NE(kept.link->stableId, old.stableId);
        ASSERT_TRUE(kept.parent);
        EXPECT_EQ(kept.parent->id, folderId); // where the note stood
        EXPECT_TRUE(editor->notice()->isVisible());
        EXPECT_TRUE(editor->notice()->text().contains(kept.link->name));
        // Typing on goes to the kept note.
        typeAtEnd(*editor, ", eggs");
        clock->advanceMs(500);
        EXPECT_EQ(store.findLinkLocation(keptId).link->noteContent, "hello and milk, eggs");
        // The folder and the kept note: typing on must update that note instead of making another
        // copy.
        EXPECT_EQ(LinkStore::countAllLinks(store.links()), 2);
    }
}

TEST_F(NoteEditorTest, ARemovedNoteWithNothingUnsavedIsGone)
{
    auto editor = open();
    QSignalSpy removed(editor.get(), &BriskNoteEditorView::noteRemoved);
    QSignalSpy replaced(editor.get(), &BriskNoteEditorView::noteReplaced);
    typeAtEnd(*editor, "!");
    clock->advanceMs(500);
    // note() hands over a copy that lives until the call returns, so the argument stays valid
    // while the store drops the original. The text was saved just before, so there is nothing to
    // rescue and the editor only reports the removal.
    store.removeLink(note());
    QCoreApplication::processEvents();
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(replaced.count(), 0);
    EXPECT_EQ(LinkStore::countAllLinks(store.links()), 1); // the folder
    // A move is no removal.
    LinkItem other = LinkItem::makeNote(QStringLiteral("Other"));
    store.addLink(other);
    BriskNoteEditorView second(other.id, store);
    second.show();
    QSignalSpy secondRemoved(&second, &BriskNoteEditorView::noteRemoved);
    // The note goes from the top level into the folder. Once events are processed it can be found
    // by its id again, and the editor must not take the change for a removal.
    store.moveLink(other.id, store.links().front().id, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(secondRemoved.count(), 0);
}

TEST_F(NoteEditorTest, AMissingNoteShowsOnlyTheBackground)
{
    QSignalSpy saves(&store, &LinkStore::linksChanged);
    // A random id matches no stored note. No inner editor is made, so editor() is null here and
    // the fixture's text helpers must not be used.
    BriskNoteEditorView editor(QUuid::createUuid(), store);
    editor.show();
    EXPECT_FALSE(editor.isLoaded());
    EXPECT_EQ(editor.editor(), nullptr);
    editor.hide();
    EXPECT_EQ(saves.count(), 0);
}

TEST_F(NoteEditorTest, BackgroundBlendsTheNoteColourWithTheWindow)
{
    auto editor = open();
    // A quarter of the note's colour over three quarters of the window's, per channel: 0.4 over
    // 0.8 gives 0.1 + 0.6 = 0.7. The window colour is converted to RGB first so that its channels
    // can be mixed directly.
    const auto blend = [&](const QColor& note) {
        const QColor window = editor->palette().color(QPalette::Window).toRgb();
        return QColor::fromRgbF(0.25f * note.redF() + 0.75f * window.redF(),
                                0.25f * note.greenF() + 0.75f * window.greenF(),
                                0.25f * note.blueF() + 0.75f * window.blueF());
    };
    EXPECT_EQ(editor->blendedBackground(), blend(*LinkItem::colorForKey(QStringLiteral("blue"))));
    EXPECT_EQ(text(*editor)->palette().color(QPalette::Base), editor->blendedBackground());

    // A colour change of another note, or of this one, re-reads the key from the store.
    LinkItem changed = note();
    // No colour has this key, so the view must fall back to yellow. The red sent with the signals
    // below is not used either: the signal only prompts the editor to read the key again, and only
    // when it names this note.
    changed.customIconColor = QStringLiteral("no-such-colour");
    store.updateLink(changed);
    Q_EMIT AppEvents::instance().noteColorChanged(QUuid::createUuid(), Qt::red);
    EXPECT_EQ(editor->noteColorKey(), "blue");
    Q_EMIT AppEvents::instance().noteColorChanged(noteId, Qt::red);
    EXPECT_EQ(editor->noteColorKey(), "no-such-colour");
    const QColor yellow = blend(Palette::system(Palette::SystemColor::Yellow));
    EXPECT_EQ(editor->blendedBackground(), yellow);
    EXPECT_EQ(text(*editor)->palette().color(QPalette::Base), yellow);

    // A palette change of the desktop is followed.
    QPalette dark = editor->palette();
    dark.setColor(QPalette::Window, QColor(20, 20, 20));
    editor->setPalette(dark);
    EXPECT_EQ(text(*editor)->palette().color(QPalette::Base), editor->blendedBackground());
    // The line above would also hold if neither colour had followed the palette; this one proves
    // that the blend was computed anew.
    EXPECT_NE(editor->blendedBackground(), yellow);
}

// ---- Rich-text editor ---------------------------------------------------------------------

TEST(RichTextEditorTest, LoadsRtfFirstElsePlainTextAndAppliesEachVersionOnce)
{
    // Counts calls of the editors' change callback. It must stay 0 through loading and through
    // applied external content, or taking in another editor's text would look like typing and be
    // saved again.
    int changes = 0;
    const QByteArray rtf = "{\\rtf1\\ansi {\\b Bold} text\\par}";
    RichTextEditor fromRtf(rtf, QStringLiteral("plain"), Qt::white, [&] { ++changes; });
    EXPECT_EQ(RtfTextDocument::plainText(fromRtf.document()).trimmed(), "Bold text");
    // Bytes that are not RTF are passed over in favour of the plain text.
    RichTextEditor fallback(QByteArray("not rtf"), QStringLiteral("plain"), Qt::white, [&] { ++changes; });
    EXPECT_EQ(fallback.document()->toPlainText(), "plain");
    RichTextEditor empty(std::nullopt, QString(), Qt::white, [&] { ++changes; });
    EXPECT_TRUE(empty.document()->isEmpty());
    EXPECT_EQ(empty.textView()->currentCharFormat().font().pixelSize(), NoteTextView::defaultPixelSize);

    // The caret starts at 5, the end of "plain", which gives the steps below a position to clamp.
    fallback.textView()->moveCursor(QTextCursor::End);
    struct Step
    {
        RichTextEditor::ExternalContent content;
        QString expected;
        int caret;
    };
    // The steps share one editor, so their order matters: each starts from the text, caret and
    // version the one before left. The caret goes from 5 to 3 when the text shrinks to "abc", and
    // to 0 when it becomes empty.
    const Step steps[] = {
        {{std::nullopt, QStringLiteral("never"), 0, {}}, "plain", 5}, // version 0 is never applied
        {{std::nullopt, QStringLiteral("abc"), 1, {}}, "abc", 3},     // the caret is kept within the text
        {{std::nullopt, QStringLiteral("again"), 1, {}}, "abc", 3},   // the same version once only
        {{QByteArray("bad"), QStringLiteral(""), 2, {}}, "", 0},
    };
    for (const Step& step : steps) {
        fallback.applyExternalContent(step.content);
        EXPECT_EQ(fallback.document()->toPlainText(), step.expected);
        EXPECT_EQ(fallback.textView()->textCursor().position(), step.caret);
        EXPECT_FALSE(fallback.textView()->textCursor().hasSelection());
    }
    EXPECT_EQ(changes, 0);
    QTest::keyClicks(fallback.textView(), "x");
    EXPECT_EQ(changes, 1);
    fallback.setBackgroundColor(Qt::green);
    EXPECT_EQ(fallback.textView()->palette().color(QPalette::Base), QColor(Qt::green));
    EXPECT_EQ(fallback.document()->toPlainText(), "x");
}

// ---- Note text view -------------------------------------------------------------------------

class NoteTextViewTest : public ::testing::Test
{
protected:
    /// "aaa" regular, "bbb" bold, "ccc" regular.
    void SetUp() override
    {
        QTextCursor cursor(view.document());
        QTextCharFormat regular = NoteTextView::defaultFormat();
        QTextCharFormat bold = regular;
        bold.setFontWeight(QFont::Bold);
        cursor.insertText("aaa", regular);
        cursor.insertText("bbb", bold);
        cursor.insertText("ccc", regular);
        // Drops the steps that built the text, so that undo in a test cannot go back beyond
        // "aaabbbccc".
        view.document()->clearUndoRedoStacks();
        view.show();
    }
    void select(int from, int to)
    {
        // The anchor stays at `from` and the caret ends at `to`; equal values give a bare
        // insertion point.
        QTextCursor cursor(view.document());
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        view.setTextCursor(cursor);
    }
    QTextCharFormat formatAt(int position) const
    {
        // A cursor reports the format of the character before it, hence the + 1: for position 0
        // the cursor stands at 1 and reads the first "a".
        QTextCursor cursor(view.document());
        cursor.setPosition(position + 1);
        return cursor.charFormat();
    }
    bool boldAt(int position) const { return formatAt(position).fontWeight() >= QFont::DemiBold; }

    NoteTextView view;
};

TEST_F(NoteTextViewTest, StyleKeysWithControlOnly)
{
    struct Case
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool styles;
    };
    const Case cases[] = {
        {Qt::Key_B, Qt::ControlModifier, true},
        {Qt::Key_B, Qt::ControlModifier | Qt::AltModifier, true},
        {Qt::Key_B, Qt::ControlModifier | Qt::MetaModifier, true},
        {Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier, false},
    };
    for (const Case& c : cases) {
        select(0, 9);
        // Qt sends this event before the key itself; a widget that accepts it gets the key instead
        // of a window shortcut. Events are created accepted, so the flag is cleared first, or the
        // check would pass even if the view did nothing.
        QKeyEvent override(QEvent::ShortcutOverride, c.key, c.modifiers);
        override.ignore();
        QApplication::sendEvent(&view, &override);
        EXPECT_EQ(override.isAccepted(), c.styles) << c.modifiers;
        QSignalSpy changed(&view, &QTextEdit::textChanged);
        QTest::keyClick(&view, c.key, c.modifiers);
        EXPECT_EQ(changed.count(), c.styles ? 1 : 0) << c.modifiers;
        // Bold flips per run, so when the key styles, "aaa" turns bold and "bbb" turns regular;
        // otherwise both stay as they were.
        EXPECT_EQ(boldAt(0), c.styles) << c.modifiers;
        EXPECT_EQ(boldAt(3), !c.styles) << c.modifiers;
        // Undo only where something was styled, so that each case starts from the same formats.
        // The text check below also shows that the key typed no "b".
        if (c.styles) {
            view.undo();
        }
        EXPECT_FALSE(boldAt(0));
        EXPECT_TRUE(boldAt(3));
        EXPECT_EQ(view.toPlainText(), "aaabbbccc");
    }
}

TEST_F(NoteTextViewTest, BoldFlipsEachRunAndIsOneUndoStep)
{
    select(0, 9);
    QSignalSpy changed(&view, &QTextEdit::textChanged);
    view.toggleBold();
    // Three runs change, yet listeners hear of one change and a single undo restores all three.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(boldAt(0));
    EXPECT_FALSE(boldAt(3));
    EXPECT_TRUE(boldAt(6));
    view.undo();
    EXPECT_FALSE(boldAt(0));
    EXPECT_TRUE(boldAt(3));
    EXPECT_FALSE(boldAt(6));
}

TEST_F(NoteTextViewTest, UnderlineFollowsTheFirstCharacter)
{
    // Unlike bold, underline sets the whole selection by its first character. "bbb" is underlined
    // first; selecting 3 to 9 then starts on underlined text, so all of it is cleared; selecting 0
    // to 9 starts on plain text, so all of it is underlined.
    select(3, 6);
    view.toggleUnderlineAction();
    select(3, 9);
    view.toggleUnderlineAction();
    EXPECT_FALSE(formatAt(3).fontUnderline());
    EXPECT_FALSE(formatAt(8).fontUnderline());
    select(0, 9);
    view.toggleUnderlineAction();
    EXPECT_TRUE(formatAt(0).fontUnderline());
    EXPECT_TRUE(formatAt(8).fontUnderline());
}

TEST_F(NoteTextViewTest, InsertionPointChangesOnlyTypingAttributes)
{
    // Without a selection the toggles change only the format of what is typed next: the document
    // reports no change, and the "d" at index 9 carries both styles. Resetting clears that format
    // again for the "e" at index 10.
    select(9, 9);
    QSignalSpy changed(&view, &QTextEdit::textChanged);
    view.toggleItalic();
    view.toggleUnderlineAction();
    EXPECT_EQ(changed.count(), 0);
    QTest::keyClicks(&view, "d");
    EXPECT_TRUE(formatAt(9).fontItalic());
    EXPECT_TRUE(formatAt(9).fontUnderline());
    view.resetStyling();
    QTest::keyClicks(&view, "e");
    EXPECT_FALSE(formatAt(10).fontItalic());
    EXPECT_FALSE(formatAt(10).fontUnderline());
}

TEST_F(NoteTextViewTest, ResetLeavesOnlyTheDefaultStyle)
{
    select(0, 9);
    view.toggleUnderlineAction();
    QTextCharFormat coloured;
    coloured.setForeground(Qt::red);
    // Merging adds the colour and leaves the underline and the bold of "bbb" in place, so the
    // reset has several styles to remove at once.
    view.textCursor().mergeCharFormat(coloured);
    view.resetStyling();
    for (int i = 0; i < 9; ++i) {
        const QTextCharFormat format = formatAt(i);
        EXPECT_FALSE(format.fontUnderline());
        EXPECT_FALSE(format.fontWeight() > QFont::Normal);
        // Checks that no colour is set at all; an explicit one, even the default, would stay fixed
        // when the palette changes.
        EXPECT_FALSE(format.hasProperty(QTextFormat::ForegroundBrush));
        EXPECT_EQ(format.font().pixelSize(), NoteTextView::defaultPixelSize);
    }
}

TEST_F(NoteTextViewTest, StyleActionsGoToTheFocusedViewOnly)
{
    select(0, 3);
    // With neither a focused widget nor an active window the action has no receiver, so the
    // selected text must stay as it is.
    view.clearFocus();
    QApplication::setActiveWindow(nullptr);
    NoteTextView::sendStyleAction(NoteTextView::StyleAction::Bold);
    EXPECT_FALSE(boldAt(0));
    view.activateWindow();
    view.setFocus();
    QApplication::setActiveWindow(&view);
    // Some platforms give no keyboard focus to a test window. The first half has been checked by
    // then, so only the rest is skipped.
    if (QApplication::focusWidget() != &view) {
        GTEST_SKIP() << "no keyboard focus on this platform";
    }
    NoteTextView::sendStyleAction(NoteTextView::StyleAction::Bold);
    EXPECT_TRUE(boldAt(0));
}

TEST_F(NoteTextViewTest, PastesKeepOnlyWhatANoteKeeps)
{
    view.clear();
    // The clipboard takes ownership of the data in setMimeData, so it is not deleted here.
    auto* data = new QMimeData;
    data->setHtml(QStringLiteral("<p>start <b>bold</b> <a href=\"https://example.org\">link</a><img "
                                 "src=\"data:image/png;base64,iVBORw0KGgo=\"></p>"
                                 "<table border=1><tr><td>c1</td><td>c2</td></tr></table><p>end</p>"));
    // Offers a picture beside the formatted text: the text must be pasted and the picture left
    // out.
    data->setImageData(QImage(4, 4, QImage::Format_RGB32));
    QApplication::clipboard()->setMimeData(data);
    view.paste();
    const QString plain = view.toPlainText();
    EXPECT_TRUE(plain.startsWith("start bold link"));
    EXPECT_TRUE(plain.contains("c1") && plain.contains("c2") && plain.contains("end"));
    // A text document holds an embedded object such as a picture as this character, so its absence
    // shows that neither picture came in.
    EXPECT_FALSE(plain.contains(QChar::ObjectReplacementCharacter));
    // Tables are child frames of the root frame. None may remain, while the cells' text, checked
    // above, is kept.
    EXPECT_TRUE(view.document()->rootFrame()->childFrames().isEmpty());
    bool sawBold = false;
    bool sawLink = false;
    for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            EXPECT_FALSE(format.isImageFormat());
            sawBold |= it.fragment().text() == "bold" && format.fontWeight() >= QFont::Bold;
            sawLink |= format.anchorHref() == "https://example.org";
        }
    }
    EXPECT_TRUE(sawBold);
    EXPECT_TRUE(sawLink);

    // With a picture alone on the clipboard there is no text to fall back on, and the paste must
    // leave the note untouched.
    auto* image = new QMimeData;
    image->setImageData(QImage(4, 4, QImage::Format_RGB32));
    QApplication::clipboard()->setMimeData(image);
    const QString before = view.toPlainText();
    view.paste();
    EXPECT_EQ(view.toPlainText(), before);
}

} // namespace
} // namespace marbletray
