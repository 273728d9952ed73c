/*
 * Checks how PreferencesController turns stored settings into a SettingsState, writes changes back
 * and announces them, and which sync rows and message texts it derives from given facts. The
 * controller tests share one path: put values into Defaults, make a controller through the
 * fixture, act on it, then compare its state, Defaults and the notifications a PostLog gathered.
 * Defaults and AppEvents are reached through instance(), so the test, the controller and the log
 * work on the same objects, and a log also hears what a test emits itself. The row and message
 * tests need no controller: they pass hand-built values to functions of the class and compare the
 * results.
 */
#include "settings/preferences/PreferencesController.h"

#include "model/LinkStore.h"
#include "platform/AppEvents.h"
#include "platform/Strings.h"
#include "platform/look/PlainText.h"
#include "platform/look/Sentence.h"
#include "platform/settings/Defaults.h"
#include "support/InstalledStrings.h"
#include "support/LinkTrees.h"
#include "support/TempEnvironment.h"
#include "sync/ExportLimit.h"
#include "sync/SyncChanges.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <functional>
#include <memory>
#include <vector>

namespace marbletray {
namespace {

using test::webLink;

/// Records the general-settings notifications with what the settings held when each came.
struct PostLog
{
    // One notification as it arrived. Keeping the stored value beside the name lets a test tell a
    // post sent after the write from one sent before it, which would still carry the old value.
    struct Post
    {
        QString name;
        QVariant stored; ///< the value of `watchedKey` at the time of the post
    };

    // Listening starts here, so a log has to be made before the action under test and after any
    // setup whose posts should not count. The lambdas hold `this`, which is why a log stays where
    // it was made; the QObject member already rules out copying.
    explicit PostLog(QString watched = {})
        : watchedKey(std::move(watched))
    {
        AppEvents& events = AppEvents::instance();
        // `context` ties each connection to the life of the log. AppEvents outlives a single test,
        // and without a context object a later post would call into a log that is gone.
        QObject::connect(&events, &AppEvents::menuletIconChanged, &context,
                         [this](const QString& key) { record(QStringLiteral("menuletIconChanged:") + key); });
        QObject::connect(&events, &AppEvents::globalShortcutChanged, &context,
                         [this] { record(QStringLiteral("globalShortcutChanged")); });
        QObject::connect(&events, &AppEvents::generalSettingsChanged, &context,
                         [this] { record(QStringLiteral("generalSettingsChanged")); });
        QObject::connect(&events, &AppEvents::syncableSettingsChanged, &context,
                         [this] { record(QStringLiteral("syncableSettingsChanged")); });
    }
    // Reads Defaults during the notification itself. Read after the action instead, the value
    // would be the new one whatever the order of write and post, and the order could not be
    // checked.
    void record(const QString& name) { posts.push_back({name, Defaults::instance().value(watchedKey)}); }
    QStringList names() const
    {
        QStringList out;
        for (const Post& post : posts) {
            out << post.name;
        }
        return out;
    }

    // Left empty by tests that look only at the names or the number of posts.
    QString watchedKey;
    QObject context;
    std::vector<Post> posts;
};

// Shared setup for the tests that need a live controller. GoogleTest builds a new fixture for each
// test, so the launch flags start as false every time.
class PreferencesControllerTest : public ::testing::Test
{
protected:
    // Dereferences the application instance, so a QCoreApplication must exist before any of these
    // tests runs.
    void SetUp() override { Strings::install(*QCoreApplication::instance(), QLocale(QLocale::English)); }

    // Makes a controller whose launch-at-login callbacks read and write this fixture's flags in
    // place of the real system registration. Both callbacks capture the fixture, so the controller
    // must not outlive it; the tests keep it in a local variable, which goes first.
    std::unique_ptr<PreferencesController> makeController(bool launchState = false)
    {
        // Overwrites the flag on each call, so a test that makes a second controller without an
        // argument also puts the registration back to off.
        m_launchState = launchState;
        return std::make_unique<PreferencesController>(
            Defaults::instance(), nullptr, [this] { return m_launchState; },
            [this](bool enabled) {
                // A failing change leaves the flag alone. The callback then returns the state as
                // it is, not whether the call worked: asked for true while the flag is false, it
                // answers false.
                if (!m_launchFails) {
                    m_launchState = enabled;
                }
                return m_launchState;
            });
    }

