#include "settings/preferences/PreferencesView.h"

#include "platform/desktop/KeyCodes.h"
#include "platform/look/Motion.h"
#include "services/ActivitySpinner.h"
#include "support/AnotherUsersLink.h"
#include "support/FakeHotKey.h"

#include "app/MenuBarManager.h"
#include "model/DebugModeManager.h"
#include "model/LinkStore.h"
#include "platform/AppEvents.h"
#include "platform/Strings.h"
#include "platform/Timings.h"
#include "platform/desktop/FileChooser.h"
#include "platform/desktop/PlainMessageBox.h"
#include "platform/files/FileCoordinator.h"
#include "platform/files/HomeDirectory.h"
#include "platform/look/PlainText.h"
#include "platform/look/Sentence.h"
#include "platform/settings/Defaults.h"
#include "platform/system/HostName.h"
#include "settings/SettingsView.h"
#include "settings/preferences/AboutSettingsTab.h"
#include "settings/preferences/GeneralSettingsTab.h"
#include "settings/preferences/PreferencesAlertPresenter.h"
#include "settings/preferences/PreferencesController.h"
#include "settings/preferences/SyncSettingsTab.h"
#include "support/FakeWorkspace.h"
#include "support/KilledWrite.h"
#include "support/LargeExports.h"
#include "support/LinkTrees.h"
#include "support/TempEnvironment.h"
#include "support/Waits.h"
#include "sync/ExportCoding.h"
#include "sync/ExportData.h"
#include "sync/ExportLimit.h"
#include "sync/SyncFolderStatus.h"
#include "sync/SyncSetupPrompt.h"
#include "views/ShortcutRecorderView.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <deque>
#include <functional>
#include <memory>

#include <sys/inotify.h>
#include <unistd.h>

namespace marbletray {
namespace {

using test::byName;
using test::names;
using test::webLink;

using marbletray::test::waitMs;

/// File and folder choices answered from a script; records what it was asked.
class ScriptedChooser final : public FileChooser
{
public:
    std::optional<QString> chooseRelocation(bool, const QString&, const QString&) override
    {
        return std::nullopt;
    }
    std::optional<QString> chooseRootFolder(const QString&, const QString&, const QString&) override
    {
        return std::nullopt;
    }
    std::optional<QString> chooseSyncFolder(const QString&, const QString&) override { return next(); }
    std::optional<QString> chooseExportDestination(const QString& suggested, const QString&) override
    {
        suggestions << suggested;
        return next();
    }
    std::optional<QString> chooseImportFile(const QString& startFolder, const QString&) override
    {
        importStarts << startFolder;
        return next();
    }

    std::optional<QString> next()
    {
        if (answers.empty()) {
            return std::nullopt;
        }
        std::optional<QString> answer = answers.front();
        answers.pop_front();
        return answer;
    }

    std::deque<std::optional<QString>> answers;
    QStringList suggestions;
    QStringList importStarts; ///< where each Import… dialog opened
};

/// Questions answered by the test; messages recorded.
class ScriptedPresenter final : public PreferencesAlertPresenter
{
public:
    struct Message
    {
        QString titleKey;
        QString text;
        bool warning;
        bool builtAhead = false;
    };
    struct ImportQuestion
    {
        QString refusal;
        bool offerMerge;
    };

    bool confirmLoadReplace(QWidget*) override
    {
        ++loadQuestions;
        return confirmLoad;
    }
    bool confirmReplaceUnusableSyncFile(QWidget*, bool newerFormat) override
    {
        replaceQuestions.push_back(newerFormat);
        if (whileAskingReplace) {
            whileAskingReplace();
        }
        return confirmReplace;
    }
    ImportChoice askImportMode(QWidget*, const QString& refusal, bool offerMerge, ReadyBox,
                               std::function<void()> whileAsked) override
    {
        importQuestions.push_back({refusal, offerMerge});
        if (whileAsked) {
            whileAsked();
        }
        if (whileAskingImport) {
            whileAskingImport();
        }
        if (importAnswers.empty()) {
            return ImportChoice::Cancel;
        }
        const ImportChoice answer = importAnswers.front();
        importAnswers.pop_front();
        return answer;
    }
    void showMessage(QWidget*, const QString& titleKey, const QString& text, bool warning,
                     ReadyBox ready) override
    {
        messages.push_back({titleKey, text, warning, !ready.isEmpty()});
    }
    /// A stand-in for the box built ahead: a result shown with it says so.
    ReadyBox prepareMessage(QWidget*, const QString&) override
    {
        ++resultsBuiltAhead;
        m_builtAhead = std::make_unique<QWidget>();
        return ReadyBox(
            new PlainMessageBox(QMessageBox::Information, {}, {}, QMessageBox::Ok, m_builtAhead.get()));
    }
    int resultsBuiltAhead = 0;
    void showExported(QWidget*, const QString& path) override
    {
        messages.push_back(
            {QStringLiteral("export.title"), Sentence::text("backup.exportSuccess %@", path), false});
    }
    /// Runs while the import question is on screen, before it is answered.
    std::function<void()> whileAskingImport;
    /// Runs while the question about replacing the sync file is on screen.
    std::function<void()> whileAskingReplace;

    bool confirmLoad = false;
    int loadQuestions = 0;
    bool confirmReplace = false;
    std::vector<bool> replaceQuestions;
    std::deque<ImportChoice> importAnswers;
    std::vector<ImportQuestion> importQuestions;
    std::vector<Message> messages;

private:
    std::unique_ptr<QWidget> m_builtAhead;
};

/// Counts the notifications the preferences post.
struct PreferencesPostCounter
{
    PreferencesPostCounter()
    {
        AppEvents& events = AppEvents::instance();
        QObject::connect(&events, &AppEvents::menuletIconChanged, &context,
                         [this](const QString&) { ++total; });
        QObject::connect(&events, &AppEvents::globalShortcutChanged, &context, [this] { ++total; });
        QObject::connect(&events, &AppEvents::generalSettingsChanged, &context, [this] { ++total; });
        QObject::connect(&events, &AppEvents::syncableSettingsChanged, &context, [this] { ++total; });
    }
    QObject context;
    int total = 0;
};

class PreferencesViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Strings::install(*qApp, QLocale(QLocale::English));
        DebugModeManager::shared().disableDebugMode();
        m_savedTimings = Timings::current();
        Timings::current().syncDownloadPollMs = 10;
        folder = env.filesDir() + QStringLiteral("/share");
        ASSERT_TRUE(QDir().mkpath(folder));
        // No automatic sync: only the test's actions touch the sync file.
        Defaults::instance().setValue(QStringLiteral("marbleTray_autoSyncEnabled"), false);
        store = std::make_unique<LinkStore>(Defaults::instance());
        store->setLinks({webLink(QStringLiteral("Local"), QStringLiteral("https://local.example/"))});
        store->saveLinks(false);
    }
    void TearDown() override
    {
        view.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        store.reset();
        Timings::current() = m_savedTimings;
    }

    void makeView(bool keyGrab = true)
    {
        PreferencesView::Services services;
        services.chooser = &chooser;
        services.presenter = &presenter;
        services.keyGrabAvailable = keyGrab;
        view = std::make_unique<PreferencesView>(*store, workspace, services);
        view->resize(580, 520);
        view->show();
    }
    SyncSettingsTab& sync() const { return *view->syncTab(); }
    void showSyncTab() const { view->controller().selectTab(PreferencesController::syncTab); }
    /// Waits until the folder's look has answered.
    void waitForStatus() const
    {
        sync().status().refresh();
        ASSERT_TRUE(QTest::qWaitFor([this] { return sync().status().snapshot().known; }, waitMs));
        QSignalSpy spy(&sync().status(), &SyncFolderStatus::changed);
        sync().status().refresh();
        spy.wait(50); // lets a queued answer arrive; nothing is asserted about time
    }
    template <typename T> T* find(const QString& name) const
    {
        T* widget = view->findChild<T*>(name);
        EXPECT_TRUE(widget) << name.toStdString();
        return widget;
    }
    /// Runs `action` and waits for the tab's end of action.
    void runAction(const std::function<void()>& action)
    {
        QSignalSpy finished(&sync(), &SyncSettingsTab::actionFinished);
        action();
        if (finished.isEmpty()) {
            ASSERT_TRUE(finished.wait(waitMs));
        }
        EXPECT_FALSE(view->controller().state().isSyncing);
    }
    /// A peer's sync file with `links`.
    QByteArray peerFile(const std::vector<LinkItem>& links) const
    {
        LinkStore peer(Defaults::instance());
        peer.setLinks(links);
        return peer.exportJSON().data;
    }
    QString syncFile() const { return folder + QStringLiteral("/marbletray-sync.mtexport"); }
    void writeFile(const QString& path, const QByteArray& bytes) const
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    test::TempEnvironment env;
    Timings m_savedTimings;
    QString folder;
    test::FakeWorkspace workspace;
    ScriptedChooser chooser;
    ScriptedPresenter presenter;
    std::unique_ptr<LinkStore> store;
    std::unique_ptr<PreferencesView> view;
};

TEST_F(PreferencesViewTest, OpeningTwiceGivesOneWindowOnTheGeneralTab)
{
    MenuBarManager manager(workspace, nullptr);
    manager.setLinkStore(store.get());
    manager.setSettingsContentFactory([this](MenuBarManager::SettingsMode mode,
                                             LinkStore& linkStore) -> QWidget* {
        return new SettingsView(mode == MenuBarManager::SettingsMode::Content ? SettingsView::Mode::Content
                                                                              : SettingsView::Mode::Settings,
                                linkStore, workspace);
    });
    manager.openAppSettings();
    QWidget* window = manager.appSettingsWindow();
    ASSERT_TRUE(window);
    auto* preferences = window->findChild<PreferencesView*>();
    ASSERT_TRUE(preferences);
    preferences->controller().selectTab(PreferencesController::aboutTab);
    manager.openAppSettings();
    EXPECT_EQ(manager.appSettingsWindow(), window);
    EXPECT_EQ(window->findChildren<PreferencesView*>().size(), 1);
    EXPECT_TRUE(window->isVisible());

    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(manager.appSettingsWindow());
    manager.openAppSettings();
    ASSERT_TRUE(manager.appSettingsWindow());
    auto* reopened = manager.appSettingsWindow()->findChild<PreferencesView*>();
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->controller().state().selectedSettingsTab, PreferencesController::generalTab);
    EXPECT_EQ(reopened->tabBar()->tabData(reopened->tabBar()->currentIndex()).toInt(),
              PreferencesController::generalTab);
    manager.appSettingsWindow()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Escape closes the preferences, as it closes note windows; a control that takes the key
// for itself (the shortcut recorder while it records) keeps it.
TEST_F(PreferencesViewTest, EscapeClosesThePreferencesWindow)
{
    MenuBarManager manager(workspace, nullptr);
    manager.setLinkStore(store.get());
    manager.setSettingsContentFactory([this](MenuBarManager::SettingsMode mode,
                                             LinkStore& linkStore) -> QWidget* {
        return new SettingsView(mode == MenuBarManager::SettingsMode::Content ? SettingsView::Mode::Content
                                                                              : SettingsView::Mode::Settings,
                                linkStore, workspace);
    });
    manager.openAppSettings();
    QPointer<QWidget> window = manager.appSettingsWindow();
    ASSERT_TRUE(window);
    auto* recorder = window->findChild<ShortcutRecorderView*>();
    ASSERT_TRUE(recorder);
    QTest::mouseClick(recorder, Qt::LeftButton);
    ASSERT_TRUE(recorder->isRecording());
    QTest::keyClick(recorder, Qt::Key_Escape);
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_TRUE(window && window->isVisible()) << "the recorder's Escape ends the recording only";

    auto* quit = window->findChild<QCheckBox*>(QStringLiteral("confirmBeforeQuitCheckBox"));
    ASSERT_TRUE(quit);
    QTest::keyClick(quit, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window);
    EXPECT_FALSE(manager.appSettingsWindow());
}

TEST_F(PreferencesViewTest, ClicksWriteAndPostAndAReloadPostsNothing)
{
    makeView();
    PreferencesPostCounter posts;
    QTest::mouseClick(find<QToolButton>(QStringLiteral("menuletIconButton_bolt")), Qt::LeftButton);
    EXPECT_EQ(Defaults::instance().stringValue(QStringLiteral("MenuletIcon")), QStringLiteral("bolt"));
    EXPECT_EQ(posts.total, 3);
    auto* quit = find<QCheckBox>(QStringLiteral("confirmBeforeQuitCheckBox"));
    ASSERT_TRUE(quit->isChecked());
    quit->click();
    EXPECT_EQ(Defaults::instance().boolValue(QStringLiteral("ConfirmBeforeQuit")), false);
    EXPECT_EQ(posts.total, 5);
    auto* shortcut = find<QCheckBox>(QStringLiteral("globalShortcutCheckBox"));
    shortcut->click();
    EXPECT_EQ(Defaults::instance().boolValue(QStringLiteral("GlobalShortcutEnabled")), false);
    EXPECT_FALSE(find<QWidget>(QStringLiteral("shortcutRecorderRow"))->isVisible());
    EXPECT_EQ(posts.total, 7);

    // An import or a sync brings other values: the window shows them and acts on nothing.
    Defaults& defaults = Defaults::instance();
    defaults.setValue(QStringLiteral("ConfirmBeforeQuit"), true);
    defaults.setValue(QStringLiteral("GlobalShortcutEnabled"), true);
    defaults.setValue(QStringLiteral("MenuletIcon"), QStringLiteral("globe"));
    defaults.setValue(QStringLiteral("GlobalShortcutKeyCode"), 40);
    posts.total = 0;
    Q_EMIT AppEvents::instance().generalSettingsChanged();
    EXPECT_EQ(posts.total, 1) << "only the test's own post";
    EXPECT_TRUE(quit->isChecked());
    EXPECT_TRUE(shortcut->isChecked());
    EXPECT_TRUE(find<QWidget>(QStringLiteral("shortcutRecorderRow"))->isVisible());
    EXPECT_EQ(view->generalTab()->recorder()->shortcut().keyCode, 40);
    EXPECT_EQ(view->controller().state().selectedMenuletIcon, QStringLiteral("globe"));
    EXPECT_EQ(defaults.boolValue(QStringLiteral("ConfirmBeforeQuit")), true);
}

