#include "settings/links/UnreadableLinksNotice.h"

#include "model/DebugModeManager.h"
#include "model/LinkStore.h"
#include "platform/Strings.h"
#include "platform/desktop/FileChooser.h"
#include "platform/look/PlainText.h"
#include "platform/settings/Defaults.h"
#include "services/WelcomeSheet.h"
#include "settings/SettingsView.h"
#include "support/AnotherUsersLink.h"
#include "support/FakeExistenceChecker.h"
#include "support/FakeWorkspace.h"
#include "support/LinkTrees.h"
#include "support/TempEnvironment.h"
#include "support/TemporaryNameHook.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace marbletray {
namespace {

const QString linksKey = QString::fromLatin1(LinkStore::baseLinksKey);

/// Answers the copy's destination from a script and records what it was asked.
class CopyChooser final : public FileChooser
{
public:
    std::optional<QString> chooseRelocation(bool, const QString&, const QString&) override { return {}; }
    std::optional<QString> chooseRootFolder(const QString&, const QString&, const QString&) override
    {
        return {};
    }
    std::optional<QString> chooseCopyDestination(const QString& suggested, const QString&) override
    {
        suggestions << suggested;
        return answer;
    }

    std::optional<QString> answer;
    QStringList suggestions;
};

class UnreadableLinksNoticeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Strings::install(*qApp, QLocale(QLocale::English));
        DebugModeManager::shared().disableDebugMode();
        Defaults::instance().setValue(QString::fromLatin1(WelcomeSheet::hasLaunchedBeforeKey), true);
    }
    void TearDown() override
    {
        view.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        store.reset();
    }

    /// A start of the program with `stored` as the saved tree (none: as it was left), and the
    /// links editor open.
    void start(const std::optional<QByteArray>& stored)
    {
        view.reset();
        store.reset();
        if (stored) {
            Defaults::instance().setValue(linksKey, *stored);
        }
        store = std::make_unique<LinkStore>(Defaults::instance());
        store->setFileChooser(&chooser);
        view = std::make_unique<SettingsView>(SettingsView::Mode::Content, *store, workspace, nullptr, &checker);
        view->resize(800, 600);
        view->show();
    }
    template <typename T> T* find(const QString& name) const { return view->findChild<T*>(name); }
    QWidget* notice() const { return find<QWidget>(QStringLiteral("unreadableLinksNoticeFrame")); }
    QString message() const { return find<QLabel>(QStringLiteral("unreadableLinksLabel"))->text(); }
    void click(const QString& button)
    {
        auto* widget = find<QPushButton>(button);
        ASSERT_TRUE(widget && widget->isVisible()) << button.toStdString();
        QTest::mouseClick(widget, Qt::LeftButton);
    }
    void saveCopy()
    {
        auto* box = view->findChild<UnreadableLinksNotice*>();
        ASSERT_TRUE(box);
        QSignalSpy finished(box, &UnreadableLinksNotice::saveFinished);
        click(QStringLiteral("saveUnreadableCopyPushButton"));
        if (finished.isEmpty()) {
            ASSERT_TRUE(finished.wait(15000));
        }
    }

    test::TempEnvironment env;
    test::FakeWorkspace workspace;
    test::FakeExistenceChecker checker;
    CopyChooser chooser;
    std::unique_ptr<LinkStore> store;
    std::unique_ptr<SettingsView> view;
};

// Two readable links and one of a kind this version does not know, holding one member.
const QByteArray partlyUnreadable =
    R"([{"name":"first","path":"https:\/\/a.example\/","type":"url","stableId":"A","createdAt":1,"modifiedAt":1},)"
    R"({"name":"board","path":"","type":"board","stableId":"B","children":[)"
    R"({"name":"on board","path":"https:\/\/b.example\/","type":"url","stableId":"C"}]},)"
    R"({"name":"second","path":"https:\/\/c.example\/","type":"url","stableId":"D","createdAt":1,"modifiedAt":1}])";

TEST_F(UnreadableLinksNoticeTest, TheEditorSaysHowManyLinksWereLeftOutAndSavesTheCopyPrivately)
{
    start(partlyUnreadable);
    EXPECT_EQ(test::names(store->links()), (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    ASSERT_TRUE(notice());
    EXPECT_TRUE(notice()->isVisible());
    EXPECT_EQ(message(), Strings::text(QStringLiteral("links.unreadable.count %lld")).arg(2));
    EXPECT_EQ(find<QLabel>(QStringLiteral("unreadableLinksLabel"))->textFormat(), Qt::PlainText);

    // Cancelled: nothing is written and the notice stays.
    chooser.answer.reset();
    saveCopy();
    ASSERT_EQ(chooser.suggestions.size(), 1);
    EXPECT_TRUE(chooser.suggestions.front().endsWith(UnreadableLinksNotice::suggestedFileName()));
    EXPECT_TRUE(notice()->isVisible());

    // A folder that is not there: the failure is said, the copy still waits.
    chooser.answer = env.filesDir() + QStringLiteral("/no/such/folder/copy.json");
    saveCopy();
    auto* error = find<QLabel>(QStringLiteral("unreadableCopyErrorLabel"));
    EXPECT_TRUE(error->isVisible());
    EXPECT_TRUE(error->text().contains(*chooser.answer));
    EXPECT_TRUE(notice()->isVisible());

    // Saved over a file that others could read: the copy is the stored bytes, for this user only.
    const QString target = env.writeFile(QStringLiteral("copy.json"), "old");
    ASSERT_TRUE(QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::ReadOther));
    chooser.answer = target;
    saveCopy();
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), partlyUnreadable);
    EXPECT_EQ(QFileInfo(target).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_FALSE(notice()->isVisible());

    // Told once: the next start, with the same bytes still stored, says nothing.
    start(std::nullopt);
    EXPECT_FALSE(notice()->isVisible());
}