    test::TempEnvironment env;
    bool m_launchState = false;
    // Read by the set callback at the time of the call, so a test may switch it on after the
    // controller was made.
    bool m_launchFails = false;
};

// One row of the table: what `store` puts into Defaults, then the state a controller made
// afterwards should show.
struct FallbackCase
{
    const char* name;
    std::function<void(Defaults&)> store;
    bool confirm;
    QString icon;
    bool shortcutEnabled;
    qint64 keyCode;
    qint64 modifiers;
};

// GoogleTest finds this overload by the argument's type and uses it to print the parameter.
// Without it a failure would show the raw bytes of the struct.
void PrintTo(const FallbackCase& c, std::ostream* os)
{
    *os << c.name;
}

class PreferenceFallbackTest : public PreferencesControllerTest,
                               public ::testing::WithParamInterface<FallbackCase>
{};

// The values go into Defaults before the controller is made, because it has to pick them up while
// it starts: no notification is sent here that would make it read again.
TEST_P(PreferenceFallbackTest, StoredValuesAndTheirFallbacks)
{
    const FallbackCase& c = GetParam();
    c.store(Defaults::instance());
    const auto controller = makeController();
    const SettingsState& state = controller->state();
    EXPECT_EQ(state.confirmBeforeQuit, c.confirm);
    EXPECT_EQ(state.selectedMenuletIcon, c.icon);
    EXPECT_EQ(state.globalShortcutEnabled, c.shortcutEnabled);
    EXPECT_EQ(state.shortcutKeyCode, c.keyCode);
    EXPECT_EQ(state.shortcutModifiers, c.modifiers);
    // The tab and the syncing flag are the same for every row, since they do not come from any of
    // the stored keys.
    EXPECT_EQ(state.selectedSettingsTab, PreferencesController::generalTab);
    EXPECT_FALSE(state.isSyncing);
}

// The default modifiers, expected in each row that stores nothing under GlobalShortcutModifiers.
constexpr qint64 ctrlAlt = Shortcut::commandFlag | Shortcut::optionFlag;

INSTANTIATE_TEST_SUITE_P(
    Preferences, PreferenceFallbackTest,
    ::testing::Values(
        FallbackCase{"nothing stored", [](Defaults&) {}, true, QStringLiteral("link"), true, 7, ctrlAlt},
        FallbackCase{"values of another type",
                     [](Defaults& d) {
                         // None of these is converted, though each could be: "no" and 0 do not
                         // turn the switches off, 3 does not become an icon name, and the text
                         // "12" gives the default key code 7, not 12.
                         d.setValue(QStringLiteral("ConfirmBeforeQuit"), QStringLiteral("no"));
                         d.setValue(QStringLiteral("GlobalShortcutEnabled"), 0);
                         d.setValue(QStringLiteral("MenuletIcon"), 3);
                         d.setValue(QStringLiteral("GlobalShortcutKeyCode"), QStringLiteral("12"));
                     },
                     true, QStringLiteral("link"), true, 7, ctrlAlt},
        FallbackCase{"stored values",
                     [](Defaults& d) {
                         d.setValue(QStringLiteral("ConfirmBeforeQuit"), false);
                         d.setValue(QStringLiteral("GlobalShortcutEnabled"), false);
                         d.setValue(QStringLiteral("MenuletIcon"), QStringLiteral("bolt"));
                         d.setValue(QStringLiteral("GlobalShortcutKeyCode"), 40);
                         d.setValue(QStringLiteral("GlobalShortcutModifiers"), qint64(Shortcut::controlFlag));
                     },
                     false, QStringLiteral("bolt"), false, 40, qint64(Shortcut::controlFlag)},
        FallbackCase{"a stored 0 is the A key, an unknown icon stays",
                     [](Defaults& d) {
                         // Zero is a valid key code, so the fallback must depend on whether a
                         // value is stored and not on whether it is nonzero. With a test for zero,
                         // this row would give 7.
                         d.setValue(QStringLiteral("GlobalShortcutKeyCode"), 0);
                         d.setValue(QStringLiteral("MenuletIcon"), QStringLiteral("rocket"));
                     },
                     true, QStringLiteral("rocket"), true, 0, ctrlAlt}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in a parameter name, and the
        // names must stay distinct. Each other character becomes one underscore: "nothing stored"
        // turns into nothing_stored, and a comma followed by a space into two underscores.
        QString name = QString::fromLatin1(info.param.name);
        name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")), QStringLiteral("_"));
        return name.toStdString();
    });

// One change made through the controller, with the notifications it should cause in their exact
// order.
struct PostCase
{
    const char* name;
    const char* watchedKey;
    // Run twice on the same controller, so it must ask for the same end state both times.
    // Expectations inside it have to hold on the second run too.
    std::function<void(PreferencesController&)> act;
    QStringList posts;
    // Compared with `watchedKey` once for each post. A row without posts never reaches the
    // comparison, so an empty QVariant will do there.
    QVariant storedAtEveryPost;
};

void PrintTo(const PostCase& c, std::ostream* os)
{
    *os << c.name;
}

class PreferencePostTest : public PreferencesControllerTest, public ::testing::WithParamInterface<PostCase>
{};

// Runs the change once and compares the whole list of names, so a missing, doubled or swapped
// notification fails. The value recorded with each post then shows that the write was already done
// when the first one went out.
TEST_P(PreferencePostTest, WritesComeFirstThenEachNotificationOnceInOrder)
{
    const PostCase& c = GetParam();
    const auto controller = makeController();
    PostLog log(QString::fromLatin1(c.watchedKey));
    c.act(*controller);
    EXPECT_EQ(log.names(), c.posts);
    for (const PostLog::Post& post : log.posts) {
        EXPECT_EQ(post.stored, c.storedAtEveryPost) << post.name.toStdString();
    }
    // The same change again is no change: nothing written, nothing posted.
    log.posts.clear();
    // The second run meets a state that already has the wanted value. In the recording row
    // completeRecording still returns true, although the same shortcut leaves nothing to post.
    c.act(*controller);
    EXPECT_TRUE(log.posts.empty()) << log.names().join(QLatin1Char(' ')).toStdString();
}

// The rows also fix which changes count as syncable: the icon and the quit confirmation post
// syncableSettingsChanged, the two shortcut rows do not, and launch at login posts nothing at all.
INSTANTIATE_TEST_SUITE_P(
    Preferences, PreferencePostTest,
    ::testing::Values(
        PostCase{"menuletIcon",
                 "MenuletIcon",
                 [](PreferencesController& p) { p.chooseMenuletIcon(QStringLiteral("star")); },
                 {QStringLiteral("menuletIconChanged:star"), QStringLiteral("generalSettingsChanged"),
                  QStringLiteral("syncableSettingsChanged")},
                 QStringLiteral("star")},
        PostCase{"shortcutSwitch",
                 "GlobalShortcutEnabled",
                 [](PreferencesController& p) { p.setGlobalShortcutEnabled(false); },
                 {QStringLiteral("globalShortcutChanged"), QStringLiteral("generalSettingsChanged")},
                 false},
        PostCase{
            "recording",
            "GlobalShortcutModifiers",
            [](PreferencesController& p) {
                p.setRecordingShortcut(true);
                EXPECT_TRUE(p.completeRecording(Shortcut{40, Shortcut::controlFlag | Shortcut::shiftFlag}));
                // The log watches only the modifiers, so the key code is checked here. Two keys
                // are written, but the row expects a single pair of posts for them.
                EXPECT_EQ(Defaults::instance().intValue(QStringLiteral("GlobalShortcutKeyCode")), 40);
            },
            {QStringLiteral("globalShortcutChanged"), QStringLiteral("generalSettingsChanged")},
            qint64(Shortcut::controlFlag | Shortcut::shiftFlag)},
        PostCase{"quitConfirmation",
                 "ConfirmBeforeQuit",
                 [](PreferencesController& p) { p.setConfirmBeforeQuit(false); },
                 {QStringLiteral("generalSettingsChanged"), QStringLiteral("syncableSettingsChanged")},
                 false},
        PostCase{"launchAtLogin",
                 "LaunchAtLogin",
                 [](PreferencesController& p) { EXPECT_TRUE(p.setLaunchAtLogin(true)); },
                 {},
                 QVariant()}),
    [](const auto& info) { return std::string(info.param.name); });

// Choosing is compared with the icon in effect, not with what is stored. With no key stored the
// icon in effect is "link", so choosing "link" writes nothing and the key stays absent.
TEST_F(PreferencesControllerTest, TheDefaultIconIsNoChangeAndAnUnknownStoredIconIsReplaced)
{
    auto controller = makeController();
    PostLog log;
    controller->chooseMenuletIcon(QStringLiteral("link"));
    EXPECT_TRUE(log.posts.empty()) << "absent reads as the default icon";
    EXPECT_FALSE(Defaults::instance().contains(QStringLiteral("MenuletIcon")));

    Defaults::instance().setValue(QStringLiteral("MenuletIcon"), QStringLiteral("rocket"));
    // A new controller is needed to pick up "rocket", since writing to Defaults directly sends no
    // notification. The log goes on listening across the change of controller.
    controller = makeController();
    controller->chooseMenuletIcon(QStringLiteral("link"));
    // The three posts of an icon change, as in the table above. None came from the direct write to
    // Defaults, or the count would be higher.
    EXPECT_EQ(log.posts.size(), 3u);
    EXPECT_EQ(Defaults::instance().stringValue(QStringLiteral("MenuletIcon")), QStringLiteral("link"));
}

// The controller treats generalSettingsChanged as a sign to read Defaults again. If that reading
// posted the same signal in turn, the reload would set itself off again, so it has to stay silent.
TEST_F(PreferencesControllerTest, AReloadReadsAndPostsNothingAndLeavesARecordingAlone)
{
    const auto controller = makeController();
    int stateChanges = 0;
    QObject::connect(controller.get(), &PreferencesController::stateChanged, controller.get(),
                     [&stateChanges] { ++stateChanges; });
    Defaults& defaults = Defaults::instance();
    defaults.setValue(QStringLiteral("ConfirmBeforeQuit"), false);
    defaults.setValue(QStringLiteral("MenuletIcon"), QStringLiteral("globe"));
    defaults.setValue(QStringLiteral("GlobalShortcutEnabled"), false);
    defaults.setValue(QStringLiteral("GlobalShortcutKeyCode"), 11);

    PostLog log;
    Q_EMIT AppEvents::instance().generalSettingsChanged(); // as an import posts it
    // The single entry is the test's own emission. Anything the controller posted while reloading
    // would stand in the list as well.
    EXPECT_EQ(log.names(), QStringList{QStringLiteral("generalSettingsChanged")})
        << "the reload posts nothing";
    // Four values changed, yet the state is announced once, after a single reload.
    EXPECT_EQ(stateChanges, 1);
    const SettingsState& state = controller->state();
    EXPECT_FALSE(state.confirmBeforeQuit);
    EXPECT_EQ(state.selectedMenuletIcon, QStringLiteral("globe"));
    EXPECT_FALSE(state.globalShortcutEnabled);
    EXPECT_EQ(state.shortcutKeyCode, 11);

    // While a recording is on, a reload must not replace the shortcut being edited: 12 is stored
    // and announced, but the state keeps 11. Once recording is off, the next notification brings
    // in 12.
    controller->setRecordingShortcut(true);
    defaults.setValue(QStringLiteral("GlobalShortcutKeyCode"), 12);
    Q_EMIT AppEvents::instance().generalSettingsChanged();
    EXPECT_EQ(controller->state().shortcutKeyCode, 11) << "not while the user records";
    controller->setRecordingShortcut(false);
    Q_EMIT AppEvents::instance().generalSettingsChanged();
    EXPECT_EQ(controller->state().shortcutKeyCode, 12);
}

// Shift alone is too little for a global shortcut. The refusal also ends the recording, keeps the
// default key code 7 and leaves Defaults untouched, so there is nothing to announce.
TEST_F(PreferencesControllerTest, AShortcutWithoutCtrlAltOrSuperIsRefused)
{
    const auto controller = makeController();
    PostLog log;
    controller->setRecordingShortcut(true);
    EXPECT_FALSE(controller->completeRecording(Shortcut{40, Shortcut::shiftFlag}));
    EXPECT_FALSE(controller->state().isRecordingShortcut);
    EXPECT_EQ(controller->state().shortcutKeyCode, 7);
    EXPECT_FALSE(Defaults::instance().contains(QStringLiteral("GlobalShortcutKeyCode")));
    EXPECT_TRUE(log.posts.empty());
}

// The controller must trust the state the callback returns over the one it asked for. Here true is
// requested and false comes back, so the result, the shown state and the stored value are all
// false.
TEST_F(PreferencesControllerTest, AFailedLaunchAtLoginChangeShowsTheStateReadBack)
{
    const auto controller = makeController(false);
    m_launchFails = true;
    EXPECT_FALSE(controller->setLaunchAtLogin(true));
    EXPECT_FALSE(controller->state().launchAtLogin);
    EXPECT_EQ(Defaults::instance().boolValue(QStringLiteral("LaunchAtLogin")), false);

    // Registered meanwhile by another tool: the window shows it when it comes on screen.
    m_launchState = true;
    // Asks the read callback again. `m_launchFails` is still set but concerns only the set
    // callback, so the true set above reaches both the state and Defaults.
    controller->refreshLaunchAtLogin();
    EXPECT_TRUE(controller->state().launchAtLogin);
    EXPECT_EQ(Defaults::instance().boolValue(QStringLiteral("LaunchAtLogin")), true);
}

// The facts about the sync folder that go in, and the rows of the window that should come out.
struct RowsCase
{
    bool folder;
    bool known;
    bool available;
    bool file;
    bool busy;
    PreferencesController::SyncRows rows;
};

// The facts are weighed in a fixed order. No folder offers only the choice of one; a folder not
// yet looked at shows checking; a known but unreachable one shows unavailable, even with `file`
// set; for a reachable one, the file decides between setting up and auto sync.
TEST(PreferencesSyncRowsTest, RowsFollowFolderAvailabilityFileAndBusy)
{
    using Rows = PreferencesController::SyncRows;
    // Builds the expected rows from seven flags and derives the rest, so the table stays short:
    // merging goes with auto sync, the spinner follows `busy`, and the actions are enabled only
    // when not busy.
    auto rows = [](bool chooseFolder, bool folderPath, bool checking, bool unavailable, bool setUp,
                   bool autoSync, bool busy) {
        Rows r;
        r.chooseFolder = chooseFolder;
        r.folderPath = folderPath;
        r.checking = checking;
        r.unavailable = unavailable;
        r.setUp = setUp;
        r.autoSync = autoSync;
        r.mergeSyncFile = autoSync;
        r.actionsEnabled = !busy;
        r.spinner = busy;
        // Writing needs a folder we can write into; loading a file in it.
        r.syncNow = (setUp || autoSync) && !busy;
        // With a reachable folder but no file, syncNow is true and loadSyncFile false; with a file
        // both are true; while busy both are false.
        r.loadSyncFile = autoSync && !busy;
        return r;
    };
    const std::vector<RowsCase> cases{
        // folder known available file busy → choose path checking unavailable setUp autoSync
        {false, true, false, false, false, rows(true, false, false, false, false, false, false)},
        {false, true, false, false, true, rows(true, false, false, false, false, false, true)},
        {true, false, false, false, false, rows(false, true, true, false, false, false, false)},
        {true, true, false, false, false, rows(false, true, false, true, false, false, false)},
        {true, true, false, true, true, rows(false, true, false, true, false, false, true)},
        {true, true, true, false, false, rows(false, true, false, false, true, false, false)},
        {true, true, true, false, true, rows(false, true, false, false, true, false, true)},
        {true, true, true, true, false, rows(false, true, false, false, false, true, false)},
        {true, true, true, true, true, rows(false, true, false, false, false, true, true)},
    };
    for (const RowsCase& c : cases) {
        SyncFolderStatus::Snapshot status;
        // Without a folder the snapshot keeps its default `folder`, which is how syncRows can tell
        // that none was chosen.
        if (c.folder) {
            status.folder = QStringLiteral("/srv/share");
        }
        status.known = c.known;
        status.available = c.available;
        status.fileExists = c.file;
        // Compares the whole struct, so a wrong derived flag fails as surely as a wrong row. The
        // inputs are streamed as a run of digits that identifies the failing case.
        EXPECT_EQ(PreferencesController::syncRows(status, c.busy), c.rows)
            << c.folder << c.known << c.available << c.file << c.busy;
    }
}

// The message is built line by line: links, brisk-launch slots, settings, warning. A line with
// nothing to say is left out, except the first, which appears even for 0 links.
TEST(PreferencesMessagesTest, ImportResultsInOneMessage)
{
    // The expected texts are mostly English literals, and this test has no fixture to install that
    // language.
    Strings::install(*QCoreApplication::instance(), QLocale(QLocale::English));
    struct Case
    {
        // The numbers are links taken, links skipped and slots imported, in that order. The flag
        // asks for the warning even when nothing was skipped: {4, 0, 0, true} still warns, with "0
        // skipped", while {1, 2, 0, false} warns because of its 2.
        LinkStore::ImportResult result;
        // Chooses the wording of the first line: "added" for a merge, "imported" for a
        // replacement.
        LinkStore::ImportMode mode;
        QString expected;
    };
    using Mode = LinkStore::ImportMode;
    const std::vector<Case> cases{
        {{0, 0, 0, false}, Mode::Merge, QStringLiteral("0 links added.")},
        {{5, 0, 0, false}, Mode::Replace, QStringLiteral("5 links imported.")},
        {{2, 0, 3, false},
         Mode::Merge,
         QStringLiteral("2 links added.") + QLatin1Char('\n') +
             QStringLiteral("3 brisk-launch slots imported.")},
        {{4, 0, 0, true},
         Mode::Replace,
         QStringLiteral("4 links imported.") + QLatin1Char('\n') +
             QStringLiteral(
                 "This file comes from a newer version or holds links that could not be read (0 skipped).")},
        {{1, 2, 0, false},
         Mode::Replace,
         QStringLiteral("1 link imported.") + QLatin1Char('\n') +
             QStringLiteral(
                 "This file comes from a newer version or holds links that could not be read (2 skipped).")},
        // What became of the settings comes before any warning.
        {{3, 0, 1, false, LinkStore::ImportedSettings::Replaced},
         Mode::Replace,
         QStringLiteral("3 links imported.") + QLatin1Char('\n') +
             QStringLiteral("1 brisk-launch slot imported.") + QLatin1Char('\n') +
             Strings::text(QStringLiteral("import.settingsReplaced"))},
        {{0, 0, 0, false, LinkStore::ImportedSettings::Kept},
         Mode::Merge,
         QStringLiteral("0 links added.") + QLatin1Char('\n') +
             Strings::text(QStringLiteral("import.settingsKept"))},
        {{2, 0, 0, true, LinkStore::ImportedSettings::Taken},
         Mode::Merge,
         QStringLiteral("2 links added.") + QLatin1Char('\n') +
             Strings::text(QStringLiteral("import.settingsTaken")) + QLatin1Char('\n') +
             QStringLiteral(
                 "This file comes from a newer version or holds links that could not be read (0 skipped).")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PreferencesController::importResultMessage(c.result, c.mode), c.expected);
    }
    // The settings lines above take their expected text from the same lookup as the message. If a
    // lookup merely gave back its key, both sides would agree and hide it, so two keys are checked
    // to have a real text.
    EXPECT_NE(Strings::text(QStringLiteral("import.added %lld")), QStringLiteral("import.added %lld"));
    EXPECT_NE(Strings::text(QStringLiteral("import.settingsKept")), QStringLiteral("import.settingsKept"));
}

TEST(PreferencesMessagesTest, ARefusedMergeListsThreePathsAndThenDots)
{
    const test::InstalledStrings strings;
    std::vector<DuplicateGroup> groups;
    for (int i = 1; i <= 4; ++i) {
        // The groups carry no links, as the message needs just their paths and their number.
        groups.emplace_back(QStringLiteral("/p%1").arg(i), LinkType::File, std::vector<LinkItem>{});
    }
    // Exactly at the limit: three paths are all listed and no dots follow. The fourth group below
    // is counted in the first sentence but only hinted at by the dots.
    const std::vector<DuplicateGroup> three(groups.begin(), groups.begin() + 3);
    // Each path is a name from the file: set apart on its line.
    const auto path = [](int i) { return PlainText::name(QStringLiteral("/p%1").arg(QString::number(i))); };
    const QString listed = QStringLiteral("\n\n1. ") + path(1) + QStringLiteral("\n2. ") + path(2) +
                           QStringLiteral("\n3. ") + path(3);
    // The next step stands after a blank line, behind the dots when there are any, and ends with a
    // line break.
    const QString next = QStringLiteral("\n\n") + Strings::text(QStringLiteral("import.duplicatesNextStep")) +
                         QLatin1Char('\n');
    EXPECT_EQ(PreferencesController::duplicatesRefusal(three),
              Sentence::text("import.duplicatesRefused.many %lld", 3) + listed + next);
    EXPECT_EQ(PreferencesController::duplicatesRefusal(groups),
              Sentence::text("import.duplicatesRefused.many %lld", 4) + listed + QStringLiteral("\n...") +
                  next);
}

// Versions kept aside that sync could not read are said as they came (no write need have been
// interrupted) and each with why it was not read: its size past what any machine reads, a
// newer program's format, or not a sync file at all.
TEST(PreferencesMessagesTest, VersionsKeptAsideAreNamedWithWhySyncCouldNotReadThem)
{
    const test::InstalledStrings strings;
    using Problem = LinkStore::SyncFileProblem;
    // Each entry holds the path, the problem and the size in bytes. The first size is 300 ×
    // 1,048,576 = 314,572,800, and it is the one whose size the text is checked to name.
    const QList<LinkStore::UnreadKeptVersion> versions{
        {QStringLiteral("/share/marbletray-sync-kept-20261217-184308.mtexport"), Problem::TooLarge,
         qint64(300) << 20},
        {QStringLiteral("/share/marbletray-sync-kept-20261217-184309.mtexport"), Problem::NewerFormat, 10},
        {QStringLiteral("/share/marbletray-sync-kept-20261217-184310.mtexport"), Problem::Unreadable, 10}};

    const QStringList lines = PreferencesController::keptVersionsText(versions).split(QLatin1Char('\n'));

    // A heading and one line for each version. It must stop the test on failure, since the lines
    // are read by index below.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines.at(0), Strings::text(QStringLiteral("cloudSync.versionsKeptAside")));
    EXPECT_FALSE(lines.at(0).contains(QLatin1String("interrupted")));
    // The versions keep their order, so version `i` is on line `i + 1`, after the heading.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(lines.at(i + 1).contains(PlainText::name(versions.at(i).path)))
            << lines.at(i + 1).toStdString();
    }
    EXPECT_TRUE(lines.at(1).contains(ExportLimit::sizeText(qint64(300) << 20))) << lines.at(1).toStdString();
    EXPECT_TRUE(lines.at(2).contains(QStringLiteral("newer version"))) << lines.at(2).toStdString();
    EXPECT_TRUE(lines.at(3).contains(QStringLiteral("not a sync file"))) << lines.at(3).toStdString();
}

// Copies left for good in the sync folder are said with what they are, the first ten by their
// paths and then how many more: anyone who may write the folder may make thousands.
TEST(PreferencesMessagesTest, CopiesLeftInTheSyncFolderAreNamedTenAtMost)
{
    const test::InstalledStrings strings;
    QStringList paths;
    for (int i = 0; i < 12; ++i) {
        // Starting at 10 keeps every number at two digits, so all the names have the same length:
        // they end in 10 to 21.
        paths << QStringLiteral("/share/.marbletray-sync.mtexport.marbletray-temp-0000000000%1").arg(10 + i);
    }

    const QStringList lines = PreferencesController::oldLeftoversText(paths).split(QLatin1Char('\n'));

    // One heading, ten paths and one closing line. That this equals the number of paths is chance:
    // with 13 paths there would still be 12 lines, the last saying 3 more.
    ASSERT_EQ(lines.size(), 12);
    EXPECT_EQ(lines.first(), Strings::text(QStringLiteral("cloudSync.oldLeftovers")));
    EXPECT_EQ(lines.mid(1, 10).join(QLatin1Char('\n')), Sentence::lines(paths.mid(0, 10)));
    EXPECT_EQ(lines.last(), Sentence::count("cloudSync.oldLeftovers.more %lld", 2));
    // At or below ten paths the closing line is left out, so a single path gives the heading and
    // one line.
    EXPECT_EQ(PreferencesController::oldLeftoversText(paths.mid(0, 1)),
              Strings::text(QStringLiteral("cloudSync.oldLeftovers")) + QLatin1Char('\n') +
                  Sentence::lines(paths.mid(0, 1)));
}

/// A merge refused for `count` duplicated addresses, in one table: how it begins, and what
/// it says besides (why, and what to do next).
struct RefusalCase
{
    const char* name;
    QLocale::Language language;
    // How many groups the test builds, each with its own address. It should agree with the number
    // written in `begins`.
    int count;
    const char* begins;
    // Fragments that must each appear somewhere after or within the opening; their order is not
    // checked.
    std::vector<const char*> says;
};

void PrintTo(const RefusalCase& c, std::ostream* os)
{
    *os << c.name;
}

class DuplicatesRefusalTest : public ::testing::TestWithParam<RefusalCase>
{};

// The count agrees with its noun in both tables, the reason is the one that makes a
// duplicate group (one address, several identities, one at least from the file), and the
// user is told the two ways on.
TEST_P(DuplicatesRefusalTest, SaysHowManyAddressesWhyAndWhatToDo)
{
    // The language has to be in place before the refusal is built, because the text is looked up
    // during that call.
    const test::InstalledStrings strings(GetParam().language);
    std::vector<DuplicateGroup> groups;
    for (int i = 1; i <= GetParam().count; ++i) {
        groups.emplace_back(QStringLiteral("https://example.org/%1").arg(i), LinkType::Url,
                            std::vector<LinkItem>{});
    }
    const QString refusal = PreferencesController::duplicatesRefusal(groups);
    // The table's texts hold accented letters and curly apostrophes, so they are decoded as UTF-8;
    // read as Latin-1 the French rows would not match.
    EXPECT_TRUE(refusal.startsWith(QString::fromUtf8(GetParam().begins))) << refusal.toStdString();
    for (const char* words : GetParam().says) {
        EXPECT_TRUE(refusal.contains(QString::fromUtf8(words))) << words << " in " << refusal.toStdString();
    }
}

// One and two addresses are enough to show both the singular and the plural form. Within a
// language only the beginning changes with the number; the reason and the next steps stay the
// same.
INSTANTIATE_TEST_SUITE_P(
    Cases, DuplicatesRefusalTest,
    ::testing::Values(RefusalCase{"EnglishOne",
                                  QLocale::English,
                                  1,
                                  "Merge refused: 1 address below belongs to two or more links",
                                  {"with different identities, at least one of them from the file",
                                   "choose Replace All", "remove the duplicates here"}},
                      RefusalCase{"EnglishTwo",
                                  QLocale::English,
                                  2,
                                  "Merge refused: 2 addresses below each belong to two or more links",
                                  {"with different identities, at least one of them from the file",
                                   "choose Replace All", "remove the duplicates here"}},
                      RefusalCase{"FrenchOne",
                                  QLocale::French,
                                  1,
                                  "Fusion refusée : 1 adresse ci-dessous est celle de plusieurs liens",
                                  {"d’identités différentes, dont au moins un vient du fichier",
                                   "choisissez Tout remplacer", "supprimez ici les doublons"}},
                      RefusalCase{
                          "FrenchTwo",
                          QLocale::French,
                          2,
                          "Fusion refusée : 2 adresses ci-dessous sont chacune celle de plusieurs liens",
                          {"d’identités différentes, dont au moins un vient du fichier",
                           "choisissez Tout remplacer", "supprimez ici les doublons"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A merge should not be refused for duplicates the user already had. Both groups hold two links
// with one address, and what separates them is whether all their links are in `local`.
TEST(PreferencesMessagesTest, OnlyDuplicatesTheFileBringsStopAMerge)
{
    test::TempEnvironment env;
    LinkItem first = webLink(QStringLiteral("One"), QStringLiteral("https://example.org/a"));
    LinkItem second = webLink(QStringLiteral("Two"), QStringLiteral("https://example.org/a"));
    LinkItem third = webLink(QStringLiteral("Three"), QStringLiteral("https://example.org/b"));
    LinkItem fromFile = webLink(QStringLiteral("Four"), QStringLiteral("https://example.org/b"));
    // `fromFile` is left out on purpose: it is the link that only the file has.
    const std::vector<LinkItem> local{first, second, third};
    SyncAnalysis analysis;
    // Both links of this group are local, so it is dropped. The next one pairs the local `third`
    // with `fromFile` and is the only group to come back.
    analysis.duplicateGroups.emplace_back(first.path, LinkType::Url, std::vector<LinkItem>{first, second});
    analysis.duplicateGroups.emplace_back(third.path, LinkType::Url, std::vector<LinkItem>{third, fromFile});
    const std::vector<DuplicateGroup> brought =
        PreferencesController::duplicatesBroughtByFile(analysis, local);
    // Stops the test when the result is empty, since front() on an empty vector is undefined.
    ASSERT_EQ(brought.size(), 1u);
    EXPECT_EQ(brought.front().path, third.path);
}

} // namespace
} // namespace marbletray