TEST_F(PreferencesViewTest, ARecordedShortcutIsStoredOnce)
{
    makeView();
    PreferencesPostCounter posts;
    ShortcutRecorderView* recorder = view->generalTab()->recorder();
    QTest::mouseClick(recorder, Qt::LeftButton);
    ASSERT_TRUE(recorder->isRecording());
    EXPECT_TRUE(view->controller().state().isRecordingShortcut);
    QTest::keyClick(recorder, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(recorder->isRecording());
    const Shortcut stored =
        KeyCodes::fromSettings(Defaults::instance().intValue(QStringLiteral("GlobalShortcutKeyCode")),
                               Defaults::instance().intValue(QStringLiteral("GlobalShortcutModifiers")));
    EXPECT_EQ(stored, recorder->shortcut());
    EXPECT_EQ(KeyCodes::qtKey(stored.keyCode), Qt::Key_K);
    EXPECT_EQ(posts.total, 2);
}

TEST_F(PreferencesViewTest, WithoutAKeyGrabTheTabNamesThePopupCommand)
{
    makeView(false);
    auto* note = find<QLabel>(QStringLiteral("keyGrabUnavailableLabel"));
    EXPECT_TRUE(note->text().contains(QStringLiteral("marbletray --popup")));
    view.reset();
    makeView(true);
    EXPECT_FALSE(view->findChild<QLabel*>(QStringLiteral("keyGrabUnavailableLabel")));
}

TEST_F(PreferencesViewTest, AShortcutThatCouldNotBeRegisteredSaysWhy)
{
    test::FakeHotKey hotKey;
    PreferencesView::Services services;
    services.chooser = &chooser;
    services.presenter = &presenter;
    services.keyGrabAvailable = true;
    services.hotKey = &hotKey;
    view = std::make_unique<PreferencesView>(*store, workspace, services);
    view->show();
    auto* status = find<QLabel>(QStringLiteral("hotKeyStatusLabel"));
    const Shortcut shortcut{view->controller().state().shortcutKeyCode,
                            view->controller().state().shortcutModifiers};
    ASSERT_TRUE(hotKey.registerShortcut(shortcut));
    EXPECT_FALSE(status->isVisible());

    // Held by another program: the line says so and names the keys; let go, it goes.
    hotKey.held = true;
    EXPECT_FALSE(hotKey.registerShortcut(shortcut));
    ASSERT_TRUE(status->isVisible());
    EXPECT_TRUE(status->text().contains(QStringLiteral("another program"))) << status->text().toStdString();
    EXPECT_TRUE(status->text().contains(KeyCodes::displayText(shortcut)));
    hotKey.loseKey();
    EXPECT_TRUE(status->text().contains(QStringLiteral("keyboard layout")));
    hotKey.held = false;
    EXPECT_TRUE(hotKey.registerShortcut(shortcut));
    EXPECT_FALSE(status->isVisible());
}

TEST_F(PreferencesViewTest, AnAutostartFailureRestoresTheSwitchAndTells)
{
    // The autostart folder cannot be made: a file stands in its place.
    writeFile(env.configHome() + QStringLiteral("/autostart"), "not a folder");
    makeView();
    auto* launch = find<QCheckBox>(QStringLiteral("launchAtLoginCheckBox"));
    ASSERT_FALSE(launch->isChecked());
    launch->click();
    EXPECT_FALSE(launch->isChecked()) << "the switch shows the real state";
    EXPECT_FALSE(view->controller().state().launchAtLogin);
    ASSERT_EQ(presenter.messages.size(), 1u);
    EXPECT_TRUE(presenter.messages.front().warning);
    EXPECT_EQ(Defaults::instance().boolValue(QStringLiteral("LaunchAtLogin")), false);

    QFile::remove(env.configHome() + QStringLiteral("/autostart"));
    launch->click();
    EXPECT_TRUE(launch->isChecked());
    EXPECT_EQ(presenter.messages.size(), 1u);
}

TEST_F(PreferencesViewTest, TheSyncTabFollowsTheChosenFolderAndItsFile)
{
    makeView();
    showSyncTab();
    waitForStatus();
    EXPECT_TRUE(find<QPushButton>(QStringLiteral("chooseFolderPushButton"))->isVisible());
    EXPECT_FALSE(find<QWidget>(QStringLiteral("setUpRow"))->isVisible());
    // Sync Now and Load need a folder (and a file to load).
    auto* syncNow = find<QPushButton>(QStringLiteral("syncNowPushButton"));
    auto* load = find<QPushButton>(QStringLiteral("loadSyncFilePushButton"));
    EXPECT_FALSE(syncNow->isEnabled());
    EXPECT_FALSE(load->isEnabled());
    EXPECT_TRUE(find<QPushButton>(QStringLiteral("exportFilePushButton"))->isEnabled());

    // A folder that cannot be reached, then a good one.
    chooser.answers = {env.filesDir() + QStringLiteral("/missing"), folder};
    runAction([this] { sync().chooseFolder(); });
    waitForStatus();
    EXPECT_TRUE(find<QWidget>(QStringLiteral("folderUnavailableRow"))->isVisible());
    EXPECT_FALSE(find<QWidget>(QStringLiteral("setUpRow"))->isVisible());
    EXPECT_FALSE(syncNow->isEnabled());
    EXPECT_FALSE(load->isEnabled());
    runAction([this] { sync().chooseFolder(); });
    EXPECT_EQ(store->syncFolderPath(), folder);
    waitForStatus();
    EXPECT_TRUE(find<QWidget>(QStringLiteral("setUpRow"))->isVisible());
    EXPECT_FALSE(find<QPushButton>(QStringLiteral("mergeSyncFilePushButton"))->isVisible());
    EXPECT_TRUE(syncNow->isEnabled());
    EXPECT_FALSE(load->isEnabled());
    EXPECT_TRUE(
        find<QLabel>(QStringLiteral("syncFolderPathLabel"))->toolTip().contains(QStringLiteral("share")));
    // The set-up says what it does and that automatic sync is its own switch, by its name.
    auto* setUpHint = find<QLabel>(QStringLiteral("setUpHintLabel"));
    EXPECT_TRUE(setUpHint->isVisible());
    EXPECT_TRUE(setUpHint->text().contains(QStringLiteral("“Set Up Sync”")))
        << setUpHint->text().toStdString();
    EXPECT_TRUE(setUpHint->text().contains(QStringLiteral("“Sync automatically”")))
        << setUpHint->text().toStdString();

    // Set-up writes the file: the switch shows; Merge Sync File too.
    runAction([this] { sync().configureCloudSync(); });
    ASSERT_EQ(presenter.messages.size(), 1u);
    EXPECT_EQ(presenter.messages.back().text, Strings::text(QStringLiteral("cloudSync.saveSuccess")));
    EXPECT_TRUE(QFileInfo::exists(syncFile()));
    waitForStatus();
    EXPECT_TRUE(find<QWidget>(QStringLiteral("autoSyncRow"))->isVisible());
    EXPECT_TRUE(find<QPushButton>(QStringLiteral("mergeSyncFilePushButton"))->isVisible());
    // The file's last change is this machine's write.
    EXPECT_TRUE(find<QLabel>(QStringLiteral("lastDeviceLabel"))->isVisible());
    EXPECT_TRUE(find<QLabel>(QStringLiteral("lastDeviceLabel"))->text().contains(HostName::displayName()));
    EXPECT_TRUE(syncNow->isEnabled());
    EXPECT_TRUE(load->isEnabled());
    // Automatic sync stays off after the set-up, and the tab says so beside the switch.
    EXPECT_FALSE(store->autoSyncEnabled());
    auto* offLabel = find<QLabel>(QStringLiteral("autoSyncOffLabel"));
    EXPECT_TRUE(offLabel->isVisible());
    EXPECT_EQ(offLabel->text(), Strings::text(QStringLiteral("cloudSync.autoSyncOffHint")));

    // The last change names the machine and when it wrote.
    const QDateTime written(QDate(2026, 3, 4), QTime(9, 41), Qt::UTC);
    store->setLastSyncedFromDevice(QStringLiteral("vm"), written);
    const QString lastChange = find<QLabel>(QStringLiteral("lastDeviceLabel"))->text();
    EXPECT_EQ(lastChange, Strings::text(QStringLiteral("cloudSync.lastModifiedByAt %@ %@"))
                              .arg(PlainText::name(QStringLiteral("vm")),
                                   QLocale().toString(written.toLocalTime(), QLocale::ShortFormat)));
    EXPECT_TRUE(lastChange.contains(QLocale().toString(written.toLocalTime().time(), QLocale::ShortFormat)))
        << lastChange.toStdString();

    // The store's values show in place; the switch is the user's only.
    store->setLastSyncedFromDevice(QStringLiteral("Laptop <b>"));
    store->setLastSyncError(QStringLiteral("disk full"));
    EXPECT_TRUE(
        find<QLabel>(QStringLiteral("lastDeviceLabel"))->text().contains(QStringLiteral("Laptop <b>")));
    EXPECT_EQ(find<QLabel>(QStringLiteral("lastDeviceLabel"))->textFormat(), Qt::PlainText);
    // The error's own words, set apart in a sentence of ours.
    EXPECT_EQ(find<QLabel>(QStringLiteral("lastSyncErrorLabel"))->text(),
              Strings::text(QStringLiteral("cloudSync.lastError %@"))
                  .arg(PlainText::name(QStringLiteral("disk full"))));
    auto* autoSync = find<QCheckBox>(QStringLiteral("autoSyncCheckBox"));
    EXPECT_FALSE(autoSync->isChecked());
    autoSync->click();
    EXPECT_TRUE(store->autoSyncEnabled());
    EXPECT_FALSE(offLabel->isVisible());
    store->setAutoSyncEnabled(false);
    EXPECT_FALSE(autoSync->isChecked());
    EXPECT_TRUE(offLabel->isVisible());
}

TEST(ActivitySpinnerTest, TurnsWhileShownUnlessMotionIsReduced)
{
    Motion::setReducedForTesting(false);
    ActivitySpinner turning(14);
    turning.show();
    EXPECT_TRUE(turning.isTurning());
    turning.hide();
    EXPECT_FALSE(turning.isTurning());

    Motion::setReducedForTesting(true);
    ActivitySpinner still(14);
    still.show();
    EXPECT_FALSE(still.isTurning());
    Motion::setReducedForTesting(std::nullopt);
}

TEST_F(PreferencesViewTest, WhileBusyTheButtonsAreOffAndTheSwitchIsNot)
{
    store->setSyncFolderPath(folder);
    writeFile(syncFile(), peerFile({webLink(QStringLiteral("Peer"))}));
    makeView();
    showSyncTab();
    waitForStatus();
    view->controller().setSyncing(true);
    for (const char* name : {"syncNowPushButton", "loadSyncFilePushButton", "mergeSyncFilePushButton",
                             "exportFilePushButton", "importFilePushButton", "changeFolderPushButton"}) {
        EXPECT_FALSE(find<QPushButton>(QString::fromLatin1(name))->isEnabled()) << name;
    }
    EXPECT_TRUE(find<QCheckBox>(QStringLiteral("autoSyncCheckBox"))->isEnabled());
    view->controller().setSyncing(false);
    EXPECT_TRUE(find<QPushButton>(QStringLiteral("syncNowPushButton"))->isEnabled());
}

TEST_F(PreferencesViewTest, LoadingAsksFirstAndReplacesOnlyAfterABackup)
{
    store->setSyncFolderPath(folder);
    writeFile(syncFile(), peerFile({webLink(QStringLiteral("Peer"))}));
    makeView();

    presenter.confirmLoad = false;
    runAction([this] { sync().loadAndReplaceFromCloud(); });
    EXPECT_EQ(presenter.loadQuestions, 1);
    EXPECT_EQ(names(store->links()), QStringList{QStringLiteral("Local")});
    EXPECT_TRUE(presenter.messages.empty());

    // The backup cannot be written: nothing is replaced.
    const QString backups = LinkStore::backupFolder();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(backups).absolutePath()));
    writeFile(backups, "not a folder");
    presenter.confirmLoad = true;
    runAction([this] { sync().loadAndReplaceFromCloud(); });
    EXPECT_EQ(names(store->links()), QStringList{QStringLiteral("Local")});
    ASSERT_EQ(presenter.messages.size(), 1u);
    EXPECT_TRUE(presenter.messages.back().warning);

    QFile::remove(backups);
    runAction([this] { sync().loadAndReplaceFromCloud(); });
    EXPECT_EQ(names(store->links()), QStringList{QStringLiteral("Peer")});
    ASSERT_EQ(presenter.messages.size(), 2u);
    EXPECT_EQ(presenter.messages.back().text, QStringLiteral("1 link loaded from the sync file."));
    EXPECT_FALSE(QDir(backups).isEmpty());
}

// A sync file larger than any machine reads cannot be loaded: Load from Sync File… says so at
// once, with its size and the limit, and asks nothing, whoever would agree; a copy of it may be
// kept (and Sync Now could replace it) or not, the words are those of a load, also for a file
// that grew past the limit after the tab looked.
TEST_F(PreferencesViewTest, LoadingASyncFileTooLargeToReadSaysWhyWithoutAsking)
{
    store->setSyncFolderPath(folder);
    struct Size
    {
        qint64 bytes;
        const char* size;
        bool grownAfterTheLook;
    };
    const Size sizes[] = {
        {ExportCoding::maxDocumentBytes + 1, "The sync file takes 65 MiB, more than the 64 MiB", false},
        {300 * 1024 * 1024, "The sync file takes 300 MiB, more than the 64 MiB", false},
        // The tab looked at a file that fits; it grew before the load read it.
        {300 * 1024 * 1024, "The sync file takes 300 MiB, more than the 64 MiB", true},
    };
    makeView();
    showSyncTab();
    for (const auto& [bytes, size, grownAfterTheLook] : sizes) {
        SCOPED_TRACE(grownAfterTheLook ? "grown after the look" : size);
        if (grownAfterTheLook) {
            writeFile(syncFile(), peerFile({webLink(QStringLiteral("Theirs"))}));
            waitForStatus();
            ASSERT_TRUE(test::makeSparseFile(syncFile(), bytes));
        } else {
            ASSERT_TRUE(test::makeSparseFile(syncFile(), bytes));
            waitForStatus();
        }
        const FileStamp before = FileStamp::ofPath(syncFile());
        presenter.messages.clear();
        presenter.loadQuestions = 0;
        presenter.confirmLoad = true;
        runAction([this] { sync().loadAndReplaceFromCloud(); });
        // Asked only where the tab could not know.
        EXPECT_EQ(presenter.loadQuestions, grownAfterTheLook ? 1 : 0);
        ASSERT_EQ(presenter.messages.size(), 1u);
        EXPECT_TRUE(presenter.messages.back().warning);
        const QString told = presenter.messages.back().text;
        for (const QString& words : {QString::fromUtf8(size), QStringLiteral("so it cannot be loaded"),
                                     QStringLiteral("Your links are as they were")}) {
            EXPECT_TRUE(told.contains(words)) << told.toStdString();
        }
        EXPECT_FALSE(told.contains(QStringLiteral("replace"))) << told.toStdString();
        EXPECT_FALSE(told.contains(QRegularExpression(QStringLiteral(":\\s+\\p{Cf}*\\p{Lu}"))))
            << told.toStdString();
        EXPECT_EQ(names(store->links()), QStringList{QStringLiteral("Local")});
        EXPECT_EQ(FileStamp::ofPath(syncFile()), before);
    }
}