// A copy saved over a link lands in the file the link leads to; the link stays.
TEST_F(UnreadableLinksNoticeTest, ACopySavedOverALinkLandsWhereItLeads)
{
    start(partlyUnreadable);
    const QString target = env.writeFile(QStringLiteral("Synced/copy.json"), "old");
    const QString link = env.filesDir() + QStringLiteral("/copy.json");
    ASSERT_TRUE(QFile::link(target, link));
    chooser.answer = link;
    saveCopy();
    EXPECT_FALSE(notice()->isVisible());
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), partlyUnreadable);
}

// The copy is saved only once the disk gives back its very bytes, from the file written: changed
// on the disk before it takes the name, it is not saved and the file there keeps what it had.
TEST_F(UnreadableLinksNoticeTest, ACopyThatDoesNotReadBackIsNotSaved)
{
    start(partlyUnreadable);
    const QString target = env.writeFile(QStringLiteral("copy.json"), "old");
    chooser.answer = target;
    {
        // The copy's write alone: the settings are written meanwhile too.
        std::atomic<int> changed{0};
        test::TemporaryNameHook hook(OwnTemporaryFile::Moment::Written,
                                     [&changed](const QByteArray& temporary) {
                                         if (temporary.contains("/.copy.json.")) {
                                             ++changed;
                                             ASSERT_TRUE(test::overwriteInPlace(temporary, "CHANGED"));
                                         }
                                     });
        saveCopy();
        EXPECT_EQ(changed, 1);
    }
    auto* error = find<QLabel>(QStringLiteral("unreadableCopyErrorLabel"));
    EXPECT_TRUE(error->isVisible());
    EXPECT_TRUE(error->text().contains(QLatin1String("does not read back"))) << error->text().toStdString();
    EXPECT_TRUE(notice()->isVisible());
    QFile kept(target);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("old"));
    EXPECT_EQ(QDir(env.filesDir()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("copy.json")});
}

// Another user's link where others may write, at the name or as a folder on the way, sticky
// folder or not, is never followed: the copy is not saved, the failure says why, naming the
// folder as it is, and nothing is written anywhere.
TEST_F(UnreadableLinksNoticeTest, ACopyIsNeverSavedThroughAnotherUsersLinkInASharedFolder)
{
    const test::AnotherUsersLinks anothers(env.filesDir());
    const QString victim = QStringLiteral("copy.json");
    for (const test::AnothersLinkCase& c : test::anothersLinkCases(victim)) {
        SCOPED_TRACE(c.name);
        if (!anothers.plays(c)) {
            continue;
        }
        start(partlyUnreadable);
        const QString folder = env.filesDir() + QLatin1Char('/') + QLatin1String(c.name);
        ASSERT_TRUE(test::plantAnothersLink(c, folder, victim, anothers));
        const QStringList before = test::treeOf(folder);
        chooser.answer = folder + QLatin1Char('/') + c.chosen;
        saveCopy();
        auto* error = find<QLabel>(QStringLiteral("unreadableCopyErrorLabel"));
        EXPECT_TRUE(error->isVisible());
        // One sentence, with what to do.
        EXPECT_EQ(error->text(),
                  QStringLiteral("The copy could not be saved: ") + test::anothersLinkSaid(c, folder));
        EXPECT_TRUE(notice()->isVisible());
        EXPECT_EQ(test::treeOf(folder), before);
    }
}

TEST_F(UnreadableLinksNoticeTest, ANoticeDismissedStaysGoneAndAWholeLossIsSaidAsSuch)
{
    start(QByteArray("{ not a list"));
    EXPECT_TRUE(store->links().empty());
    ASSERT_TRUE(notice()->isVisible());
    EXPECT_EQ(message(), Strings::text(QStringLiteral("links.unreadable.all")));

    // Not dealt with: it is there at the next start.
    start(std::nullopt);
    ASSERT_TRUE(notice()->isVisible());
    click(QStringLiteral("dismissUnreadableCopyPushButton"));
    EXPECT_FALSE(notice()->isVisible());
    EXPECT_EQ(Defaults::instance().dataValue(linksKey + QStringLiteral("_corruptedBackup")),
              QByteArray("{ not a list"));
    start(std::nullopt);
    EXPECT_FALSE(notice()->isVisible());

    // A tree that loads whole shows none.
    store->addLink(test::webLink(QStringLiteral("fine")));
    start(std::nullopt);
    EXPECT_FALSE(notice()->isVisible());
}

} // namespace
} // namespace marbletray
