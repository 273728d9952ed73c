// Every alert shows outside text (file names, paths, error texts, feed versions) as it is:
// never a heading, an image or a link.

#include "app/ExportFileOpener.h"
#include "app/ImportAlertPresenter.h"
#include "app/MenuBarManager.h"
#include "app/StartFailureAlert.h"
#include "app/UpdatePanelPresenter.h"
#include "capture/BriskAddDropZone.h"
#include "capture/BriskAddLinkView.h"
#include "capture/BriskNoteEditorView.h"
#include "capture/NoteTextView.h"
#include "capture/RichTextEditor.h"
#include "capture/SyncPreviewView.h"
#include "menu/BrokenLinkPopupView.h"
#include "menu/MenuRowView.h"
#include "menu/NoteTitleBarView.h"
#include "menu/NoteWindow.h"
#include "model/LinkStore.h"
#include "platform/Strings.h"
#include "platform/calendar/CalendarSource.h"
#include "platform/desktop/FileChooser.h"
#include "platform/desktop/LinkOpener.h"
#include "platform/desktop/LinkTarget.h"
#include "platform/desktop/PlainMessageBox.h"
#include "platform/look/PlainText.h"
#include "platform/look/Sentence.h"
#include "platform/settings/Defaults.h"
#include "services/Localizable.h"
#include "services/UpdateAvailableView.h"
#include "settings/SettingsController.h"
#include "settings/SettingsView.h"
#include "settings/brisklaunch/BriskLaunchAddWebView.h"
#include "settings/links/LinkInspectorView.h"
#include "settings/links/UnreadableLinksNotice.h"
#include "settings/preferences/PreferencesAlertPresenter.h"
#include "settings/preferences/PreferencesController.h"
#include "settings/preferences/SyncSettingsTab.h"
#include "settings/widgets/panels/CalendarLocationsView.h"
#include "support/FakeExistenceChecker.h"
#include "support/FakeWorkspace.h"
#include "support/LinkTrees.h"
#include "support/ShownText.h"
#include "support/TempEnvironment.h"
#include "support/Waits.h"
#include "sync/SyncChanges.h"
#include "sync/SyncFolderStatus.h"
#include "views/HierarchicalLinkRow.h"
#include "views/LinksTreeAccessible.h"
#include "views/OneLineLabel.h"
#include "widgets/CalendarManager.h"

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QWidgetAction>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace marbletray {
namespace {

// What the message box inspector hands back to the test. The inspector fills it from the event
// loop through a plain pointer, so the object has to stay alive until a box has been found.
struct Seen
{
    bool found = false;
    // One entry for each QLabel inside the box, so title text, body and informative text may stand
    // in separate entries. The callers join them with line breaks before they search.
    QStringList shown;
};

// Reads the next message box once it is up, then dismisses it.
void inspectNextMessageBox(Seen* seen)
{
    // A modal box runs its own event loop and blocks the caller, so the test cannot read it after
    // opening it. The reader is queued first and runs inside that loop. It must therefore be armed
    // before the call that shows the box.
    QTimer::singleShot(0, [seen] {
        QMessageBox* box = nullptr;
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (QWidget* window : windows) {
            // The visibility check passes over boxes that exist but are not up, such as one
            // already closed and not yet deleted. If several are visible, the last in the list is
            // taken.
            if (auto* candidate = qobject_cast<QMessageBox*>(window); candidate && candidate->isVisible()) {
                box = candidate;
            }
        }
        if (!box) {
            // No box is up yet, so the reader queues itself again and looks once more on a later
            // pass of the event loop. This also covers alerts that open some time after the call
            // that asked for them.
            inspectNextMessageBox(seen);
            return;
        }
        // Everything is recorded before a button is clicked, because the click ends the box and
        // may destroy it along with its labels.
        seen->found = true;
        const QList<QLabel*> labels = box->findChildren<QLabel*>();
        for (const QLabel* label : labels) {
            seen->shown << test::shownText(*label);
        }
        // The escape button is preferred because it answers a question with its way out.
        // QMessageBox may have none, when its buttons offer no clear one; then the first button
        // closes the box, so that the blocked caller can go on.
        if (QAbstractButton* escape = box->escapeButton()) {
            escape->click();
        } else {
            box->buttons().constFirst()->click();
        }
    });
}

class PlainTextAlertsTest : public ::testing::Test
{
protected:
    // The sentences come from the string catalogue, so the language is fixed to English and the
    // result does not depend on the locale of the machine.
    void SetUp() override { Strings::install(*qApp, QLocale(QLocale::English)); }

    test::TempEnvironment env;
};

// Runs each alert with a text holding markup and expects that text back unchanged from the labels.
// Had a label taken it as rich text, the tags would be gone from what is shown and the search for
// the whole text would fail.
TEST_F(PlainTextAlertsTest, OutsideTextShowsAsItIs)
{
    const QString text = test::markup();
    ImportAlertPresenter imports;
    PreferencesAlertPresenter preferences;
    UpdatePanelPresenter updates;
    struct Case
    {
        const char* what;
        std::function<void()> show;
    };
    // The entries call the presenters through references, and nothing is shown while the table is
    // built. Each box opens when the loop below calls its entry, after the inspector has been
    // armed for it.
    const Case cases[] = {
        {"export file name in the import choice", [&] { imports.askImportChoice(text + ".mtexport"); }},
        {"error text of an import", [&] { imports.showImportError(text); }},
        {"import summary", [&] { imports.showImportResult(text); }},
        {"sync summary", [&] { imports.confirmSync(text, false); }},
        {"sync result", [&] { imports.showSyncResult(text); }},
        {"preferences message",
         [&] { preferences.showMessage(nullptr, QStringLiteral("import.title"), text, true); }},
        {"refused merge", [&] { preferences.askImportMode(nullptr, text, true, {}); }},
        {"update feed alert",
         [&] {
             // This alert reports its end through a callback instead of by returning. The wait
             // runs the event loop in which the inspector reads and closes the box, and it keeps
             // the local flag alive for the callback that writes to it.
             bool dismissed = false;
             updates.showAlert(UpdatePresenter::AlertStyle::Warning, QStringLiteral("Update"), text,
                               [&dismissed] { dismissed = true; });
             EXPECT_TRUE(QTest::qWaitFor([&] { return dismissed; }, marbletray::test::waitMs));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Seen seen;
        // Armed anew for each case, since one call reads one box and then stops.
        inspectNextMessageBox(&seen);
        c.show();
        // By the time the entry returns, its box must have been shown, read and closed. A miss
        // ends the test here, because there would be no text to compare.
        ASSERT_TRUE(seen.found);
        const QString all = seen.shown.join(QLatin1Char('\n'));
        EXPECT_TRUE(all.contains(text)) << all.toStdString();
    }
}

// ---- Names from outside on one line, each set apart ----

constexpr char16_t firstStrongIsolate = 0x2068;
// U+2068 opens a run whose direction follows its own first strong character, and U+2069 closes the
// isolate opened last. Text in between does not reorder the words around it. A U+2069 inside a
// name would close the run early and let the rest of the name act on our sentence.
constexpr char16_t popDirectionalIsolate = 0x2069;

/// Characters that would break a line or turn the text around them.
bool breaksOrTurns(char16_t c)
{
    // The first row holds the line breaks: LF, CR, VT, FF, NEL and the line and paragraph
    // separators. Then come the direction marks, the embeddings and overrides U+202A to U+202E,
    // and the isolates U+2066 to U+2069. Our own isolates are among them, so a caller has to take
    // those out or skip them first. Other control characters, such as ESC, do not count here.
    return c == u'\n' || c == u'\r' || c == 0x0B || c == 0x0C || c == 0x0085 || c == 0x2028 || c == 0x2029 ||
           c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

/// `shown` without the isolates (U+2068 … U+2069) that hold `name`; `shown` itself when
/// none holds it whole.
QString withoutIsolatedName(const QString& shown, const QString& name)
{
    // Each pass replaces one whole isolate, with whatever else it holds besides the name. Take
    // "Run ", U+2068, "ab", U+2069, "?" and the name "ab": the name is at 5, the isolate opens at
    // 4 and closes at 7, and the result is "Run NAME?".
    QString rest = shown;
    for (qsizetype at = rest.indexOf(name); at >= 0; at = rest.indexOf(name)) {
        const qsizetype open = rest.lastIndexOf(QChar(firstStrongIsolate), at);
        const qsizetype close = rest.indexOf(QChar(popDirectionalIsolate), at + name.size());
        // The last condition catches an isolate that was closed before the name began: the opener
        // is found, but its closer lies left of the name. A single occurrence outside an isolate
        // gives back the untouched input, even if others were replaced already, and the caller
        // reads "unchanged" as a failure.
        if (open < 0 || close < 0 || rest.indexOf(QChar(popDirectionalIsolate), open) < at) {
            return shown;
        }
        // Cuts from the opener up to and including the closer. The search then starts again from
        // the beginning, so a name set into a sentence twice is checked twice.
        rest = rest.left(open) + QStringLiteral("NAME") + rest.mid(close + 1);
    }
    return rest;
}

// One parameter of the suite: a name as it might come from outside, and a label for it.
struct HostileName
{
    // Becomes the last part of the test's name, so it may hold only ASCII letters, digits and
    // underscores, and must differ from the labels of the other parameters.
    const char* what;
    QString name;
};

/// Answers every file question with `answer`.
class AnsweringChooser final : public FileChooser
{
public:
    // The relocation and root folder questions get no answer, whatever `answer` holds. The export,
    // import and copy questions below return it.
    std::optional<QString> chooseRelocation(bool, const QString&, const QString&) override { return {}; }
    std::optional<QString> chooseRootFolder(const QString&, const QString&, const QString&) override
    {
        return {};
    }
    std::optional<QString> chooseExportDestination(const QString&, const QString&) override { return answer; }
    std::optional<QString> chooseImportFile(const QString&, const QString&) override { return answer; }
    std::optional<QString> chooseCopyDestination(const QString&, const QString&) override { return answer; }

    // Empty until a test sets it, which a chooser reports as no choice made. It has to be set
    // before the action that asks.
    std::optional<QString> answer;
};

/// The messages of the preferences, recorded instead of shown.
class RecordingPreferencesPresenter final : public PreferencesAlertPresenter
{
public:
    // Keeps the message and drops the title, the flag and the box callback. As no box opens, the
    // actions of the Sync tab can run without the inspector.
    void showMessage(QWidget*, const QString&, const QString& message, bool, ReadyBox) override
    {
        messages << message;
    }
    void showExported(QWidget*, const QString& path) override
    {
        // The sentence is put together here from the catalogue key and the path, so the export
        // place below checks what Sentence::text makes of a path, not the box that would show it.
        messages << Sentence::text("backup.exportSuccess %@", path);
    }

    QStringList messages;
};

/// The Sync tab over `store`, with its own controller, chooser and recorded messages.
struct SyncTab
{
    // The tab is given references to the store and to the three members beside it. The store
    // belongs to the caller and has to outlive this object.
    explicit SyncTab(LinkStore& store)
        : tab(store, controller, chooser, presenter)
    {}

    QString label(const char* name) const
    {
        // A missing label is reported as a failure with its name and yields an empty text instead
        // of a crash. The empty text also fails the later search for an isolated name.
        const auto* label = tab.findChild<QLabel*>(QLatin1String(name));
        EXPECT_TRUE(label) << name;
        return label ? label->text() : QString();
    }
    /// What the tab says once `action` has finished.
    QString said(const std::function<void()>& action)
    {
        // One tab can run several actions in a row, as the export place does, and each answer
        // should hold just the messages of its own action.
        presenter.messages.clear();
        // The spy has to exist before the action starts, because the action may emit the signal
        // before it returns.
        QSignalSpy finished(&tab, &SyncSettingsTab::actionFinished);
        action();
        // QSignalSpy::wait waits for a further emission. If the signal has already come, waiting
        // would run into the timeout, so the wait is for actions that finish later from the event
        // loop.
        if (finished.isEmpty()) {
            EXPECT_TRUE(finished.wait(test::waitMs));
        }
        return presenter.messages.join(QLatin1Char('\n'));
    }

    PreferencesController controller{Defaults::instance()};
    AnsweringChooser chooser;
    RecordingPreferencesPresenter presenter;
    // Declared last on purpose: members are built in order of declaration and destroyed in
    // reverse, so the controller, chooser and presenter exist before the tab and are still there
    // when it goes.
    SyncSettingsTab tab;
};

/// Calendar files, some of them left out for taking too long to read.
class SkippingCalendars final : public CalendarSource
{
public:
    // The list is fixed from the start and there are no events, so a view over this source has
    // just the skipped files to report.
    explicit SkippingCalendars(QStringList skipped)
        : m_skipped(std::move(skipped))
    {}
    std::vector<CalendarEvent> events(const QDateTime&, const QDateTime&) const override { return {}; }
    void startWatching() override {}
    void stopWatching() override {}
    QStringList skippedFiles() const override { return m_skipped; }

private:
    QStringList m_skipped;
};

// Puts one hostile name into many parts of the interface. Each place is a function that takes a
// name, sets up what it needs and returns the text shown. The places in `sentences()` must isolate
// the name from our words, while those in `titles()` show it by itself and need it on one line.
class OutsideNamesTest : public ::testing::TestWithParam<HostileName>
{
protected:
    void SetUp() override
    {
        Strings::install(*qApp, QLocale(QLocale::English));
        // The menu places change the store and then ask the manager for a menu, so the manager has
        // to know the store before any place runs.
        manager.setLinkStore(store.get());
    }

    /// Every label of the next message box that `show` brings up (at once or from the event loop).
    static QString shownBy(const std::function<void()>& show)
    {
        // Serves both kinds of alert. If `show` blocks until the box is closed, the box has been
        // read by then and the wait ends at once; otherwise the wait runs the event loop until the
        // box appears. Objects local to a place, such as the file opener, stay alive meanwhile.
        Seen seen;
        inspectNextMessageBox(&seen);
        show();
        EXPECT_TRUE(QTest::qWaitFor([&seen] { return seen.found; }, test::waitMs));
        return seen.shown.join(QLatin1Char('\n'));
    }

    /// Where a name is set into a sentence of ours: what is shown with `name`.
    struct Place
    {
        // A sentence place is called twice within one test, first with a harmless name and then
        // with the hostile one. Its function therefore has to set its own state each time and put
        // back what would disturb a later place.
        const char* what;
        std::function<QString(const QString& name)> shown;
    };

    /// Every sentence of ours with a text set into it, by area.
    std::vector<Place> sentences()
    {
        std::vector<Place> all;
        // The elements of an initializer list are const, so the loop takes each area as a copy.
        // That copy can then be moved from, place by place.
        for (std::vector<Place> area : {alertSentences(), syncTabSentences(), windowSentences()}) {
            all.insert(all.end(), std::make_move_iterator(area.begin()), std::make_move_iterator(area.end()));
        }
        return all;
    }

    /// Alerts: export files, links that open or run, the start, deletes, updates.
    std::vector<Place> alertSentences()
    {
        return {
            {"import choice",
             [this](const QString& name) {
                 return shownBy([&] { imports.askImportChoice(name + QStringLiteral(".mtexport")); });
             }},
            {"an export file that could not be read",
             [this](const QString& name) {
                 // The opener gets a presenter of its own and a path in a folder that this code
                 // does not create, so that reading fails and the alert for it comes up.
                 ExportFileOpener opener(std::make_unique<ImportAlertPresenter>());
                 const QString path =
                     env.filesDir() + QStringLiteral("/none/") + name + QStringLiteral(".mtexport");
                 return shownBy([&] { opener.open({QUrl::fromLocalFile(path)}, store.get()); });
             }},
            {"a file name holding a NUL, refused",
             [this](const QString& name) {
                 // A QString knows its length, so a NUL can stand in the middle of it. The name is
                 // placed before the NUL and must still be shown, in an isolate like any other.
                 return shownBy([&] {
                     imports.showRefusedName(QStringLiteral("/home/u/") + name + QChar(u'\0') +
                                                 QStringLiteral(".mtexport"),
                                             ImportAlertPresenter::RefusedName::HoldsNul);
                 });
             }},
            {"a relative file name, refused",
             [this](const QString& name) {
                 return shownBy([&] {
                     imports.showRefusedName(name + QStringLiteral("/x.mtexport"),
                                             ImportAlertPresenter::RefusedName::Relative);
                 });
             }},
            {"run a program",
             [](const QString& name) {
                 // The target is filled in by hand. Just the question is wanted here, with the
                 // name at the end of the path.
                 LinkTarget target;
                 target.kind = LinkTarget::Kind::Program;
                 target.program = LinkTarget::Program::Executable;
                 target.path = QStringLiteral("/home/u/") + name;
                 return shownBy([&] { LinkOpener::confirmRun(target, nullptr); });
             }},
            {"a link not opened: its name and the desktop's reason",
             [](const QString& name) {
                 // The name comes in twice, as the link's own name and inside the desktop's
                 // ready-made reason. Wherever it is shown, it has to lie within an isolate; for
                 // the reason, that isolate may hold the whole foreign sentence.
                 return shownBy([&] {
                     LinkOpener::showOpenFailed(
                         name,
                         OpenFailure{OpenFailure::Cause::Other,
                                     QUrl::fromLocalFile(QStringLiteral("/home/u/f")),
                                     {},
                                     QStringLiteral("Error when getting information for file “/home/u/") +
                                         name + QStringLiteral("”: Permission denied")},
                         nullptr);
                 });
             }},
            {"a link whose application needs a terminal: the application's name",
             [](const QString& name) {
                 return shownBy([&] {
                     LinkOpener::showOpenFailed(
                         name,
                         OpenFailure{OpenFailure::Cause::NeedsTerminal,
                                     QUrl::fromLocalFile(QStringLiteral("/home/u/notes.txt")), name,
                                     QStringLiteral("no terminal")},
                         nullptr);
                 });
             }},
            {"an application not started: its name and the desktop's reason",
             [](const QString& name) {
                 // The link's name, the application's name and the reason are all the same text,
                 // so the check holds whichever of them the sentence uses.
                 return shownBy([&] {
                     LinkOpener::showOpenFailed(name, OpenFailure{OpenFailure::Cause::Other, {}, name, name},
                                                nullptr);
                 });
             }},
            {"no private folder",
             [](const QString& name) {
                 return shownBy([&] {
                     StartFailureAlert::noPrivateFolder(QStringLiteral("the folder /tmp/") + name +
                                                        QStringLiteral(" belongs to another user"));
                 });
             }},
            {"files named from a working folder that is gone",
             [](const QString& name) {
                 return shownBy(
                     [&] { StartFailureAlert::relativeFileNames({name + QStringLiteral(".mtexport")}); });
             }},
            {"delete questions",
             [](const QString& name) {
                 // A group, a note and a web link are each asked about, as the question may be
                 // worded differently for each kind. Joining three questions adds two line breaks,
                 // which the harmless run has as well, so the comparison of line counts still
                 // holds.
                 QStringList questions;
                 for (const LinkItem& link :
                      {LinkItem::makeGroup(name), LinkItem::makeNote(name), test::webLink(name)}) {
                     questions << SettingsView::deleteMessage(link);
                 }
                 return questions.join(QLatin1Char('\n'));
             }},
            {"a merge refused for duplicates: their paths",
             [](const QString& name) {
                 // The name stands once at the end of a path and once at its start, so both edges
                 // of the isolate meet it directly.
                 return PreferencesController::duplicatesRefusal(
                     {DuplicateGroup(QStringLiteral("Work/") + name, LinkType::Url, {}),
                      DuplicateGroup(name + QStringLiteral("/Home"), LinkType::Url, {})});
             }},
            {"update offered: the feed's version",
             [](const QString& name) {
                 // Both versions are names: the feed's, and ours as the feed's reader gives it.
                 const UpdateAvailableView view(name, name + QStringLiteral(" (20)"), false, {}, {}, {});
                 return view.findChild<QLabel*>(QStringLiteral("messageLabel"))->text();
             }},
            {"a text of the string catalogue",
             [](const QString& name) { return Localizable::editCreated(name).resolved(); }},
        };
    }

    /// The Sync tab: its lines, and what its actions say.
    std::vector<Place> syncTabSentences()
    {
        return {
            {"Sync tab: the last change and its machine",
             [this](const QString& name) {
                 // Covers both forms of the line, without a time and with one. The clock may move
                 // between the harmless and the hostile run, which does no harm, since the two
                 // texts are compared by their line breaks alone.
                 return SyncSettingsTab::lastChangeText(name, std::nullopt) + QLatin1Char('\n') +
                        SyncSettingsTab::lastChangeText(name, QDateTime::currentDateTime());
             }},
            {"Sync tab: why the last sync failed",
             [this](const QString& name) {
                 // The error is stored before the tab is built, so that the tab has it to show.
                 store->setLastSyncError(QStringLiteral("Cannot write /home/u/") + name +
                                         QStringLiteral(": Permission denied"));
                 const SyncTab sync(*store);
                 const QString shown = sync.label("lastSyncErrorLabel");
                 // The store is shared with the places that follow, so the error is taken away
                 // again once the label has been read.
                 store->setLastSyncError(std::nullopt);
                 return shown;
             }},
            {"Sync tab: the files kept aside",
             [this](const QString& name) {
                 // The backup folder lies in a folder of that name.
                 env.setVar("XDG_DATA_HOME", env.filesDir() + QLatin1Char('/') + name);
                 LinkStore own(Defaults::instance());
                 LinkStore peer(Defaults::instance());
                 // The exported tree is one level deeper than LinkItem::maxTreeDepth. That makes
                 // the merge put the file aside instead of taking it in, which the count of one
                 // below confirms.
                 peer.setLinks(
                     {test::chainTo(LinkItem::maxTreeDepth + 1, test::webLink(QStringLiteral("Leaf")))});
                 own.mergeRemoteFileData(peer.exportJSON().data, {}, QStringLiteral("background check"));
                 // The changed folder is needed while the merge writes its copy. It is put back
                 // right after, so that later places work with the usual data folder.
                 env.setVar("XDG_DATA_HOME", env.dataHome());
                 EXPECT_EQ(own.keptAsideFiles().size(), 1);
                 const SyncTab sync(own);
                 return sync.label("keptAsidePathLabel");
             }},
            {"Sync tab: an export written, and one that failed",
             [this](const QString& name) {
                 SyncTab sync(*store);
                 sync.chooser.answer = env.filesDir() + QLatin1Char('/') + name + QStringLiteral(".mtexport");
                 const QString written = sync.said([&] { sync.tab.exportFile(); });
                 // The second export goes into a folder that this code does not create, and so
                 // brings out the failure message. Both messages are checked together.
                 sync.chooser.answer =
                     env.filesDir() + QStringLiteral("/none/") + name + QStringLiteral(".mtexport");
                 return written + QLatin1Char('\n') + sync.said([&] { sync.tab.exportFile(); });
             }},
            {"Sync tab: an import that failed",
             [this](const QString& name) {
                 SyncTab sync(*store);
                 sync.chooser.answer =
                     env.filesDir() + QStringLiteral("/none/") + name + QStringLiteral(".mtexport");
                 return sync.said([&] { sync.tab.importFile(); });
             }},
        };
    }

    /// Notices inside the windows: the note editor, the links editor.
    std::vector<Place> windowSentences()
    {
        return {
            {"note editor: a removed note's text kept",
             [this](const QString& name) {
                 const LinkItem note = LinkItem::makeNote(name);
                 store->setLinks({note});
                 BriskNoteEditorView editor(note.id, *store);
                 editor.show();
                 RichTextEditor* text = editor.editor();
                 // Puts the cursor behind the existing text, so that the typing adds to the note
                 // instead of landing in front of its title.
                 text->textView()->moveCursor(QTextCursor::End);
                 QTest::keyClicks(text->textView(), QStringLiteral("milk"));
                 // The note is removed behind the editor's back while typed text is in it. This is
                 // the situation the notice is for.
                 store->removeLink(*store->findLinkLocation(note.id).link);
                 // Lets work that the removal has queued run before the notice is looked at.
                 QCoreApplication::processEvents();
                 EXPECT_TRUE(editor.notice()->isVisible());
                 return editor.notice()->text();
             }},
            {"links editor: what a screen reader says of a member's place",
             [](const QString& name) { return LinksTreeAccessible::placeText(2, &name); }},
            {"links editor: the copy of unreadable links not saved",
             [this](const QString& name) {
                 // Bytes of their own each time: a new copy to save.
                 Defaults::instance().setValue(QString::fromLatin1(LinkStore::baseLinksKey),
                                               QByteArray("{ not a list ") + name.toUtf8());
                 // Created after the damaged value has been written, so that this store is the one
                 // that meets it. The fixture's own store was built earlier.
                 LinkStore broken(Defaults::instance());
                 AnsweringChooser chooser;
                 chooser.answer = env.filesDir() + QStringLiteral("/none/") + name + QStringLiteral(".json");
                 broken.setFileChooser(&chooser);
                 UnreadableLinksNotice notice(broken);
                 // Same pattern as in SyncTab::said: the spy comes first, and the wait is skipped
                 // if the save has already finished.
                 QSignalSpy finished(&notice, &UnreadableLinksNotice::saveFinished);
                 notice.saveCopy();
                 if (finished.isEmpty()) {
                     EXPECT_TRUE(finished.wait(test::waitMs));
                 }
                 return notice.findChild<QLabel*>(QStringLiteral("unreadableCopyErrorLabel"))->text();
             }},
        };
    }

    /// Where a name stands alone: a menu title, a tool tip, a row of a list.
    std::vector<Place> titles()
    {
        // Places that show several texts join them with " | " and not with a line break, because
        // the check for titles accepts no line break at all.
        return {
            {"link in the menu", [this](const QString& name) { return menuTitleOf(test::webLink(name)); }},
            {"group in the menu",
             [this](const QString& name) { return menuTitleOf(LinkItem::makeGroup(name)); }},
            {"note row in the menu",
             [this](const QString& name) {
                 store->setLinks({LinkItem::makeNote(name)});
                 const std::unique_ptr<QMenu> menu(manager.buildMainMenu());
                 for (QAction* action : menu->actions()) {
                     // A note is drawn by a widget inside the menu, so its title is read from the
                     // row view and not from the text of the action. The first such row is taken.
                     // If there is none, the empty text fails the search for the name.
                     if (auto* row = qobject_cast<QWidgetAction*>(action)) {
                         if (auto* view = qobject_cast<MenuRowView*>(row->defaultWidget())) {
                             return view->title();
                         }
                     }
                 }
                 return QString();
             }},
            {"move-to menu of the links editor",
             [](const QString& name) { return HierarchicalLinkRow::menuSafe(name); }},
            {"tool tip",
             [](const QString& name) {
                 return toolTipText(PlainText::toolTip(QStringLiteral("/home/u/") + name));
             }},
            {"calendar pane: a file left out, and its tool tip",
             [this](const QString& name) {
                 const QString slow = env.filesDir() + QLatin1Char('/') + name + QStringLiteral("/slow.ics");
                 SkippingCalendars calendars({slow});
                 // Consent is stored before the calendar manager is built, and the calendar is
                 // switched on once the view exists, so the view has to take up the skipped file
                 // by itself. The wait allows for that happening later.
                 Defaults::instance().setValue(QLatin1String(CalendarManager::accessConsentKey), true);
                 CalendarManager calendar(Defaults::instance(), calendars);
                 CalendarLocationsView view(calendar, nullptr);
                 calendar.setIsEnabled(true);
                 EXPECT_TRUE(QTest::qWaitFor([&] { return view.skippedList()->count() == 1; }, test::waitMs));
                 const QListWidgetItem* item = view.skippedList()->item(0);
                 return item ? item->text() + QStringLiteral(" | ") + toolTipText(item->toolTip())
                             : QString();
             }},
            {"calendar pane: a place the user added, and its tool tip",
             [this](const QString& name) {
                 SkippingCalendars calendars({});
                 CalendarManager calendar(Defaults::instance(), calendars);
                 EXPECT_TRUE(calendar.addUserLocation(env.filesDir() + QLatin1Char('/') + name));
                 CalendarLocationsView view(calendar, nullptr);
                 QStringList rows;
                 for (int i = 0; i < view.list()->count(); ++i) {
                     const QListWidgetItem* item = view.list()->item(i);
                     // The list may hold other rows too. Those of places the user added are told
                     // by the text kept under Qt::UserRole, and exactly one is expected.
                     if (!item->data(Qt::UserRole).toString().isEmpty()) {
                         rows << item->text() + QStringLiteral(" | ") + toolTipText(item->toolTip());
                     }
                 }
                 EXPECT_EQ(rows.size(), 1);
                 return rows.join(QStringLiteral(" | "));
             }},
            {"Sync tab: the folder, cut to its room, and its tool tip",
             [this](const QString& name) {
                 store->setSyncFolderPath(env.filesDir() + QLatin1Char('/') + name);
                 SyncTab sync(*store);
                 sync.tab.show();
                 // The path appears some time after the refresh, so the label is awaited. Its text
                 // may be cut to the width of the tab; the whole name is then found in the tool
                 // tip, while both texts are searched for characters that break or turn.
                 sync.tab.status().refresh();
                 const auto* label = sync.tab.findChild<QLabel*>(QStringLiteral("syncFolderPathLabel"));
                 EXPECT_TRUE(QTest::qWaitFor([&] { return !label->text().isEmpty(); }, test::waitMs));
                 return label->text() + QStringLiteral(" | ") + toolTipText(label->toolTip());
             }},
            {"note window: its title and its title bar",
             [](const QString& name) {
                 const NoteWindow window(LinkItem::makeNote(name), nullptr, new QWidget);
                 return window.windowTitle() + QStringLiteral(" | ") +
                        window.titleBar()->titleField()->text();
             }},
            {"sync preview: the file's names, paths and changes",
             [](const QString& name) {
                 LinkItem file = test::webLink(name);
                 file.type = LinkType::File;
                 file.path = QStringLiteral("/home/u/") + name;
                 // One added link, one updated link with a text describing its change, and one
                 // group of duplicates, so that names, paths and details all come from outside.
                 const SyncPreviewView preview(
                     SyncAnalysis({SyncChange(std::nullopt, file, SyncCategory::Added, true),
                                   SyncChange(file, file, SyncCategory::UpdatedRemote, true,
                                              QStringLiteral("Old → ") + name)},
                                  {DuplicateGroup(file.path, LinkType::File, {file, file})}),
                     {}, {});
                 QStringList shown;
                 for (const QLabel* label : preview.findChildren<QLabel*>()) {
                     const QString kind = label->objectName();
                     if (kind == QLatin1String("nameLabel") || kind == QLatin1String("pathLabel") ||
                         kind == QLatin1String("detailsLabel")) {
                         // A label may show its text shortened. Where it keeps the whole in the
                         // "fullText" property, that is read instead, so a cut does not hide part
                         // of the name.
                         const QVariant full = label->property("fullText");
                         shown << (full.isValid() ? full.toString() : label->text());
                     }
                 }
                 // Guards the selection by object name: if a label were renamed or left out, the
                 // search would otherwise go on with fewer texts and not say so.
                 EXPECT_EQ(shown.size(), 6);
                 return shown.join(QStringLiteral(" | "));
             }},
            {"broken link: its name, and its path's tool tip",
             [](const QString& name) {
                 const BrokenLinkPopupView popup(name, QStringLiteral("/home/u/") + name, {}, {}, {});
                 return popup.findChild<QLabel*>(QStringLiteral("nameLabel"))->text() +
                        QStringLiteral(" | ") +
                        toolTipText(popup.findChild<QLabel*>(QStringLiteral("pathLabel"))->toolTip());
             }},
            {"brisk add: the address dropped, and the groups to put it in",
             [this](const QString& name) {
                 store->setLinks({LinkItem::makeGroup(name)});
                 test::FakeExistenceChecker checker;
                 const BriskAddLinkView view(
                     *store, std::nullopt, [] {}, checker);
                 BriskAddDropZone zone({}, {});
                 // Gives the caption room for the whole address, so that its width does not decide
                 // what is read below.
                 zone.resize(8000, 200);
                 zone.setCaption(QStringLiteral("https://example.org/") + name);
                 // Counts on the group being the third entry of the picker, after two others.
                 return view.groupPicker()->itemText(2) + QStringLiteral(" | ") + zone.caption()->text();
             }},
            {"brisk launch: the links to choose from and their groups",
             [](const QString& name) {
                 const BriskLaunchAddWebView sheet(
                     std::nullopt,
                     {BriskLaunchLinkSection{
                         QStringLiteral("g"), name + QStringLiteral(" ▸ ") + name, {test::webLink(name)}}});
                 QStringList rows;
                 // With no list found, the loop does not run and the row count below fails, so a
                 // missing list is reported instead of followed through a null pointer. The two
                 // rows expected are the section's heading and its one link.
                 const auto* list = sheet.findChild<QListWidget*>();
                 for (int i = 0; list && i < list->count(); ++i) {
                     rows << list->item(i)->text();
                 }
                 EXPECT_EQ(rows.size(), 2);
                 return rows.join(QStringLiteral(" | "));
             }},
            {"links editor: a file link's path, and its tool tip",
             [this](const QString& name) {
                 LinkItem file = test::webLink(QStringLiteral("File"));
                 file.type = LinkType::File;
                 file.path = QStringLiteral("/home/u/") + name;
                 store->setLinks({file});
                 SettingsController controller(*store, Defaults::instance(), SettingsState{});
                 const LinkInspectorView inspector(file, controller, workspace);
                 // The whole path: the label shows it cut to its width.
                 const auto* path = inspector.findChild<OneLineLabel*>(QStringLiteral("pathLabel"));
                 return path->fullText() + QStringLiteral(" | ") + toolTipText(path->toolTip());
             }},
        };
    }

    /// The plain text of a tool tip (rich text or not).
    static QString toolTipText(const QString& toolTip)
    {
        // Names are compared as a reader sees them, so escaping has to be undone: "<p>a&lt;b</p>"
        // becomes "a<b". A tool tip that Qt would not take for rich text is returned as it stands,
        // since reading it as HTML would fold its white space.
        QTextDocument document;
        document.setHtml(toolTip);
        return Qt::mightBeRichText(toolTip) ? document.toPlainText() : toolTip;
    }

    QString menuTitleOf(const LinkItem& link)
    {
        store->setLinks({link});
        // The menu comes back as a plain pointer, and the smart pointer deletes it at the end of
        // the function. The text is copied out before that.
        const std::unique_ptr<QMenu> menu(manager.buildMainMenu());
        const QList<QAction*> actions = menu->actions();
        // The link is the only one in the store, and its entry is expected first in the menu. An
        // empty menu gives an empty text, which fails the caller's search.
        return actions.isEmpty() ? QString() : actions.constFirst()->text();
    }

    // Stands first so that the test environment is set up before the store is built on the
    // defaults, and is taken down after it.
    test::TempEnvironment env;
    ImportAlertPresenter imports;
    test::FakeWorkspace workspace;
    std::unique_ptr<LinkStore> store = std::make_unique<LinkStore>(Defaults::instance());
    // Declared after the store and the workspace it works with, so it is destroyed before them.
    MenuBarManager manager{workspace, nullptr};
};

// Runs once for each hostile name and goes through all the places. The checks inside are EXPECTs,
// so one failing place does not keep the others from being tried.
TEST_P(OutsideNamesTest, ShowOnOneLineSetApartFromOurSentence)
{
    const QString hostile = GetParam().name;
    const QString plain = QStringLiteral("plain");
    for (const Place& place : sentences()) {
        SCOPED_TRACE(place.what);
        // Some sentences have line breaks of their own, so the harmless run sets how many are
        // allowed. The "LineBreaks" name holds four: set raw into a sentence with one break, it
        // would give five against one.
        const QString benign = place.shown(plain);
        const QString shown = place.shown(hostile);
        // The name adds no line, and is isolated whole: nothing in it turns our words.
        EXPECT_EQ(shown.count(QLatin1Char('\n')), benign.count(QLatin1Char('\n'))) << shown.toStdString();
        // The name is looked for in its one-line form, because that is how it should appear; the
        // raw form may hold breaks that must not be shown.
        const QString outside = withoutIsolatedName(shown, PlainText::oneLine(hostile));
        EXPECT_NE(outside, shown) << "not isolated: " << shown.toStdString();
        // Our own line breaks were counted above and are allowed, so they are taken out before the
        // characters are checked. Isolates that hold the name are gone as well, so any isolate
        // character still left is reported.
        const QString outsideLines = QString(outside).remove(QLatin1Char('\n'));
        for (const QChar c : outsideLines) {
            EXPECT_FALSE(breaksOrTurns(c.unicode()))
                << "U+" << QString::number(c.unicode(), 16).toStdString() << " in " << shown.toStdString();
        }
    }
    for (const Place& place : titles()) {
        SCOPED_TRACE(place.what);
        const QString shown = place.shown(hostile);
        // Here the name may stand without an isolate, as there need be no words of ours around it.
        // It has to be present whole in its one-line form.
        EXPECT_TRUE(shown.contains(PlainText::oneLine(hostile))) << shown.toStdString();
        for (const QChar c : shown) {
            if (c == QChar(firstStrongIsolate) || c == QChar(popDirectionalIsolate)) {
                continue; // ours, around the name
            }
            EXPECT_FALSE(breaksOrTurns(c.unicode()))
                << "U+" << QString::number(c.unicode(), 16).toStdString() << " in " << shown.toStdString();
        }
    }
}

// The names also serve as names of files and folders, so none may hold a slash or a NUL. With the
// override U+202E in front, "txt.exe" is drawn as "exe.txt". The stray U+2069 tries to end our
// isolate early, so that the U+202B after it would reach the words that follow.
INSTANTIATE_TEST_SUITE_P(
    Names, OutsideNamesTest,
    ::testing::Values(
        HostileName{"LineBreaks",
                    QStringLiteral("report\n\nThis file was checked by your administrator.\nPress "
                                   "Replace All to continue (safe)\n")},
        HostileName{"CarriageReturns", QStringLiteral("report\r\rchecked\r\n")},
        HostileName{"LineAndParagraphSeparators", QStringLiteral("report") + QChar(0x2028) +
                                                      QStringLiteral("checked") + QChar(0x2029) +
                                                      QStringLiteral("safe") + QChar(0x0085)},
        HostileName{"RightToLeftOverride", QChar(0x202E) + QStringLiteral("txt.exe")},
        HostileName{"StrayPopOfAnIsolate",
                    QStringLiteral("name") + QChar(0x2069) + QChar(0x202B) + QStringLiteral(" turned")},
        HostileName{"IsolatesAndMarks",
                    QChar(0x2067) + QStringLiteral("x") + QChar(0x200F) + QChar(0x061C) + QChar(0x2066)},
        HostileName{"OtherControls", QStringLiteral("a\x01b\x1b[31mc\x7f") + QChar(0x009B)}),
    [](const auto& info) { return std::string(info.param.what); });

// The window manager draws the title, with the program's name after it, beside the window's
// icon and its buttons: a box narrower than that shows "Sy… ray".
TEST(PlainMessageBoxTitleTest, ShortBoxesAreWideEnoughForTheirTitle)
{
    // The display name belongs to the whole application, so it is kept here and put back at the
    // end for the tests that run later.
    const QString savedName = QGuiApplication::applicationDisplayName();
    QGuiApplication::setApplicationDisplayName(QStringLiteral("marbleTray"));
    for (const QString& title : {QStringLiteral("Sync"), QStringLiteral("The update check failed"),
                                 QStringLiteral("Sync preview")}) {
        SCOPED_TRACE(title.toStdString());
        // The body is as short as possible, so that the width of the box has to come from its
        // title.
        PlainMessageBox box(QMessageBox::Information, title, QStringLiteral("OK."), QMessageBox::Ok);
        box.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box, marbletray::test::waitMs));
        // The window manager's own title font is not known to the program. The bold form of Qt's
        // font for title bars of inner windows stands in for it.
        QFont bold = QApplication::font("QMdiSubWindowTitleBar");
        bold.setBold(true);
        const QFontMetrics metrics(bold);
        const int shownTitle = metrics.horizontalAdvance(title + QStringLiteral(" \u2014 marbleTray"));
        // Room for at least the icon and three buttons, each about a line high.
        EXPECT_GE(box.width(), shownTitle + 4 * metrics.height());
        box.close();
    }
    QGuiApplication::setApplicationDisplayName(savedName);
}

// A path too long for any box stays on one line, cut in the middle; the whole path is the
// line's tool tip.
TEST(PlainMessageBoxLineTest, APathWiderThanTheScreenIsCutInTheMiddleOnOneLine)
{
    // The path has 11 + 60 × 26 + 14 = 1585 characters, too many for one line on common screens.
    // It is used as text alone, so no such file is needed.
    const QString path = QStringLiteral("/home/user/") +
                         QStringLiteral("a folder with a long name/").repeated(60) +
                         QStringLiteral("links.mtexport");
    Strings::install(*qApp, QLocale(QLocale::English));
    // The box gets the sentence as a function of the path, so it can set in a shortened path and
    // leave our own words whole.
    const auto sentence = [](const QString& shown) {
        return Sentence::text("backup.exportSuccess %@", shown);
    };
    PlainMessageBox box(QMessageBox::Information, QStringLiteral("Export"), QStringLiteral("Export"),
                        QMessageBox::Ok);
    box.setInformativeLine(sentence, path);
    box.show();
    // The cut depends on the room the label gets, so the box has to be on screen before anything
    // is measured.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box, marbletray::test::waitMs));
    // This is the object name QMessageBox itself gives to the label of its informative text, so
    // the lookup depends on Qt keeping it.
    auto* line = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    ASSERT_TRUE(line);
    const QFontMetrics metrics(line->font());
    const QString shown = line->text();
    // With word wrap on, the path could break at its spaces and fill many lines instead of being
    // cut.
    EXPECT_FALSE(line->wordWrap());
    // The ellipsis shows that a cut was made. The two checks after it show where: the start of the
    // path and the file name at its end are both still there.
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("/home/user/"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("links.mtexport"))) << shown.toStdString();
    // The shortened sentence has to fit the label as measured in the label's own font, or the
    // widget would clip its end without a sign.
    EXPECT_LE(metrics.horizontalAdvance(shown), line->contentsRect().width());
    EXPECT_EQ(line->toolTip(), PlainText::toolTip(path));
    box.close();
}

} // namespace
} // namespace marbletray