// The same for Merge Sync File…: it cannot be merged, with its size and the limit, nothing
// asked, whether the tab saw the file at that size or it grew after the tab looked; never
// what sync or Sync Now would do with it, nor a sentence set in after a colon. In French too.
TEST_F(PreferencesViewTest, MergingASyncFileTooLargeToReadSaysWhyWithoutAsking)
{
    store->setSyncFolderPath(folder);
    // A sentence set in after a colon starts after its isolation mark.
    const QRegularExpression capitalAfterColon(QStringLiteral(":\\s+\\p{Cf}*\\p{Lu}"));
    struct Case
    {
        const char* what;
        qint64 bytes;
        bool grownAfterTheLook;
        QLocale::Language language;
        const char* size;
        const char* merged;
    };
    const Case cases[] = {
        {"just past", ExportCoding::maxDocumentBytes + 1, false, QLocale::English,
         "The sync file takes 65 MiB, more than the 64 MiB",
         "so it cannot be merged. Your links are as they were."},
        {"past a copy's size", 300 * 1024 * 1024, false, QLocale::English,
         "The sync file takes 300 MiB, more than the 64 MiB",
         "so it cannot be merged. Your links are as they were."},
        {"grown after the look", 300 * 1024 * 1024, true, QLocale::English,
         "The sync file takes 300 MiB, more than the 64 MiB",
         "so it cannot be merged. Your links are as they were."},
        {"in French", 300 * 1024 * 1024, false, QLocale::French, "Le fichier de synchro occupe 300",
         "lit : il ne peut pas être fusionné. Vos liens sont restés tels quels."},
        {"in French, grown after the look", 300 * 1024 * 1024, true, QLocale::French,
         "Le fichier de synchro occupe 300",
         "lit : il ne peut pas être fusionné. Vos liens sont restés tels quels."},
    };
    makeView();
    showSyncTab();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Strings::install(*qApp, QLocale(c.language));
        if (c.grownAfterTheLook) {
            writeFile(syncFile(), peerFile({webLink(QStringLiteral("Theirs"))}));
            waitForStatus();
            ASSERT_TRUE(sync().status().snapshot().fileExists);
            ASSERT_TRUE(test::makeSparseFile(syncFile(), c.bytes));
        } else {
            ASSERT_TRUE(test::makeSparseFile(syncFile(), c.bytes));
            waitForStatus();
        }
        const FileStamp before = FileStamp::ofPath(syncFile());
        presenter.messages.clear();
        presenter.importQuestions.clear();
        presenter.importAnswers = {PreferencesAlertPresenter::ImportChoice::Merge};
        runAction([this] { sync().mergeSyncFile(); });
        EXPECT_TRUE(presenter.importQuestions.empty());
        ASSERT_EQ(presenter.messages.size(), 1u);
        EXPECT_TRUE(presenter.messages.back().warning);
        EXPECT_EQ(presenter.messages.back().titleKey, QStringLiteral("cloudSync.resultTitle"));
        const QString told = presenter.messages.back().text;
        for (const char* words : {c.size, c.merged}) {
            EXPECT_TRUE(told.contains(QString::fromUtf8(words))) << told.toStdString();
        }
        EXPECT_FALSE(told.contains(capitalAfterColon)) << told.toStdString();
        for (const char* words : {"replace", "Sync Now", "remplac", "Synchroniser"}) {
            EXPECT_FALSE(told.contains(QLatin1String(words))) << told.toStdString();
        }
        EXPECT_EQ(names(store->links()), QStringList{QStringLiteral("Local")});
        EXPECT_EQ(FileStamp::ofPath(syncFile()), before);
    }
    Strings::install(*qApp, QLocale(QLocale::English));
}

/// The opens of one file, as the kernel reports them (inotify), from the watch on.
class FileOpens final
{
    Q_DISABLE_COPY_MOVE(FileOpens)

public:
    explicit FileOpens(const QString& path)
        : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        m_watching =
            m_fd >= 0 && ::inotify_add_watch(m_fd, QFile::encodeName(path).constData(), IN_OPEN) >= 0;
    }
    ~FileOpens()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    bool watching() const { return m_watching; }
    /// The opens reported since the last call.
    int count()
    {
        int opens = 0;
        alignas(struct inotify_event) char buffer[4096];
        for (ssize_t n; (n = ::read(m_fd, buffer, sizeof buffer)) > 0;) {
            for (char* at = buffer; at < buffer + n;) {
                const auto* event = reinterpret_cast<const struct inotify_event*>(at);
                opens += (event->mask & IN_OPEN) ? 1 : 0;
                at += sizeof(struct inotify_event) + event->len;
            }
        }
        return opens;
    }

private:
    int m_fd;
    bool m_watching = false;
};

// Merge Sync File… over a file the tab saw past the limit refuses before anything reads it:
// the file is never opened, not even to learn its size again (a file that grew after the look
// is refused by the read, in the same words).
TEST_F(PreferencesViewTest, MergingASyncFileSeenTooLargeNeverOpensIt)
{
    store->setSyncFolderPath(folder);
    ASSERT_TRUE(test::makeSparseFile(syncFile(), 300 * 1024 * 1024));
    makeView();
    showSyncTab();
    waitForStatus();
    ASSERT_FALSE(ExportLimit::fits(sync().status().snapshot().fileBytes));
    FileOpens opens(syncFile());
    ASSERT_TRUE(opens.watching());

    presenter.importAnswers = {PreferencesAlertPresenter::ImportChoice::Merge};
    runAction([this] { sync().mergeSyncFile(); });
    // Whatever the IO worker was asked to do has been done.
    bool drained = false;
    FileCoordinator::run(
        view.get(), [] { return true; }, [&drained](bool) { drained = true; });
    ASSERT_TRUE(QTest::qWaitFor([&drained] { return drained; }, waitMs));

    EXPECT_EQ(opens.count(), 0);
    ASSERT_EQ(presenter.messages.size(), 1u);
    EXPECT_EQ(presenter.messages.back().text, ExportLimit::fileTooLargeToMergeText(300 * 1024 * 1024));
    EXPECT_TRUE(presenter.importQuestions.empty());
    EXPECT_EQ(names(store->links()), QStringList{QStringLiteral("Local")});
}

TEST_F(PreferencesViewTest, SyncNowOverAnUnreadableFileSaysWhyAndReplacesItOnlyWhenAgreed)
{
    store->setSyncFolderPath(folder);
    writeFile(syncFile(), "half of a docu");
    makeView();
    showSyncTab();

    presenter.confirmReplace = false;
    runAction([this] { sync().saveToCloud(); });
    EXPECT_EQ(presenter.replaceQuestions, std::vector<bool>{false});
    EXPECT_TRUE(presenter.messages.empty());
    EXPECT_EQ(FileCoordinator::read(syncFile()).bytes, QByteArray("half of a docu"));
    const QString why = Strings::text(QStringLiteral("cloudSync.problem.unreadable"));
    EXPECT_EQ(store->syncFileProblem(), why);
    EXPECT_TRUE(find<QLabel>(QStringLiteral("lastSyncErrorLabel"))->text().contains(why));

    presenter.confirmReplace = true;
    runAction([this] { sync().saveToCloud(); });
    EXPECT_EQ(presenter.replaceQuestions.size(), 2u);
    ASSERT_EQ(presenter.messages.size(), 1u);
    EXPECT_EQ(presenter.messages.back().text, Strings::text(QStringLiteral("cloudSync.saveSuccess")));
    EXPECT_TRUE(ExportCoding::decode(FileCoordinator::read(syncFile()).bytes));
    EXPECT_FALSE(store->syncFileProblem());
}

// A sync file past the read limit that is still arriving in place grows while the user is asked
// about replacing it: the Replace agreed to replaces nothing, keeps no copy of part of it, and
// says that it may still be arriving.
TEST_F(PreferencesViewTest, SyncNowReplacesNoSyncFileThatChangedWhileTheUserWasAsked)
{
    const qint64 mib = 1024 * 1024;
    store->setSyncFolderPath(folder);
    ASSERT_TRUE(test::makeSparseFile(syncFile(), ExportCoding::maxDocumentBytes + mib));
    makeView();
    showSyncTab();
    FileStamp grown;
    presenter.confirmReplace = true;
    presenter.whileAskingReplace = [this, mib, &grown] {
        QFile file(syncFile());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.resize(ExportCoding::maxDocumentBytes + 2 * mib));
        file.close();
        grown = FileStamp::ofPath(syncFile());
    };
    runAction([this] { sync().saveToCloud(); });

    EXPECT_EQ(presenter.replaceQuestions, std::vector<bool>{false});
    ASSERT_EQ(presenter.messages.size(), 1u);
    EXPECT_TRUE(presenter.messages.back().warning);
    EXPECT_TRUE(presenter.messages.back().text.contains(QStringLiteral("it may still be arriving")))
        << presenter.messages.back().text.toStdString();
    EXPECT_EQ(FileStamp::ofPath(syncFile()), grown);
    EXPECT_TRUE(QDir(LinkStore::backupFolder())
                    .entryList({QStringLiteral("marbletray-sync-replaced-*")}, QDir::Files)
                    .isEmpty());
}

// A sync folder that everyone may write with the sticky bit (as /tmp is) and that is not the
// user's, where another user put the sync file: only its owner may replace it, and "Sync now"
// says so, with what to do, instead of the system's "Operation not permitted"; their file stays
// as it was, and no temporary file is left.
TEST_F(PreferencesViewTest, SyncNowOverAnotherUsersFileInAStickyFolderSaysWhoseItIs)
{
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 01777), 0);
    const QByteArray theirs = peerFile({webLink(QStringLiteral("Peer"))});
    writeFile(syncFile(), theirs);
    const test::AnotherUsersLinks anothers(env.filesDir());
    ASSERT_TRUE(anothers.giveAway(folder));
    ASSERT_TRUE(anothers.giveAway(syncFile()));
    store->setSyncFolderPath(folder);
    makeView();
    showSyncTab();

    runAction([this] { sync().saveToCloud(); });

    ASSERT_EQ(presenter.messages.size(), 1u);
    EXPECT_TRUE(presenter.messages.back().warning);
    EXPECT_EQ(
        presenter.messages.back().text,
        QStringLiteral("The sync file could not be written: ") +
            PlainText::name(QStringLiteral("“") + PlainText::name(syncFile()) +
                            QStringLiteral("” belongs to another user, and in this folder only its owner "
                                           "may replace it, so nothing was written; ask its owner to move "
                                           "it away, or choose another sync folder.")));
    EXPECT_EQ(FileCoordinator::read(syncFile()).bytes, theirs);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("marbletray-sync.mtexport")});
}

// Links and notes past what any machine reads: "Sync now" writes nothing and says so in words,
// and with automatic sync on the tab keeps saying it, naming the note to shorten, until they fit.
TEST_F(PreferencesViewTest, SyncNowPastTheLimitSaysItInWordsAndTheTabKeepsSayingIt)
{
    // Only the test's actions write the file.
    Timings::current().autoSyncDelayMs = 3600 * 1000;
    Timings::current().syncInitialWaitMissingMs = 0;
    store->setSyncFolderPath(folder);
    store->setAutoSyncEnabled(true);
    makeView();
    showSyncTab();
    runAction([this] { sync().saveToCloud(); });
    const QByteArray written = FileCoordinator::read(syncFile()).bytes;
    ASSERT_TRUE(ExportCoding::decode(written));
    presenter.messages.clear();

    store->addLink(test::noteLargerThanAnyExport(QStringLiteral("Pasted log")));
    runAction([this] { sync().saveToCloud(); });
    EXPECT_EQ(FileCoordinator::read(syncFile()).bytes, written);
    ASSERT_EQ(presenter.messages.size(), 1u);
    EXPECT_TRUE(presenter.messages.back().warning);
    const QString told = presenter.messages.back().text;
    for (const QString& words :
         {QStringLiteral("The sync file could not be written"), QStringLiteral("Nothing was written"),
          QStringLiteral("This computer’s links and notes take 65 MiB, more than the 64 MiB"),
          PlainText::name(QStringLiteral("Pasted log"))}) {
        EXPECT_TRUE(told.contains(words)) << told.toStdString();
    }
    const std::optional<QString> why = store->syncTooLarge();
    ASSERT_TRUE(why);
    waitForStatus();
    auto* label = find<QLabel>(QStringLiteral("lastSyncErrorLabel"));
    EXPECT_TRUE(label->isVisible());
    EXPECT_TRUE(label->text().contains(*why)) << label->text().toStdString();

    LinkItem shortened = *byName(store->links(), QStringLiteral("Pasted log"));
    shortened.noteRTFData = QByteArray("{\\rtf1 shortened}");
    store->updateLink(shortened);
    runAction([this] { sync().saveToCloud(); });
    ASSERT_EQ(presenter.messages.size(), 2u);
    EXPECT_EQ(presenter.messages.back().text, Strings::text(QStringLiteral("cloudSync.saveSuccess")));
    EXPECT_FALSE(store->syncTooLarge());
    EXPECT_FALSE(label->isVisible());
    EXPECT_TRUE(byName(ExportCoding::decode(FileCoordinator::read(syncFile()).bytes)->links,
                       QStringLiteral("Pasted log")));
}

// A version of the sync file this machine kept aside in the sync folder (it arrived while a
// write took the file's name, and a newer one had the name by then) that sync cannot read is
// named by the Sync tab among its problems, with why it was not read and what to do, until it
// is moved out of the folder. A file of the user's that merely has such a name is none of them.
TEST_F(PreferencesViewTest, TheSyncTabNamesAVersionKeptAsideThatSyncCannotReadUntilItIsMovedOut)
{
    Timings::current().autoSyncDelayMs = 3600 * 1000;
    Timings::current().syncInitialWaitMissingMs = 0;
    store->setSyncFolderPath(folder);
    makeView();
    showSyncTab();
    runAction([this] { sync().saveToCloud(); });
    waitForStatus();
    auto* label = find<QLabel>(QStringLiteral("lastSyncErrorLabel"));
    EXPECT_FALSE(label->isVisible());

    const QString lookAlike = folder + QLatin1Char('/') +
                              WriteRecords::keptAsideName(QStringLiteral("marbletray-sync.mtexport"),
                                                          QDateTime(QDate(2026, 12, 17), QTime(18, 43, 8)));
    EXPECT_EQ(QFileInfo(lookAlike).fileName(),
              QStringLiteral("marbletray-sync-kept-20261217-184308.mtexport"));
    writeFile(lookAlike, "a version of another machine");
    const QByteArray written = FileCoordinator::read(syncFile()).bytes;
    const QString staged = folder + QStringLiteral("/incoming.part");
    writeFile(staged, "a version of another program");
    ASSERT_TRUE(test::killedWrite("exchanged", syncFile(), staged));
    // Another version took the name since: the one this machine wrote last, brought back.
    writeFile(staged, written);
    ASSERT_EQ(::rename(QFile::encodeName(staged).constData(), QFile::encodeName(syncFile()).constData()), 0);
    runAction([this] { sync().saveToCloud(); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !store->syncVersionsKeptAside().isEmpty(); }, waitMs));
    ASSERT_EQ(store->syncVersionsKeptAside().size(), 1);
    const QString kept = store->syncVersionsKeptAside().first().path;
    EXPECT_NE(kept, lookAlike);
    EXPECT_EQ(FileCoordinator::read(kept).bytes, QByteArray("a version of another program"));
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->text(), Strings::text(QStringLiteral("cloudSync.versionsKeptAside")) +
                                 QLatin1Char('\n') +
                                 Sentence::text("cloudSync.versionKept.unreadable %@", kept));
    EXPECT_FALSE(label->text().contains(QFileInfo(lookAlike).fileName()));

    ASSERT_TRUE(QFile::rename(kept, env.filesDir() + QStringLiteral("/looked-at.mtexport")));
    runAction([this] { sync().saveToCloud(); });
    EXPECT_TRUE(store->syncVersionsKeptAside().isEmpty());
    EXPECT_FALSE(label->isVisible());
    EXPECT_TRUE(QFileInfo::exists(lookAlike));
}

// A copy of the sync file left for good at one of its temporary names (a write cut short by a
// power cut, or a machine that never came back), old enough that no write is still making it, is
// said by the Sync tab with what it is and what may be done, until it is gone.
TEST_F(PreferencesViewTest, TheSyncTabSaysWhatIsLeftForGoodInTheSyncFolder)
{
    Timings::current().autoSyncDelayMs = 3600 * 1000;
    Timings::current().syncInitialWaitMissingMs = 0;
    Timings::current().syncLeftoverOldMs = 0;
    store->setSyncFolderPath(folder);
    makeView();
    showSyncTab();
    runAction([this] { sync().saveToCloud(); });
    waitForStatus();
    auto* label = find<QLabel>(QStringLiteral("lastSyncErrorLabel"));
    EXPECT_FALSE(label->isVisible());

    const QString left = folder + QStringLiteral("/.marbletray-sync.mtexport.marbletray-temp-0123456789ab");
    writeFile(left, FileCoordinator::read(syncFile()).bytes);
    runAction([this] { sync().saveToCloud(); });
    EXPECT_EQ(store->oldSyncLeftovers(), QStringList{left});
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->text(), PreferencesController::oldLeftoversText({left}));
    EXPECT_TRUE(QFileInfo::exists(left));

    ASSERT_TRUE(QFile::remove(left));
    runAction([this] { sync().saveToCloud(); });
    EXPECT_TRUE(store->oldSyncLeftovers().isEmpty());
    EXPECT_FALSE(label->isVisible());
}

// Past the limit before any sync file was written: the tab, still offering the set-up, says
// why nothing is written as it does once there is a file.
TEST_F(PreferencesViewTest, PastTheLimitWithNoSyncFileYetTheTabSaysWhy)
{
    Timings::current().autoSyncDelayMs = 10;
    Timings::current().syncInitialWaitMissingMs = 0;
    store->addLink(test::noteLargerThanAnyExport(QStringLiteral("Pasted log")));
    store->setSyncFolderPath(folder);
    makeView();
    showSyncTab();
    store->setAutoSyncEnabled(true);
    ASSERT_TRUE(QTest::qWaitFor([this] { return store->syncTooLarge().has_value(); }, waitMs));
    waitForStatus();
    EXPECT_FALSE(QFileInfo::exists(syncFile()));
    EXPECT_TRUE(find<QWidget>(QStringLiteral("setUpRow"))->isVisible());
    auto* label = find<QLabel>(QStringLiteral("lastSyncErrorLabel"));
    EXPECT_TRUE(label->isVisible());
    EXPECT_TRUE(label->text().contains(*store->syncTooLarge())) << label->text().toStdString();
    EXPECT_TRUE(label->text().contains(PlainText::name(QStringLiteral("Pasted log"))))
        << label->text().toStdString();

    // Once they fit, the file is written and there is nothing more to say.
    LinkItem shortened = *byName(store->links(), QStringLiteral("Pasted log"));
    shortened.noteRTFData = QByteArray("{\\rtf1 shortened}");
    store->updateLink(shortened);
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return QFileInfo::exists(syncFile()) && !store->syncTooLarge(); }, waitMs));
    EXPECT_FALSE(label->isVisible());
    store->setAutoSyncEnabled(false);
}

// Set Up Sync refused because this computer's links and notes are past the limit, with
// automatic sync off: the tab goes on saying why, naming the note, also once the window is
// opened again, until the links change; then a set-up that fits writes the file.
TEST_F(PreferencesViewTest, ASetUpRefusedPastTheLimitIsSaidByTheTabUntilTheLinksChange)
{
    store->addLink(test::noteLargerThanAnyExport(QStringLiteral("Pasted log")));
    store->setSyncFolderPath(folder);
    ASSERT_FALSE(store->autoSyncEnabled());
    makeView();
    showSyncTab();
    runAction([this] { sync().configureCloudSync(); });
    ASSERT_EQ(presenter.messages.size(), 1u);
    EXPECT_TRUE(presenter.messages.back().warning);
    EXPECT_FALSE(QFileInfo::exists(syncFile()));
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening == 0 ? "after the set-up" : "in the window opened again");
        if (opening == 1) {
            view.reset();
            makeView();
            showSyncTab();
        }
        waitForStatus();
        EXPECT_TRUE(find<QWidget>(QStringLiteral("setUpRow"))->isVisible());
        auto* label = find<QLabel>(QStringLiteral("lastSyncErrorLabel"));
        EXPECT_TRUE(label->isVisible());
        for (const QString& words :
             {QStringLiteral("This computer’s links and notes take 65 MiB, more than the 64 MiB"),
              QStringLiteral("Nothing was written"), PlainText::name(QStringLiteral("Pasted log"))}) {
            EXPECT_TRUE(label->text().contains(words)) << label->text().toStdString();
        }
    }

    LinkItem shortened = *byName(store->links(), QStringLiteral("Pasted log"));
    shortened.noteRTFData = QByteArray("{\\rtf1 shortened}");
    store->updateLink(shortened);
    auto* label = find<QLabel>(QStringLiteral("lastSyncErrorLabel"));
    EXPECT_FALSE(label->isVisible()) << label->text().toStdString();
    runAction([this] { sync().configureCloudSync(); });
    ASSERT_EQ(presenter.messages.size(), 2u);
    EXPECT_EQ(presenter.messages.back().text, Strings::text(QStringLiteral("cloudSync.saveSuccess")));
    EXPECT_TRUE(byName(ExportCoding::decode(FileCoordinator::read(syncFile()).bytes)->links,
                       QStringLiteral("Pasted log")));
}

// A peer's file brings a branch too deep for the tree, and no copy of it can be kept: the
// tab says why sync waits, and "Sync now" neither merges nor writes, nor offers to replace, and
// says that keeping the branch aside failed. Once the copy can be made, "Sync now" says where it is.
TEST_F(PreferencesViewTest, SyncNowOverAFileWhoseDeepBranchCannotBeKeptSaysWhyAndLaterWhereItIsKept)
{
    store->setSyncFolderPath(folder);
    const QByteArray peer =
        peerFile({webLink(QStringLiteral("Peer")),
                  test::chainTo(LinkItem::maxTreeDepth + 1, webLink(QStringLiteral("Leaf")))});
    writeFile(syncFile(), peer);
    const QString backups = LinkStore::backupFolder();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(backups).absolutePath()));
    writeFile(backups, "not a folder");
    makeView();
    showSyncTab();

    presenter.confirmReplace = true;
    runAction([this] { sync().saveToCloud(); });
    EXPECT_TRUE(presenter.replaceQuestions.empty());
    EXPECT_EQ(FileCoordinator::read(syncFile()).bytes, peer);
    EXPECT_FALSE(byName(store->links(), QStringLiteral("Peer")));
    const std::optional<QString> why = store->syncFileProblem();
    ASSERT_TRUE(why);
    EXPECT_TRUE(why->contains(backups)) << why->toStdString();
    auto* label = find<QLabel>(QStringLiteral("lastSyncErrorLabel"));
    EXPECT_TRUE(label->isVisible());
    EXPECT_TRUE(label->text().contains(*why));
    // Whole, down to what happens next.
    EXPECT_GE(label->heightForWidth(label->width()), 4 * label->fontMetrics().lineSpacing());
    EXPECT_TRUE(QTest::qWaitFor([&] { return label->height() >= label->heightForWidth(label->width()); },
                                marbletray::test::waitMs))
        << label->height() << " pixels high for " << label->heightForWidth(label->width());
    ASSERT_EQ(presenter.messages.size(), 1u);
    EXPECT_TRUE(presenter.messages.back().warning);
    const QString told = presenter.messages.back().text;
    EXPECT_TRUE(told.contains(backups)) << told.toStdString();
    EXPECT_TRUE(told.contains(QLatin1String("could not be kept aside"))) << told.toStdString();
    EXPECT_FALSE(told.contains(QLatin1String("The sync file could not be written"))) << told.toStdString();

    ASSERT_TRUE(QFile::remove(backups));
    runAction([this] { sync().saveToCloud(); });
    ASSERT_TRUE(byName(store->links(), QStringLiteral("Peer")));
    const QStringList copies =
        QDir(backups).entryList({QStringLiteral("marbletray-too-deep-*.mtexport")}, QDir::Files);
    ASSERT_EQ(copies.size(), 1);
    ASSERT_EQ(presenter.messages.size(), 2u);
    EXPECT_FALSE(presenter.messages.back().warning);
    const QString done = presenter.messages.back().text;
    EXPECT_TRUE(done.startsWith(Strings::text(QStringLiteral("cloudSync.saveSuccess"))))
        << done.toStdString();
    EXPECT_TRUE(done.contains(QLatin1String("kept aside"))) << done.toStdString();
    EXPECT_TRUE(done.contains(PlainText::name(backups + QLatin1Char('/') + copies.first())))
        << done.toStdString();

    // A later "Sync now" has nothing more to say of it.
    runAction([this] { sync().saveToCloud(); });
    ASSERT_EQ(presenter.messages.size(), 3u);
    EXPECT_EQ(presenter.messages.back().text, Strings::text(QStringLiteral("cloudSync.saveSuccess")));
}

/// Answers the set-up's question about a sync file already in the folder.
class CreateNewPrompt final : public SyncSetupPrompt
{
public:
    ConfigureChoice askConfigureChoice() override
    {
        ++asked;
        return ConfigureChoice::CreateNew;
    }
    int asked = 0;
};

TEST_F(PreferencesViewTest, CreateNewOverAFileThisMachineCannotUseOffersWhatSyncNowOffers)
{
    CreateNewPrompt prompt;
    store->setSyncSetupPrompt(&prompt);
    store->setSyncFolderPath(folder);
    QString text = QString::fromUtf8(peerFile({webLink(QStringLiteral("Peer"))}));
    const QRegularExpression current(
        QStringLiteral("\"version\"\\s*:\\s*%1\\b").arg(ExportData::currentVersion));
    ASSERT_TRUE(text.contains(current));
    text.replace(current, QStringLiteral("\"version\": %1").arg(ExportData::currentVersion + 1));
    const QByteArray newer = text.toUtf8();
    const struct
    {
        const char* what;
        QByteArray bytes;
        bool newer;
    } cases[] = {{"cannot be read", "half of a docu", false}, {"written by a newer version", newer, true}};
    makeView();
    showSyncTab();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(syncFile(), c.bytes);
        presenter.replaceQuestions.clear();
        presenter.messages.clear();
        const QString backups = LinkStore::backupFolder();
        const QStringList backupsBefore = QDir(backups).entryList(QDir::Files);

        // Refused: the file stays as it is, and no error is shown for a choice the user made.
        presenter.confirmReplace = false;
        runAction([this] { sync().configureCloudSync(); });
        EXPECT_EQ(presenter.replaceQuestions, std::vector<bool>{c.newer});
        EXPECT_TRUE(presenter.messages.empty());
        EXPECT_EQ(FileCoordinator::read(syncFile()).bytes, c.bytes);

        // Agreed: a copy goes to the backup folder, then the file is written.
        presenter.confirmReplace = true;
        runAction([this] { sync().configureCloudSync(); });
        EXPECT_EQ(presenter.replaceQuestions.size(), 2u);
        ASSERT_EQ(presenter.messages.size(), 1u);
        EXPECT_EQ(presenter.messages.back().text, Strings::text(QStringLiteral("cloudSync.saveSuccess")));
        EXPECT_TRUE(ExportCoding::decode(FileCoordinator::read(syncFile()).bytes));
        QStringList added = QDir(backups).entryList(QDir::Files);
        for (const QString& name : backupsBefore) {
            added.removeOne(name);
        }
        ASSERT_EQ(added.size(), 1);
        EXPECT_EQ(FileCoordinator::read(QDir(backups).filePath(added.first())).bytes, c.bytes);
    }
    EXPECT_EQ(prompt.asked, 4);
    store->setSyncSetupPrompt(nullptr);
}

// A sync file too large even to keep a copy of is never replaced, so no replace is offered
// for it: the tab says so from the start, its size in TiB, and "Sync Now" and "Create new"
// say it again, ask nothing, and leave the file as it is.
TEST_F(PreferencesViewTest, ASyncFileTooLargeToKeepACopyOfIsSaidAsThatAndNoReplaceIsOffered)
{
    CreateNewPrompt prompt;
    store->setSyncSetupPrompt(&prompt);
    store->setSyncFolderPath(folder);
    ASSERT_TRUE(test::makeSparseFile(syncFile(), test::oneTebibyte));
    const FileStamp before = FileStamp::ofPath(syncFile());
    const QStringList said = {
        QStringLiteral("The sync file takes 1 TiB, more than the 64 MiB that marbleTray reads"),
        QStringLiteral("too large for marbleTray to keep a copy of (more than 256 MiB)"),
        QStringLiteral("Move it out of the sync folder yourself")};
    makeView();
    showSyncTab();
    const std::pair<const char*, std::function<void()>> actions[] = {
        {"Sync Now", [this] { sync().saveToCloud(); }},
        {"Create new", [this] { sync().configureCloudSync(); }},
    };
    for (const auto& [what, action] : actions) {
        SCOPED_TRACE(what);
        presenter.replaceQuestions.clear();
        presenter.messages.clear();
        // Whoever would agree is not asked.
        presenter.confirmReplace = true;
        runAction(action);
        EXPECT_TRUE(presenter.replaceQuestions.empty());
        ASSERT_EQ(presenter.messages.size(), 1u);
        EXPECT_TRUE(presenter.messages.back().warning);
        const QString told = presenter.messages.back().text;
        for (const QString& words : said) {
            EXPECT_TRUE(told.contains(words)) << told.toStdString();
        }
        EXPECT_FALSE(told.contains(QStringLiteral("can replace"))) << told.toStdString();
        EXPECT_EQ(FileStamp::ofPath(syncFile()), before);
    }
    EXPECT_EQ(prompt.asked, 1);
    waitForStatus();
    auto* label = find<QLabel>(QStringLiteral("lastSyncErrorLabel"));
    EXPECT_TRUE(label->isVisible());
    for (const QString& words : said) {
        EXPECT_TRUE(label->text().contains(words)) << label->text().toStdString();
    }
    EXPECT_FALSE(label->text().contains(QStringLiteral("can replace"))) << label->text().toStdString();
    EXPECT_TRUE(QDir(LinkStore::backupFolder())
                    .entryList({QStringLiteral("marbletray-sync-replaced-*")}, QDir::Files)
                    .isEmpty());
    store->setSyncSetupPrompt(nullptr);
}

TEST_F(PreferencesViewTest, ARefusedMergeKeepsTheBytesAndOffersReplaceAndCancel)
{
    store->setSyncFolderPath(folder);
    // The file brings a second link to the local link's address.
    writeFile(syncFile(),
              peerFile({webLink(QStringLiteral("Twin"), QStringLiteral("https://local.example/"))}));
    makeView();
    presenter.importAnswers = {PreferencesAlertPresenter::ImportChoice::Merge,
                               PreferencesAlertPresenter::ImportChoice::Replace};
    runAction([this] { sync().mergeSyncFile(); });
    ASSERT_EQ(presenter.importQuestions.size(), 2u);
    EXPECT_TRUE(presenter.importQuestions[0].offerMerge);
    EXPECT_TRUE(presenter.importQuestions[0].refusal.isEmpty());
    EXPECT_FALSE(presenter.importQuestions[1].offerMerge);
    EXPECT_TRUE(presenter.importQuestions[1].refusal.contains(
        QStringLiteral("1. ") + PlainText::name(QStringLiteral("https://local.example/"))));
    EXPECT_EQ(names(store->links()), QStringList{QStringLiteral("Twin")}) << "the same bytes replaced";
    ASSERT_EQ(presenter.messages.size(), 1u);
    EXPECT_EQ(presenter.messages.back().text, QStringLiteral("1 link imported.") + QLatin1Char('\n') +
                                                  Strings::text(QStringLiteral("import.settingsReplaced")));
    EXPECT_EQ(presenter.messages.back().titleKey, QStringLiteral("cloudSync.resultTitle"))
        << "a sync-file action";
    EXPECT_TRUE(presenter.messages.back().builtAhead) << "while the first question was read";
    EXPECT_EQ(presenter.resultsBuiltAhead, 1);

    // Cancel imports nothing and says nothing.
    presenter.importQuestions.clear();
    presenter.importAnswers = {PreferencesAlertPresenter::ImportChoice::Cancel};
    runAction([this] { sync().mergeSyncFile(); });
    EXPECT_EQ(presenter.importQuestions.size(), 1u);
    EXPECT_EQ(presenter.messages.size(), 1u);
}

TEST_F(PreferencesViewTest, AMergeOfAFileWithOneDeepBranchSkipsOnlyThatLink)
{
    store->setSyncFolderPath(folder);
    // The peer's second link holds a branch below the deepest level a tree holds.
    writeFile(syncFile(),
              peerFile({webLink(QStringLiteral("Peer")),
                        test::chainTo(LinkItem::maxTreeDepth + 1, webLink(QStringLiteral("Leaf")))}));
    makeView();
    presenter.importAnswers = {PreferencesAlertPresenter::ImportChoice::Merge};
    runAction([this] { sync().mergeSyncFile(); });

    ASSERT_EQ(presenter.importQuestions.size(), 1u);
    EXPECT_EQ(names(store->links()), (QStringList{QStringLiteral("Local"), QStringLiteral("Peer")}));
    ASSERT_EQ(presenter.messages.size(), 1u);
    EXPECT_EQ(
        presenter.messages.back().text,
        QStringLiteral("1 link added.") + QLatin1Char('\n') +
            Strings::text(QStringLiteral("import.settingsKept")) + QLatin1Char('\n') +
            QStringLiteral(
                "This file comes from a newer version or holds links that could not be read (1 skipped)."));
    EXPECT_EQ(
        QDir(LinkStore::backupFolder()).entryList({QStringLiteral("marbletray-too-deep-*.mtexport")}).size(),
        1);
}

TEST_F(PreferencesViewTest, TheSyncTabSaysWhereLinksWereKeptAside)
{
    makeView();
    showSyncTab();
    auto* row = find<QWidget>(QStringLiteral("keptAsideRow"));
    auto* label = find<QLabel>(QStringLiteral("keptAsidePathLabel"));
    ASSERT_TRUE(row && label);
    EXPECT_FALSE(row->isVisible());

    // A peer's file, merged in the background, carries a branch deeper than a tree holds.
    store->mergeRemoteFileData(
        peerFile({webLink(QStringLiteral("Peer")),
                  test::chainTo(LinkItem::maxTreeDepth + 1, webLink(QStringLiteral("Leaf")))}),
        {}, QStringLiteral("background check"));
    const QStringList files =
        QDir(LinkStore::backupFolder()).entryList({QStringLiteral("marbletray-too-deep-*.mtexport")});
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(row->isVisible());
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->text(), PlainText::name(LinkStore::backupFolder() + QLatin1Char('/') + files.first()));
}

// The links kept aside are imported from where they are listed: the file dialog opens in
// their folder, below a hidden one, and the copy brings them back.
TEST_F(PreferencesViewTest, TheLinksKeptAsideAreImportedFromTheirList)
{
    makeView();
    showSyncTab();
    store->mergeRemoteFileData(
        peerFile({webLink(QStringLiteral("Peer")),
                  test::chainTo(LinkItem::maxTreeDepth + 1,
                                webLink(QStringLiteral("Leaf"), QStringLiteral("https://leaf.example/")))}),
        {}, QStringLiteral("background check"));
    ASSERT_EQ(store->keptAsideFiles().size(), 1);
    ASSERT_FALSE(test::byName(store->links(), QStringLiteral("Leaf")));
    auto* button = find<QPushButton>(QStringLiteral("importKeptAsidePushButton"));
    ASSERT_TRUE(button);
    ASSERT_TRUE(button->isVisible());

    chooser.answers = {store->keptAsideFiles().front()};
    presenter.importAnswers = {PreferencesAlertPresenter::ImportChoice::Merge};
    runAction([button] { button->click(); });

    EXPECT_EQ(chooser.importStarts, QStringList{LinkStore::backupFolder()});
    EXPECT_TRUE(test::byName(store->links(), QStringLiteral("Leaf")));
    // Import… of the Backup section still starts at home.
    runAction([this] { sync().importFile(); });
    EXPECT_EQ(chooser.importStarts.value(1), QDir::homePath());
}

// A path copied from a label is the path: pasted into a file dialog it names the file. The
// marks that set it apart where it is shown stay out of the clipboard.
TEST_F(PreferencesViewTest, APathCopiedFromALabelIsTheBarePath)
{
    makeView();
    showSyncTab();
    store->mergeRemoteFileData(
        peerFile({webLink(QStringLiteral("Peer")),
                  test::chainTo(LinkItem::maxTreeDepth + 1, webLink(QStringLiteral("Leaf")))}),
        {}, QStringLiteral("background check"));
    ASSERT_EQ(store->keptAsideFiles().size(), 1);
    auto* label = find<QLabel>(QStringLiteral("keptAsidePathLabel"));
    ASSERT_TRUE(label);
    label->setSelection(0, int(label->text().size()));
    QTest::keyClick(label, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), store->keptAsideFiles().front());
    view.reset();

    // The confirmation of an export names its file in a sentence.
    PreferencesView::Services services;
    services.chooser = &chooser; // the window's own presenter
    view = std::make_unique<PreferencesView>(*store, workspace, services);
    view->show();
    const QString target = env.filesDir() + QStringLiteral("/Backups of my links/links.mtexport");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(target).absolutePath()));
    chooser.answers = {target};
    std::optional<QString> wholeLine;
    std::optional<QString> pathAlone;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            return;
        }
        auto* line = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
        if (line != nullptr) {
            line->setSelection(0, int(line->text().size()));
            QTest::keyClick(line, Qt::Key_C, Qt::ControlModifier);
            wholeLine = QApplication::clipboard()->text();
            const qsizetype start = line->text().indexOf(QChar(char16_t(0x2068)));
            const qsizetype end = line->text().indexOf(QChar(char16_t(0x2069)));
            line->setSelection(int(start), int(end + 1 - start));
            QTest::keyClick(line, Qt::Key_C, Qt::ControlModifier);
            pathAlone = QApplication::clipboard()->text();
        }
        box->accept();
    });
    poll.start(20);
    runAction([this] { sync().exportFile(); });
    ASSERT_TRUE(wholeLine && pathAlone);
    QString sentence = Sentence::text("backup.exportSuccess %@", target);
    sentence.remove(QChar(char16_t(0x2068)));
    sentence.remove(QChar(char16_t(0x2069)));
    EXPECT_EQ(*wholeLine, sentence);
    EXPECT_EQ(*pathAlone, target);
}

// After a restart the tab shows what it showed before: the folder whole where it fits, and
// the same last change.
TEST_F(PreferencesViewTest, AfterARestartTheSyncTabShowsTheWholeFolderAndTheSameLastChange)
{
    // A folder of the same length on every machine, whatever its temporary folder: one under
    // a long TMPDIR is wider than the screen, and rightly cut.
    QTemporaryDir shortRoot(QStringLiteral("/tmp/mt-XXXXXX"));
    ASSERT_TRUE(shortRoot.isValid()) << shortRoot.errorString().toStdString();
    folder = shortRoot.path() + QStringLiteral("/share");
    ASSERT_TRUE(QDir().mkpath(folder));
    store->setSyncFolderPath(folder);
    ExportData peer = *ExportCoding::decode(peerFile({webLink(QStringLiteral("Theirs"))}));
    peer.lastModifiedBy = QStringLiteral("Laptop");
    peer.exportDate = QDateTime(QDate(2026, 3, 4), QTime(9, 41), Qt::UTC);
    writeFile(syncFile(), LinkStore::encodeExport(peer, false).data);
    makeView();
    showSyncTab();
    presenter.importAnswers = {PreferencesAlertPresenter::ImportChoice::Merge};
    runAction([this] { sync().mergeSyncFile(); });
    waitForStatus();
    auto* lastChange = find<QLabel>(QStringLiteral("lastDeviceLabel"));
    ASSERT_TRUE(lastChange->isVisible());
    const QString before = lastChange->text();
    EXPECT_EQ(before, SyncSettingsTab::lastChangeText(QStringLiteral("Laptop"), peer.exportDate));

    // A new start: the store and the window made anew from the settings.
    view.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    store = std::make_unique<LinkStore>(Defaults::instance());
    makeView();
    showSyncTab();
    waitForStatus();
    auto* path = find<QLabel>(QStringLiteral("syncFolderPathLabel"));
    ASSERT_TRUE(path->isVisible());
    ASSERT_GE(path->contentsRect().width(), path->fontMetrics().horizontalAdvance(folder))
        << "the window leaves room for the folder";
    EXPECT_EQ(path->text(), folder);
    EXPECT_EQ(path->toolTip(), PlainText::toolTip(folder));
    lastChange = find<QLabel>(QStringLiteral("lastDeviceLabel"));
    EXPECT_TRUE(lastChange->isVisible());
    EXPECT_EQ(lastChange->text(), before);
}

// The last change is the sync file's: an export to another file, even read back in, leaves
// it; a write or a merge of the sync file moves it.
TEST_F(PreferencesViewTest, TheLastChangeFollowsTheSyncFileNotAnExport)
{
    test::FakeClock::Guard clock = test::FakeClock::install();
    HostName::setForTesting(QStringLiteral("Desk"));
    const QDateTime start = clock->now();
    store->setSyncFolderPath(folder);
    makeView();
    showSyncTab();
    waitForStatus();
    auto* lastChange = find<QLabel>(QStringLiteral("lastDeviceLabel"));

    runAction([this] { sync().saveToCloud(); });
    EXPECT_EQ(lastChange->text(), SyncSettingsTab::lastChangeText(QStringLiteral("Desk"), start));

    clock->set(start.addSecs(2 * 3600));
    const QString exported = env.filesDir() + QStringLiteral("/copy.mtexport");
    chooser.answers = {exported};
    runAction([this] { sync().exportFile(); });
    ASSERT_TRUE(QFileInfo::exists(exported));
    chooser.answers = {exported};
    presenter.importAnswers = {PreferencesAlertPresenter::ImportChoice::Merge};
    runAction([this] { sync().importFile(); });
    EXPECT_EQ(lastChange->text(), SyncSettingsTab::lastChangeText(QStringLiteral("Desk"), start));

    clock->set(start.addSecs(3 * 3600));
    runAction([this] { sync().saveToCloud(); });
    EXPECT_EQ(lastChange->text(),
              SyncSettingsTab::lastChangeText(QStringLiteral("Desk"), start.addSecs(3 * 3600)));

    ExportData peer = *ExportCoding::decode(peerFile({webLink(QStringLiteral("Theirs"))}));
    peer.lastModifiedBy = QStringLiteral("Laptop");
    peer.exportDate = start.addSecs(4 * 3600);
    writeFile(syncFile(), LinkStore::encodeExport(peer, false).data);
    presenter.importAnswers = {PreferencesAlertPresenter::ImportChoice::Merge};
    runAction([this] { sync().mergeSyncFile(); });
    EXPECT_EQ(lastChange->text(), SyncSettingsTab::lastChangeText(QStringLiteral("Laptop"), peer.exportDate));
    HostName::setForTesting(std::nullopt);
}

// The export's confirmation keeps the file's path on one line: a wrapped label breaks a
// path at its slashes.
TEST_F(PreferencesViewTest, TheExportConfirmationShowsThePathOnOneLine)
{
    PreferencesView::Services services;
    services.chooser = &chooser; // the window's own presenter
    view = std::make_unique<PreferencesView>(*store, workspace, services);
    view->resize(580, 520);
    view->show();
    // A path of the same length on every machine, whatever its temporary folder: one under a
    // long TMPDIR is wider than the screen, and rightly cut.
    QTemporaryDir shortRoot(QStringLiteral("/tmp/mt-XXXXXX"));
    ASSERT_TRUE(shortRoot.isValid()) << shortRoot.errorString().toStdString();
    const QString target =
        shortRoot.path() + QStringLiteral("/Documents/Backups of my links/marbletray-2026-12-13.mtexport");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(target).absolutePath()));
    chooser.answers = {target};
    struct Seen
    {
        QString text;
        QString toolTip;
        bool wraps = false;
        bool whole = false;
    };
    std::optional<Seen> seen;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || seen) {
            return;
        }
        auto* line = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
        if (line != nullptr) {
            const QFontMetrics metrics(line->font());
            const bool fits = metrics.horizontalAdvance(line->text()) <= line->contentsRect().width();
            seen = Seen{line->text(), line->toolTip(), line->wordWrap() && !fits, fits};
        }
        box->accept();
    });
    poll.start(20);
    runAction([this] { sync().exportFile(); });
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->text, Sentence::text("backup.exportSuccess %@", target));
    EXPECT_FALSE(seen->wraps) << "the path is broken over several lines";
    EXPECT_TRUE(seen->whole);
    EXPECT_EQ(seen->toolTip, PlainText::toolTip(target));
}

TEST_F(PreferencesViewTest, ExportAndImportThroughTheChooserWithOneFailingPath)
{
    // Every alert of these actions is titled by what the user did, never "Sync" or "Export…".
    const auto titledBy = [this](const QString& key) {
        for (const ScriptedPresenter::Message& message : presenter.messages) {
            EXPECT_EQ(message.titleKey, key) << message.text.toStdString();
        }
    };
    makeView();
    const QString good = env.filesDir() + QStringLiteral("/backup");
    const QString bad = env.filesDir() + QStringLiteral("/no/such/folder/backup.mtexport");
    chooser.answers = {bad, good};
    runAction([this] { sync().exportFile(); });
    ASSERT_EQ(presenter.messages.size(), 1u);
    EXPECT_TRUE(presenter.messages.back().warning);
    EXPECT_FALSE(QFileInfo::exists(bad));
    EXPECT_TRUE(chooser.suggestions.first().endsWith(QStringLiteral(".mtexport")));

    runAction([this] { sync().exportFile(); });
    ASSERT_EQ(presenter.messages.size(), 2u);
    EXPECT_FALSE(presenter.messages.back().warning);
    ASSERT_TRUE(QFileInfo::exists(good + QStringLiteral(".mtexport"))) << "the extension is added";
    titledBy(QStringLiteral("export.title"));
    EXPECT_EQ(Strings::text(QStringLiteral("export.title")), QStringLiteral("Export"));
    presenter.messages.clear();

    // The exported file merged back: its links are all here already.
    chooser.answers = {good + QStringLiteral(".mtexport")};
    presenter.importAnswers = {PreferencesAlertPresenter::ImportChoice::Merge};
    runAction([this] { sync().importFile(); });
    ASSERT_EQ(presenter.messages.size(), 1u);
    EXPECT_EQ(presenter.messages.back().text, QStringLiteral("0 links added.") + QLatin1Char('\n') +
                                                  Strings::text(QStringLiteral("import.settingsKept")));

    // A file that is no document is refused before any question.
    const QString junk = env.filesDir() + QStringLiteral("/junk.mtexport");
    writeFile(junk, "{ not json");
    chooser.answers = {junk};
    presenter.importQuestions.clear();
    runAction([this] { sync().importFile(); });
    EXPECT_TRUE(presenter.importQuestions.empty());
    ASSERT_EQ(presenter.messages.size(), 2u);
    EXPECT_TRUE(presenter.messages.back().warning);
    EXPECT_EQ(presenter.messages.back().text, QStringLiteral("The file is incomplete or damaged."));
    EXPECT_EQ(names(store->links()), QStringList{QStringLiteral("Local")});

    // The export cut short, as a copy stopped part way leaves it: the same words.
    QFile exported(good + QStringLiteral(".mtexport"));
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    const QByteArray whole = exported.readAll();
    const QString cut = env.filesDir() + QStringLiteral("/cut.mtexport");
    writeFile(cut, whole.left(whole.size() / 2));
    chooser.answers = {cut};
    runAction([this] { sync().importFile(); });
    EXPECT_TRUE(presenter.importQuestions.empty());
    ASSERT_EQ(presenter.messages.size(), 3u);
    EXPECT_TRUE(presenter.messages.back().warning);
    EXPECT_EQ(presenter.messages.back().text, QStringLiteral("The file is incomplete or damaged."));
    EXPECT_EQ(names(store->links()), QStringList{QStringLiteral("Local")});
    titledBy(QStringLiteral("import.title"));
}

// An export saved over a link (into a synced folder, say) updates the file the link leads to,
// which keeps its permissions; the link stays a link.
TEST_F(PreferencesViewTest, AnExportOverALinkUpdatesTheLinkedFile)
{
    makeView();
    const QString synced = env.filesDir() + QStringLiteral("/Synced/links.mtexport");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(synced).absolutePath()));
    writeFile(synced, "an older export");
    const QFileDevice::Permissions mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ReadUser | QFileDevice::WriteUser |
                                          QFileDevice::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(synced, mode));
    const QString link = env.filesDir() + QStringLiteral("/links.mtexport");
    ASSERT_TRUE(QFile::link(synced, link));

    chooser.answers = {link};
    runAction([this] { sync().exportFile(); });

    ASSERT_EQ(presenter.messages.size(), 1u);
    EXPECT_FALSE(presenter.messages.back().warning) << presenter.messages.back().text.toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), synced);
    QFile file(synced);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::optional<ExportData> written = ExportCoding::decode(file.readAll());
    ASSERT_TRUE(written);
    EXPECT_EQ(names(written->links), QStringList{QStringLiteral("Local")});
    EXPECT_EQ(QFile::permissions(synced), mode);
    EXPECT_EQ(QDir(QFileInfo(synced).absolutePath()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("links.mtexport")});
}

// Export… over a file in a folder everyone may write (after the chooser's "Replace?"): another
// user's file, readable by all, says nothing of what the user allows, and the export, notes
// included, is as a new file is; the user's own file keeps what the user gave it.
TEST_F(PreferencesViewTest, AnExportKeepsOnlyTheUsersOwnFilesPermissions)
{
    makeView();
    struct Case
    {
        const char* name;
        bool anothers;
        mode_t before;
        mode_t after; ///< with the umask 022
    };
    for (const Case& c :
         {Case{"AnothersFile", true, 0666, 0644}, Case{"TheUsersOwnFile", false, 0640, 0640}}) {
        SCOPED_TRACE(c.name);
        const QString folder = env.filesDir() + QLatin1Char('/') + QLatin1String(c.name);
        ASSERT_TRUE(test::makeFolderOwnedBy(folder, 0777, ::geteuid()));
        const QString path = folder + QStringLiteral("/links.mtexport");
        writeFile(path, "an older export");
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), c.before), 0);
        std::optional<test::AnotherUsersLinks> anothers;
        if (c.anothers) {
            anothers.emplace(folder);
            ASSERT_TRUE(anothers->giveAway(path)) << std::strerror(errno);
        }
        presenter.messages.clear();
        chooser.answers = {path};
        const mode_t saved = ::umask(022);
        runAction([this] { sync().exportFile(); });
        ::umask(saved);

        ASSERT_EQ(presenter.messages.size(), 1u);
        EXPECT_FALSE(presenter.messages.back().warning) << presenter.messages.back().text.toStdString();
        struct stat st = {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        EXPECT_EQ(st.st_uid, ::geteuid());
        EXPECT_EQ(st.st_mode & 07777, c.after);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(ExportCoding::decode(file.readAll()));
    }
}

// Another user's link where others may write, at the name or as a folder on the way, sticky
// folder or not, is never written through, whether it leads to a file of the user's or to a
// name the dialog took for free: Export… says why, naming the folder as it is (everyone's, a
// group's or another user's), and nothing is written anywhere.
TEST_F(PreferencesViewTest, ExportNeverWritesThroughAnotherUsersLinkInASharedFolder)
{
    makeView();
    const test::AnotherUsersLinks anothers(env.filesDir());
    const QString victim = QStringLiteral("links.mtexport");
    for (const test::AnothersLinkCase& c : test::anothersLinkCases(victim)) {
        SCOPED_TRACE(c.name);
        if (!anothers.plays(c)) {
            continue;
        }
        const QString folder = env.filesDir() + QLatin1Char('/') + QLatin1String(c.name);
        ASSERT_TRUE(test::plantAnothersLink(c, folder, victim, anothers));
        const QStringList before = test::treeOf(folder);
        presenter.messages.clear();
        chooser.answers = {folder + QLatin1Char('/') + c.chosen};
        runAction([this] { sync().exportFile(); });

        ASSERT_EQ(presenter.messages.size(), 1u);
        EXPECT_TRUE(presenter.messages.back().warning);
        // One sentence, with what to do.
        EXPECT_EQ(presenter.messages.back().text,
                  QStringLiteral("The export failed: ") + test::anothersLinkSaid(c, folder));
        EXPECT_EQ(test::treeOf(folder), before);
    }
}

// Export… says it exported only a file that reads back as the links and settings it holds:
// a tree with one big folder first reads back.
TEST_F(PreferencesViewTest, ExportSaysExportedOnlyForAFileThatReadsBack)
{
    makeView();
    const QString path = env.filesDir() + QStringLiteral("/links.mtexport");
    writeFile(path, "an older export");

    LinkItem big = test::group(QStringLiteral("Big folder"));
    for (int n = 0; n < 6000; ++n) {
        big.children->push_back(webLink(QStringLiteral("member %1").arg(n)));
    }
    store->setLinks({big, webLink(QStringLiteral("Local")), webLink(QStringLiteral("Last"))});
    ExportData expected = store->unencodedExport();
    expected.links = LinkStore::makePortable(expected.links);
    chooser.answers = {path};
    runAction([this] { sync().exportFile(); });
    ASSERT_EQ(presenter.messages.size(), 1u);
    EXPECT_FALSE(presenter.messages.back().warning) << presenter.messages.back().text.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::optional<ExportData> written = ExportCoding::decode(file.readAll());
    file.close();
    ASSERT_TRUE(written) << "the file reads";
    EXPECT_EQ(LinkStore::contentHash(*written), LinkStore::contentHash(expected));
}

// Every machine reads an export up to the limit, the limit itself included: Export… writes one
// a byte short of it and one of exactly its size, and they read back. One byte more is refused
// before a name is asked, so no chooser opens for a file that cannot be written, and said as
// the limit it is, in MiB, with the note to shorten; the file at the name stays as it was.
TEST_F(PreferencesViewTest, AnExportIsWrittenUpToTheLimitAndRefusedInWordsPastIt)
{
    makeView();
    const QString path = env.filesDir() + QStringLiteral("/links.mtexport");
    for (const qint64 past : {-1, 0, 1}) {
        SCOPED_TRACE(past);
        const qint64 size = ExportCoding::maxDocumentBytes + past;
        store->setLinks({test::noteMakingAnExportOf(*store, size, QStringLiteral("Huge note"))});
        writeFile(path, "an older export");
        presenter.messages.clear();
        chooser.suggestions.clear();
        chooser.answers = {path};
        runAction([this] { sync().exportFile(); });
        EXPECT_EQ(chooser.suggestions.size(), past <= 0 ? 1 : 0) << "asked for a name";
        chooser.answers.clear();
        ASSERT_EQ(presenter.messages.size(), 1u);
        const QString told = presenter.messages.back().text;
        if (past <= 0) {
            EXPECT_FALSE(presenter.messages.back().warning) << told.toStdString();
            EXPECT_EQ(QFileInfo(path).size(), size);
        } else {
            EXPECT_TRUE(presenter.messages.back().warning);
            for (const QString& words :
                 {QStringLiteral("This computer’s links and notes take 65 MiB, more than the 64 MiB"),
                  QStringLiteral("Nothing was exported"), PlainText::name(QStringLiteral("Huge note"))}) {
                EXPECT_TRUE(told.contains(words)) << told.toStdString();
            }
            EXPECT_EQ(FileCoordinator::read(path).bytes, QByteArray("an older export"));
        }
        EXPECT_EQ(QDir(env.filesDir()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("links.mtexport")});
    }
    // Hundreds of MiB go with the note.
    store->setLinks({});
}

// JSON that is no export is asked about as one is (its links are read while the question
// is); the answer then says why it cannot be imported, and a Cancel ends what still reads it.
TEST_F(PreferencesViewTest, JsonThatIsNoExportIsRefusedOnceAnswered)
{
    makeView();
    const QString other = env.filesDir() + QStringLiteral("/other.mtexport");
    writeFile(other, R"({"name": "not links"})");
    for (const PreferencesAlertPresenter::ImportChoice answer :
         {PreferencesAlertPresenter::ImportChoice::Replace,
          PreferencesAlertPresenter::ImportChoice::Cancel}) {
        const bool replace = answer == PreferencesAlertPresenter::ImportChoice::Replace;
        SCOPED_TRACE(replace ? "Replace" : "Cancel");
        presenter.messages.clear();
        presenter.importQuestions.clear();
        chooser.answers = {other};
        presenter.importAnswers = {answer};
        runAction([this] { sync().importFile(); });
        EXPECT_EQ(presenter.importQuestions.size(), 1u);
        EXPECT_EQ(names(store->links()), QStringList{QStringLiteral("Local")});
        if (replace) {
            ASSERT_EQ(presenter.messages.size(), 1u);
            EXPECT_TRUE(presenter.messages.back().warning);
            EXPECT_TRUE(presenter.messages.back().text.startsWith(
                Sentence::text("error.import %@", QString()).left(10)))
                << presenter.messages.back().text.toStdString();
        } else {
            EXPECT_TRUE(presenter.messages.empty());
        }
    }
}

/// The replace backups in the backup folder, and every other file in it (hidden ones too).
struct BackupFolderContents
{
    QStringList backups;
    QStringList others;
};

BackupFolderContents backupFolderContents()
{
    BackupFolderContents contents;
    const QStringList all = QDir(LinkStore::backupFolder())
                                .entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : all) {
        const bool backup = name.startsWith(QStringLiteral("marbletray-backup-")) &&
                            name.endsWith(QStringLiteral(".mtexport"));
        (backup ? contents.backups : contents.others) << name;
    }
    return contents;
}

std::optional<ExportData> readBackup(const QString& name)
{
    QFile file(LinkStore::backupFolder() + QLatin1Char('/') + name);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    QString error;
    return ExportCoding::decode(file.readAll(), &error);
}

TEST_F(PreferencesViewTest, OnlyAReplaceLeavesABackupAndItHoldsTheTreeItReplaced)
{
    using Choice = PreferencesAlertPresenter::ImportChoice;
    makeView();
    const QString file = env.filesDir() + QStringLiteral("/in.mtexport");
    writeFile(file,
              peerFile({webLink(QStringLiteral("Imported"), QStringLiteral("https://imported.example/"))}));
    const QString junk = env.filesDir() + QStringLiteral("/junk.mtexport");
    writeFile(junk, "{ not json");
    // What a write killed before its rename left behind goes at the next import.
    ASSERT_TRUE(QDir().mkpath(LinkStore::backupFolder()));
    writeFile(LinkStore::backupFolder() +
                  QStringLiteral("/.marbletray-backup.mtexport.marbletray-temp-0123456789ab"),
              "half");

    struct Case
    {
        const char* what;
        QString path;
        std::optional<Choice> answer;
        QStringList namesAfter;
        int backupsAfter;
    };
    const Case cases[] = {
        {"cancelled", file, Choice::Cancel, {QStringLiteral("Local")}, 0},
        {"not a document", junk, std::nullopt, {QStringLiteral("Local")}, 0},
        {"merged", file, Choice::Merge, {QStringLiteral("Local"), QStringLiteral("Imported")}, 0},
        {"replaced", file, Choice::Replace, {QStringLiteral("Imported")}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<LinkItem> before = store->links();
        chooser.answers = {c.path};
        presenter.importAnswers.clear();
        if (c.answer) {
            presenter.importAnswers = {*c.answer};
        }
        runAction([this] { sync().importFile(); });
        EXPECT_EQ(names(store->links()), c.namesAfter);
        const BackupFolderContents contents = backupFolderContents();
        EXPECT_EQ(contents.others, QStringList()) << "no temporary file stays";
        ASSERT_EQ(contents.backups.size(), c.backupsAfter);
        if (c.backupsAfter == 1) {
            const std::optional<ExportData> backup = readBackup(contents.backups.front());
            ASSERT_TRUE(backup);
            EXPECT_EQ(names(backup->links), names(before));
            const QFileInfo info(LinkStore::backupFolder() + QLatin1Char('/') + contents.backups.front());
            EXPECT_EQ(info.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                      QFileDevice::Permissions());
        }
    }
}

TEST_F(PreferencesViewTest, AReplaceBacksUpTheTreeAsItIsWhenTheAnswerComesNotWhenTheButtonWasPressed)
{
    makeView();
    const QString file = env.filesDir() + QStringLiteral("/in.mtexport");
    writeFile(file, peerFile({webLink(QStringLiteral("Imported"))}));
    // An edit while the question is asked (the links editor stays usable, a sync may land).
    presenter.whileAskingImport = [this] { store->addLink(webLink(QStringLiteral("Added while asked"))); };
    presenter.importAnswers = {PreferencesAlertPresenter::ImportChoice::Replace};
    chooser.answers = {file};
    runAction([this] { sync().importFile(); });
    ASSERT_FALSE(presenter.messages.back().warning) << presenter.messages.back().text.toStdString();
    EXPECT_EQ(names(store->links()), QStringList{QStringLiteral("Imported")});
    const BackupFolderContents contents = backupFolderContents();
    EXPECT_EQ(contents.others, QStringList());
    ASSERT_EQ(contents.backups.size(), 1);
    const std::optional<ExportData> backup = readBackup(contents.backups.front());
    ASSERT_TRUE(backup);
    EXPECT_EQ(names(backup->links),
              (QStringList{QStringLiteral("Local"), QStringLiteral("Added while asked")}));
}

TEST_F(PreferencesViewTest, AReplaceWhoseBackupCannotBeWrittenChangesNothing)
{
    makeView();
    const QString file = env.filesDir() + QStringLiteral("/in.mtexport");
    writeFile(file, peerFile({webLink(QStringLiteral("Imported"))}));
    const QString backups = LinkStore::backupFolder();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(backups).absolutePath()));
    writeFile(backups, "not a folder");
    presenter.importAnswers = {PreferencesAlertPresenter::ImportChoice::Replace};
    chooser.answers = {file};
    runAction([this] { sync().importFile(); });
    EXPECT_EQ(names(store->links()), QStringList{QStringLiteral("Local")});
    ASSERT_EQ(presenter.messages.size(), 1u);
    EXPECT_TRUE(presenter.messages.back().warning);
}

// A Replace whose backup no computer could read, this computer's links and notes being past
// the limit, replaces nothing, whether the file came by Import… or is the sync file; the file is
// fine, so the refusal is not said as the file's, and it names the note to shorten.
TEST_F(PreferencesViewTest, AReplacePastTheLimitSaysTheLinksHereAreTooLargeNotTheFile)
{
    store->setSyncFolderPath(folder);
    const QByteArray theirs = peerFile({webLink(QStringLiteral("Imported"))});
    const QString file = env.filesDir() + QStringLiteral("/in.mtexport");
    writeFile(file, theirs);
    writeFile(syncFile(), theirs);
    store->addLink(test::noteLargerThanAnyExport(QStringLiteral("Pasted log")));
    makeView();
    const std::pair<const char*, std::function<void()>> replaces[] = {
        {"Import…", [this] { sync().importFile(); }},
        {"Load from sync file", [this] { sync().loadAndReplaceFromCloud(); }},
    };
    for (const auto& [what, replace] : replaces) {
        SCOPED_TRACE(what);
        presenter.messages.clear();
        chooser.answers = {file};
        presenter.importAnswers = {PreferencesAlertPresenter::ImportChoice::Replace};
        presenter.confirmLoad = true;
        runAction(replace);
        EXPECT_EQ(names(store->links()),
                  (QStringList{QStringLiteral("Local"), QStringLiteral("Pasted log")}));
        ASSERT_EQ(presenter.messages.size(), 1u);
        EXPECT_TRUE(presenter.messages.back().warning);
        const QString told = presenter.messages.back().text;
        for (const char* fileFault : {"error.import %@", "error.cloudSyncLoad %@"}) {
            EXPECT_FALSE(told.startsWith(Sentence::text(fileFault, QString()).left(10)))
                << told.toStdString();
        }
        for (const QString& words :
             {QStringLiteral("This computer’s links and notes take 65 MiB, more than the 64 MiB"),
              QStringLiteral("nothing was replaced"), QStringLiteral("the file itself is fine"),
              PlainText::name(QStringLiteral("Pasted log"))}) {
            EXPECT_TRUE(told.contains(words)) << told.toStdString();
        }
        EXPECT_TRUE(backupFolderContents().backups.isEmpty());
    }
    // Hundreds of MiB go with the note.
    store->setLinks({});
}

/// A tree with what an export leaves out or rewrites: a file under the home folder with its
/// bookmark, a web link with its favicon.
std::vector<LinkItem> treeWithMachineData()
{
    LinkItem file;
    file.id = QUuid::createUuid();
    file.stableId = newUuidString();
    file.name = QStringLiteral("Report");
    file.type = LinkType::File;
    file.path = realHomeDirectory() + QStringLiteral("/Documents/report.txt");
    file.bookmarkData = QByteArray("bookmark");
    LinkItem web = webLink(QStringLiteral("Site"), QStringLiteral("https://site.example/"));
    web.faviconData = QByteArray("png");
    return {test::group(QStringLiteral("G"), {file, web})};
}

TEST_F(PreferencesViewTest, AnExportWritesThePortableTreeAndLeavesTheStoresOwn)
{
    test::FakeClock::Guard clock = test::FakeClock::install();
    store->setLinks(treeWithMachineData());
    makeView();
    const QString target = env.filesDir() + QStringLiteral("/out.mtexport");
    chooser.answers = {target};
    runAction([this] { sync().exportFile(); });
    ASSERT_EQ(presenter.messages.size(), 1u);
    ASSERT_FALSE(presenter.messages.back().warning) << presenter.messages.back().text.toStdString();
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();

    // Byte for byte the document of the same moment with its tree made portable by hand.
    const LinkItem& storedGroup = store->links().front();
    LinkItem report = storedGroup.children->at(0);
    report.path = QStringLiteral("~/Documents/report.txt");
    report.bookmarkData.reset();
    LinkItem site = storedGroup.children->at(1);
    site.faviconData.reset();
    LinkItem portableGroup = storedGroup;
    portableGroup.children = LinkList({report, site});
    ExportData expected = store->unencodedExport();
    expected.links = {portableGroup};
    EXPECT_EQ(written, LinkStore::encodeExport(expected, false).data);
    EXPECT_TRUE(written.contains(R"("~\/Documents\/report.txt")"));
    EXPECT_FALSE(written.contains("bookmarkData"));
    EXPECT_FALSE(written.contains("favicon"));

    // The store keeps its full paths, bookmark and favicon: nothing was written through a
    // list the export shared with it.
    const LinkItem& kept = store->links().front();
    EXPECT_EQ(kept.children->at(0).path, realHomeDirectory() + QStringLiteral("/Documents/report.txt"));
    EXPECT_EQ(kept.children->at(0).bookmarkData, QByteArray("bookmark"));
    EXPECT_EQ(kept.children->at(1).faviconData, QByteArray("png"));
}

TEST_F(PreferencesViewTest, AnExportFollowedAtOnceByAnEditWritesTheStateOfTheExport)
{
    store->setLinks(treeWithMachineData());
    makeView();
    const QString target = env.filesDir() + QStringLiteral("/out.mtexport");
    chooser.answers = {target};
    QSignalSpy finished(&sync(), &SyncSettingsTab::actionFinished);
    sync().exportFile();
    // Edits inside the group and at the top level while the export is written.
    LinkItem renamed = *byName(store->links(), QStringLiteral("Site"));
    renamed.name = QStringLiteral("Renamed");
    store->updateLink(renamed);
    store->addLink(webLink(QStringLiteral("Later")));
    if (finished.isEmpty()) {
        ASSERT_TRUE(finished.wait(waitMs));
    }
    ASSERT_FALSE(presenter.messages.back().warning) << presenter.messages.back().text.toStdString();

    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QString error;
    const std::optional<ExportData> document = ExportCoding::decode(file.readAll(), &error);
    ASSERT_TRUE(document) << error.toStdString();
    ASSERT_EQ(document->links.size(), 1u);
    EXPECT_EQ(names(*document->links.front().children),
              (QStringList{QStringLiteral("Report"), QStringLiteral("Site")}));
    EXPECT_TRUE(byName(store->links(), QStringLiteral("Renamed")));
    EXPECT_TRUE(byName(store->links(), QStringLiteral("Later")));
}

TEST_F(PreferencesViewTest, TheAboutTabShowsVersionAndOpensTheSiteThroughTheWorkspace)
{
    AboutSettingsTab::Options options;
    options.version = QStringLiteral("1.4");
    options.webSite = QUrl(QStringLiteral("https://marbletray.example/"));
    AboutSettingsTab about(workspace, {}, options);
    auto* version = about.findChild<QLabel*>(QStringLiteral("versionLabel"));
    ASSERT_TRUE(version);
    EXPECT_EQ(version->text(), Strings::text(QStringLiteral("about.version %@")).arg(QStringLiteral("1.4")));
    EXPECT_FALSE(about.findChild<QLabel*>(QStringLiteral("buildLabel")))
        << "the version alone, no build line";
    auto* site = about.findChild<QToolButton*>(QStringLiteral("webSiteToolButton"));
    ASSERT_TRUE(site);
    EXPECT_EQ(site->text(), QStringLiteral("marbletray.example"));
    site->click();
    ASSERT_EQ(workspace.opened.size(), 1u);
    EXPECT_EQ(workspace.opened.front(), options.webSite);
    EXPECT_FALSE(about.findChild<QPushButton*>(QStringLiteral("tipPushButton"))) << "no donation page";

    auto* debug = about.findChild<QPushButton*>(QStringLiteral("debugModePushButton"));
    ASSERT_TRUE(debug);
    debug->click();
    EXPECT_TRUE(DebugModeManager::shared().isDebugMode());
    EXPECT_EQ(debug->text(), Strings::text(QStringLiteral("debug.exitMode")));
    debug->click();
    EXPECT_EQ(debug->text(), Strings::text(QStringLiteral("debug.enterMode")));

    options.webSite = QUrl(QStringLiteral("http://plain.example/"));
    AboutSettingsTab insecure(workspace, {}, options);
    EXPECT_FALSE(insecure.findChild<QToolButton*>(QStringLiteral("webSiteToolButton")));
}

struct SheetCase
{
    const char* name;
    std::function<bool(PreferencesAlertPresenter&)> ask; ///< true when the answer was Cancel
};

void PrintTo(const SheetCase& c, std::ostream* os)
{
    *os << c.name;
}

class PresenterDefaultsTest : public ::testing::TestWithParam<SheetCase>
{};

// Return answers every destructive question with Cancel; Escape too.
TEST_P(PresenterDefaultsTest, ReturnAndEscapeCancel)
{
    Strings::install(*qApp, QLocale(QLocale::English));
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        QString defaultName;
        QString escapeName;
        QTimer::singleShot(0, qApp, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_TRUE(box);
            defaultName = box->defaultButton() ? box->defaultButton()->objectName() : QString();
            escapeName = box->escapeButton() ? box->escapeButton()->objectName() : QString();
            QTest::keyClick(box, key);
        });
        PreferencesAlertPresenter presenter;
        EXPECT_TRUE(GetParam().ask(presenter));
        EXPECT_EQ(defaultName, QStringLiteral("cancelPushButton"));
        EXPECT_EQ(escapeName, QStringLiteral("cancelPushButton"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sheets, PresenterDefaultsTest,
    ::testing::Values(SheetCase{"loadConfirmation",
                                [](PreferencesAlertPresenter& p) { return !p.confirmLoadReplace(nullptr); }},
                      SheetCase{"replaceUnusableSyncFile",
                                [](PreferencesAlertPresenter& p) {
                                    return !p.confirmReplaceUnusableSyncFile(nullptr, false);
                                }},
                      SheetCase{"replaceNewerSyncFile",
                                [](PreferencesAlertPresenter& p) {
                                    return !p.confirmReplaceUnusableSyncFile(nullptr, true);
                                }},
                      SheetCase{"importMode",
                                [](PreferencesAlertPresenter& p) {
                                    return p.askImportMode(nullptr, {}, true, {}) ==
                                           PreferencesAlertPresenter::ImportChoice::Cancel;
                                }},
                      SheetCase{"importModeBuiltAhead",
                                [](PreferencesAlertPresenter& p) {
                                    return p.askImportMode(nullptr, {}, true,
                                                           p.prepareImportQuestion(nullptr)) ==
                                           PreferencesAlertPresenter::ImportChoice::Cancel;
                                }},
                      SheetCase{"importModeAfterARefusal",
                                [](PreferencesAlertPresenter& p) {
                                    return p.askImportMode(nullptr, QStringLiteral("refused"), false, {}) ==
                                           PreferencesAlertPresenter::ImportChoice::Cancel;
                                }}),
    [](const auto& info) { return std::string(info.param.name); });

// The import question built while the file is read.
struct ReadyAnswerCase
{
    const char* name;
    const char* button;
    PreferencesAlertPresenter::ImportChoice choice;
};

void PrintTo(const ReadyAnswerCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReadyImportQuestionTest : public ::testing::TestWithParam<ReadyAnswerCase>
{};

QMessageBox* shownImportQuestion(QWidget& window)
{
    for (QMessageBox* box : window.findChildren<QMessageBox*>(QStringLiteral("importModeMessageBox"))) {
        if (box->isVisible()) {
            return box;
        }
    }
    return nullptr;
}

// A shown window and the import question built ahead over it.
struct QuestionBuiltAhead
{
    QuestionBuiltAhead()
    {
        Strings::install(*qApp, QLocale(QLocale::English));
        window.show();
        ready = presenter.prepareImportQuestion(&window);
        built = window.findChild<QMessageBox*>(QStringLiteral("importModeMessageBox"));
    }

    QWidget window;
    PreferencesAlertPresenter presenter;
    ReadyBox ready;
    QPointer<QMessageBox> built;
};

TEST_P(ReadyImportQuestionTest, TheQuestionBuiltAheadIsTheOneAskedAndItsButtonsAnswer)
{
    QuestionBuiltAhead q;
    ASSERT_TRUE(q.built);
    EXPECT_FALSE(q.built->isVisible());
    bool askedTheOneBuilt = false;
    QTimer::singleShot(0, qApp, [&] {
        QMessageBox* asked = shownImportQuestion(q.window);
        ASSERT_TRUE(asked);
        askedTheOneBuilt = asked == q.built;
        asked->findChild<QPushButton*>(QString::fromLatin1(GetParam().button))->click();
    });
    EXPECT_EQ(q.presenter.askImportMode(&q.window, {}, true, std::move(q.ready)), GetParam().choice);
    EXPECT_TRUE(askedTheOneBuilt);
    EXPECT_TRUE(q.built.isNull()) << "the question asked is deleted once answered";
}

INSTANTIATE_TEST_SUITE_P(Answers, ReadyImportQuestionTest,
                         ::testing::Values(ReadyAnswerCase{"replace", "replacePushButton",
                                                           PreferencesAlertPresenter::ImportChoice::Replace},
                                           ReadyAnswerCase{"merge", "mergePushButton",
                                                           PreferencesAlertPresenter::ImportChoice::Merge},
                                           ReadyAnswerCase{"cancel", "cancelPushButton",
                                                           PreferencesAlertPresenter::ImportChoice::Cancel}),
                         [](const auto& info) { return std::string(info.param.name); });

// A question asked again after a refused merge says why and offers no merge: the one built
// ahead (with Merge) is not it.
TEST(ReadyImportQuestionUseTest, AQuestionWithARefusalIsBuiltAnew)
{
    QuestionBuiltAhead q;
    ASSERT_TRUE(q.built);
    // Its address may be taken again by the box made anew, once it is deleted.
    q.built->setProperty("builtAhead", true);
    bool askedTheOneBuilt = true;
    bool offeredMerge = true;
    QString text;
    QTimer::singleShot(0, qApp, [&] {
        QMessageBox* asked = shownImportQuestion(q.window);
        ASSERT_TRUE(asked);
        askedTheOneBuilt = asked->property("builtAhead").toBool();
        offeredMerge = asked->findChild<QPushButton*>(QStringLiteral("mergePushButton")) != nullptr;
        text = asked->informativeText();
        asked->findChild<QPushButton*>(QStringLiteral("cancelPushButton"))->click();
    });
    EXPECT_EQ(q.presenter.askImportMode(&q.window, QStringLiteral("Two links share a name."), false,
                                        std::move(q.ready)),
              PreferencesAlertPresenter::ImportChoice::Cancel);
    EXPECT_FALSE(askedTheOneBuilt);
    EXPECT_FALSE(offeredMerge);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Two links share a name.")));
    EXPECT_TRUE(q.built.isNull()) << "the unused question does not outlive the ask";
}

// A window closed while its question is asked takes the box along: the answer is Cancel,
// and the box is not deleted a second time.
TEST(ReadyImportQuestionUseTest, AWindowClosedWhileItAsksCancels)
{
    Strings::install(*qApp, QLocale(QLocale::English));
    PreferencesAlertPresenter presenter;
    for (const bool builtAhead : {false, true}) {
        SCOPED_TRACE(builtAhead ? "built ahead" : "built when asked");
        auto* window = new QWidget;
        window->show();
        ReadyBox ready = builtAhead ? presenter.prepareImportQuestion(window) : ReadyBox();
        QPointer<QMessageBox> asked;
        QTimer::singleShot(0, qApp, [&] {
            asked = shownImportQuestion(*window);
            delete window;
        });
        EXPECT_EQ(presenter.askImportMode(window, {}, true, std::move(ready)),
                  PreferencesAlertPresenter::ImportChoice::Cancel);
        EXPECT_TRUE(asked.isNull());
    }
}

// A window closed while its file is still read takes the question built for it along;
// the question's holder then has nothing left to delete.
TEST(ReadyImportQuestionUseTest, AWindowGoneFirstTakesItsQuestionAlong)
{
    Strings::install(*qApp, QLocale(QLocale::English));
    PreferencesAlertPresenter presenter;
    ReadyBox ready;
    QPointer<QMessageBox> built;
    {
        QWidget window;
        ready = presenter.prepareImportQuestion(&window);
        built = window.findChild<QMessageBox*>(QStringLiteral("importModeMessageBox"));
        ASSERT_TRUE(built);
    }
    EXPECT_TRUE(built.isNull());
    EXPECT_EQ(ready.take(), nullptr);
}

// The visible box of `window` named `name`.
QMessageBox* shownBox(QWidget& window, const QString& name)
{
    for (QMessageBox* box : window.findChildren<QMessageBox*>(name)) {
        if (box->isVisible()) {
            return box;
        }
    }
    return nullptr;
}

// A result built ahead is the box shown, with the result's text; a warning, or a result
// under another title, is a box of its own, and the one built ahead goes.
TEST(ReadyResultTest, TheResultBuiltAheadIsShownWithItsText)
{
    Strings::install(*qApp, QLocale(QLocale::English));
    PreferencesAlertPresenter presenter;
    QWidget window;
    window.show();
    const QString title = QStringLiteral("import.title");
    struct Case
    {
        const char* name;
        QString titleKey;
        bool warning;
        bool builtAheadShown;
    };
    for (const Case& c : {Case{"a result", title, false, true}, Case{"a warning", title, true, false},
                          Case{"another title", QStringLiteral("cloudSync.resultTitle"), false, false}}) {
        SCOPED_TRACE(c.name);
        ReadyBox ready = presenter.prepareMessage(&window, title);
        const QPointer<QMessageBox> built =
            window.findChild<QMessageBox*>(QStringLiteral("preferencesResultMessageBox"));
        ASSERT_TRUE(built);
        EXPECT_FALSE(built->isVisible());
        built->setProperty("builtAhead", true);
        bool shownBuiltAhead = !c.builtAheadShown;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QTimer::singleShot(0, qApp, [&] {
            QMessageBox* shown = shownBox(window, QStringLiteral("preferencesResultMessageBox"));
            ASSERT_TRUE(shown);
            shownBuiltAhead = shown->property("builtAhead").toBool();
            text = shown->informativeText();
            icon = shown->icon();
            shown->button(QMessageBox::Ok)->click();
        });
        presenter.showMessage(&window, c.titleKey, QStringLiteral("3 links imported."), c.warning,
                              std::move(ready));
        EXPECT_EQ(shownBuiltAhead, c.builtAheadShown);
        EXPECT_EQ(text, QStringLiteral("3 links imported."));
        EXPECT_EQ(icon, c.warning ? QMessageBox::Warning : QMessageBox::Information);
        EXPECT_TRUE(built.isNull()) << "shown and closed, or left unused: deleted either way";
    }
}

// What runs while the import question is read runs once it has been on screen a moment, with
// the question still there; a question answered sooner runs none of it.
TEST(ReadyResultTest, WorkWhileTheQuestionIsReadWaitsForItsShow)
{
    Strings::install(*qApp, QLocale(QLocale::English));
    PreferencesAlertPresenter presenter;
    QWidget window;
    window.show();
    for (const bool answeredAtOnce : {false, true}) {
        SCOPED_TRACE(answeredAtOnce ? "answered at once" : "read a while");
        int ran = 0;
        bool questionShownThen = false;
        const auto cancel = [&window] {
            if (QMessageBox* asked = shownImportQuestion(window)) {
                asked->findChild<QPushButton*>(QStringLiteral("cancelPushButton"))->click();
            }
        };
        if (answeredAtOnce) {
            QTimer::singleShot(0, qApp, cancel);
        }
        // Read a while: the question is answered once the work has run.
        EXPECT_EQ(presenter.askImportMode(&window, {}, true, {},
                                          [&] {
                                              ++ran;
                                              questionShownThen = shownImportQuestion(window) != nullptr;
                                              cancel();
                                          }),
                  PreferencesAlertPresenter::ImportChoice::Cancel);
        QCoreApplication::processEvents();
        EXPECT_EQ(ran, answeredAtOnce ? 0 : 1);
        EXPECT_EQ(questionShownThen, !answeredAtOnce);
    }
}

// A window closed while one of its boxes is shown takes the box along: the call returns as
// if it was cancelled, and the box is not deleted a second time.
TEST(ReadyResultTest, AWindowClosedWhileItsBoxIsShownEndsTheBox)
{
    Strings::install(*qApp, QLocale(QLocale::English));
    PreferencesAlertPresenter presenter;
    struct Case
    {
        const char* name;
        const char* box;
        std::function<bool(QWidget*)> show;
    };
    const Case cases[] = {
        {"a result", "preferencesResultMessageBox",
         [&](QWidget* w) {
             presenter.showMessage(w, QStringLiteral("import.title"), QStringLiteral("Done."), false);
             return true;
         }},
        {"a result built ahead", "preferencesResultMessageBox",
         [&](QWidget* w) {
             presenter.showMessage(w, QStringLiteral("import.title"), QStringLiteral("Done."), false,
                                   presenter.prepareMessage(w, QStringLiteral("import.title")));
             return true;
         }},
        {"an export written", "exportedMessageBox",
         [&](QWidget* w) {
             presenter.showExported(w, QStringLiteral("/tmp/links.mtexport"));
             return true;
         }},
        {"a load", "loadConfirmMessageBox", [&](QWidget* w) { return !presenter.confirmLoadReplace(w); }},
        {"an unusable sync file", "replaceSyncFileMessageBox",
         [&](QWidget* w) { return !presenter.confirmReplaceUnusableSyncFile(w, false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* window = new QWidget;
        window->show();
        QPointer<QMessageBox> shown;
        QTimer::singleShot(0, qApp, [&] {
            shown = shownBox(*window, QString::fromLatin1(c.box));
            delete window;
        });
        EXPECT_TRUE(c.show(window)) << "as if cancelled";
        EXPECT_TRUE(shown.isNull());
    }
}

} // namespace
} // namespace marbletray
