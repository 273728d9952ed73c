#include "launch/LaunchTestAccess.h"
#include "model/DebugModeManager.h"
#include "model/LinkStore.h"
#include "platform/Dispatch.h"
#include "platform/Timings.h"
#include "platform/settings/Defaults.h"
#include "support/Images.h"
#include "support/LinkTrees.h"
#include "support/TempEnvironment.h"
#include "support/TestHttpServer.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace marbletray {

namespace {

using test::HttpRoute;
using test::TestHttpServer;
using test::webLink;

using test::pngBytes;

QString fileNameOf(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".png");
}

class LinkStoreFaviconsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DebugModeManager::shared().disableDebugMode();
        ASSERT_TRUE(server.isListening());
        // Nothing may leave this machine, whatever a search falls back to.
        qputenv("MARBLETRAY_FAVICON_SERVICE", server.base().toUtf8());
        saved = Timings::current();
        Timings::current().fetchIdleTimeoutMs = 2000;
        Timings::current().fetchTotalTimeoutMs = 4000;
        QDir().mkpath(cacheDir());
    }
    void TearDown() override
    {
        settle();
        qunsetenv("MARBLETRAY_FAVICON_SERVICE");
        Timings::current() = saved;
    }

    QString cacheDir() const { return env.dataHome() + QStringLiteral("/marbleTray/Favicons"); }
    QString cachePath(const QUuid& id) const { return cacheDir() + u'/' + fileNameOf(id); }
    void writeCache(const QString& name, const QByteArray& bytes) const
    {
        QFile file(cacheDir() + u'/' + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QByteArray readCache(const QUuid& id) const
    {
        QFile file(cachePath(id));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    /// Lets background work and its queued results finish.
    static void settle()
    {
        Dispatch::backgroundPool().waitForDone();
        QTest::qWait(30);
    }
    static void waitForFetches(const LinkStore& store)
    {
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return LinkStoreTestAccess::faviconsInFlight(store) == 0; }, 15000));
        QTest::qWait(30);
    }
    std::optional<QByteArray> storedBytes(const LinkStore& store) const
    {
        return Defaults::instance().dataValue(store.linksKey());
    }

    test::TempEnvironment env;
    TestHttpServer server;
    Timings saved;
};

TEST_F(LinkStoreFaviconsTest, RestoreFillsOnlyMissingFaviconsAndNotifiesOnce)
{
    LinkItem cached = webLink(QStringLiteral("cached"));
    LinkItem missing = webLink(QStringLiteral("missing"));
    LinkItem nested = webLink(QStringLiteral("nested"));
    LinkItem note = LinkItem::makeNote(QStringLiteral("note"));
    test::seedTree(Defaults::instance(), {cached, missing, test::group(QStringLiteral("g"), {nested}), note});
    const QByteArray red = pngBytes(Qt::red);
    const QByteArray blue = pngBytes(Qt::blue);
    writeCache(fileNameOf(cached.id), red);
    writeCache(fileNameOf(nested.id), blue);
    writeCache(fileNameOf(note.id), red); // not a web link: never read

    LinkStore store(Defaults::instance());
    const std::optional<QByteArray> before = storedBytes(store);
    QSignalSpy changed(&store, &LinkStore::linksChanged);
    settle();

    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(test::byName(store.links(), QStringLiteral("cached"))->faviconData, red);
    EXPECT_EQ(test::byName(store.links(), QStringLiteral("nested"))->faviconData, blue);
    EXPECT_FALSE(test::byName(store.links(), QStringLiteral("missing"))->faviconData);
    EXPECT_FALSE(test::byName(store.links(), QStringLiteral("note"))->faviconData);
    EXPECT_EQ(storedBytes(store), before);

    // A second restore finds nothing left to do and announces nothing.
    QMetaObject::invokeMethod(&store, [&store] { store.hydrateFaviconsFromDisk(); });
    settle();
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(LinkStoreFaviconsTest, CleanupRemovesOnlyFilesOfVanishedLinks)
{
    LinkItem web = webLink(QStringLiteral("web"));
    LinkItem group = test::group(QStringLiteral("group"));
    test::seedTree(Defaults::instance(), {web, group});
    const QString orphan = QUuid::createUuid().toString(QUuid::WithoutBraces);

    struct Entry
    {
        QString name;
        bool kept;
    };
    const std::vector<Entry> entries = {
        {fileNameOf(web.id), true},
        {fileNameOf(group.id), true}, // any node's id keeps its file
        {orphan.toUpper() + QStringLiteral(".png"), false},
        {QUuid::createUuid().toString(QUuid::WithoutBraces).toLower() + QStringLiteral(".png"), false},
        {QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".txt"), false},
        {QUuid::createUuid().toString(QUuid::WithoutBraces), false},
        {QUuid::createUuid().toString() + QStringLiteral(".png"), true}, // braces: not our name
        {QStringLiteral("notes.txt"), true},
        {QStringLiteral(".hidden"), true},
    };
    for (const Entry& entry : entries) {
        writeCache(entry.name, pngBytes());
    }
    // A folder is never ours to delete, whatever its name.
    QDir(cacheDir()).mkdir(orphan);

    LinkStore store(Defaults::instance());
    settle();
    for (const Entry& entry : entries) {
        SCOPED_TRACE(entry.name.toStdString());
        EXPECT_EQ(QFile::exists(cacheDir() + u'/' + entry.name), entry.kept);
    }
    EXPECT_TRUE(QFileInfo(cacheDir() + u'/' + orphan).isDir());
}

TEST_F(LinkStoreFaviconsTest, UnreadableTreeDeletesNoIcon)
{
    Defaults::instance().setValue(QString::fromLatin1(LinkStore::baseLinksKey), QByteArray("not a tree"));
    const QString name =
        QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".png");
    writeCache(name, "x");
    LinkStore store(Defaults::instance());
    ASSERT_TRUE(store.lastLoadFailed());
    settle();
    EXPECT_TRUE(QFile::exists(cacheDir() + u'/' + name));
}

TEST_F(LinkStoreFaviconsTest, FetchWritesTheFileAndSetsTheFaviconWithoutSaving)
{
    const QByteArray icon = pngBytes(Qt::green);
    server.route(QStringLiteral("/site/"), HttpRoute::ok(R"(<link rel="icon" href="/site/icon.png">)"));
    server.route(QStringLiteral("/site/icon.png"), HttpRoute::ok(icon, "image/png"));
    LinkItem link = webLink(QStringLiteral("site"), server.url(QStringLiteral("/site/")).toString());
    test::seedTree(Defaults::instance(), {link});
    LinkStore store(Defaults::instance());
    settle();
    const std::optional<QByteArray> before = storedBytes(store);
    QSignalSpy changed(&store, &LinkStore::linksChanged);

    store.fetchFavicon(link);
    waitForFetches(store);

    EXPECT_EQ(store.links().front().faviconData, icon);
    EXPECT_EQ(readCache(link.id), icon);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(storedBytes(store), before);
    // Written whole under its final name: no temporary file is left beside it.
    EXPECT_EQ(QDir(cacheDir()).entryList(QDir::Files | QDir::Hidden), QStringList{fileNameOf(link.id)});
}

TEST_F(LinkStoreFaviconsTest, LateResultForAnEditedOrDeletedLinkChangesNothing)
{
    const QByteArray icon = pngBytes(Qt::green);
    HttpRoute slowPage = HttpRoute::ok(R"(<link rel="icon" href="/icon.png">)");
    slowPage.delayMs = 300;
    server.route(QStringLiteral("/old/"), slowPage);
    server.route(QStringLiteral("/gone/"), slowPage);
    server.route(QStringLiteral("/icon.png"), HttpRoute::ok(icon, "image/png"));
    LinkItem edited = webLink(QStringLiteral("edited"), server.url(QStringLiteral("/old/")).toString());
    LinkItem deleted = webLink(QStringLiteral("deleted"), server.url(QStringLiteral("/gone/")).toString());
    test::seedTree(Defaults::instance(), {edited, deleted});
    LinkStore store(Defaults::instance());
    settle();

    store.fetchFavicon(edited);
    store.fetchFavicon(deleted);
    LinkItem changedAddress = edited;
    changedAddress.path = QStringLiteral("http://127.0.0.1:9/elsewhere/");
    store.updateLink(changedAddress);
    store.removeLink(deleted);
    const std::optional<QByteArray> afterEdits = storedBytes(store);
    QSignalSpy changed(&store, &LinkStore::linksChanged);

    waitForFetches(store);
    EXPECT_EQ(server.count(QStringLiteral("/icon.png")), 2); // both searches ran and found it
    ASSERT_EQ(store.links().size(), 1u);
    EXPECT_FALSE(store.links().front().faviconData);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(QFile::exists(cachePath(edited.id)));
    EXPECT_FALSE(QFile::exists(cachePath(deleted.id)));
    EXPECT_EQ(storedBytes(store), afterEdits);
}

TEST_F(LinkStoreFaviconsTest, RemoveDeletesTheFileAndClearsTheFavicon)
{
    LinkItem link = webLink(QStringLiteral("web"));
    test::seedTree(Defaults::instance(), {test::group(QStringLiteral("g"), {link})});
    writeCache(fileNameOf(link.id), pngBytes());
    LinkStore store(Defaults::instance());
    settle();
    ASSERT_TRUE(test::byName(store.links(), QStringLiteral("web"))->faviconData);
    const std::optional<QByteArray> before = storedBytes(store);

    store.removeFavicon(link);
    EXPECT_FALSE(test::byName(store.links(), QStringLiteral("web"))->faviconData);
    EXPECT_FALSE(QFile::exists(cachePath(link.id)));
    EXPECT_EQ(storedBytes(store), before);
}

TEST_F(LinkStoreFaviconsTest, FetchAllRunsFourSearchesAtOnceAndSkipsWhatItShould)
{
    HttpRoute slowPage = HttpRoute::ok("<html></html>");
    slowPage.delayMs = 150;
    std::vector<LinkItem> links;
    for (int i = 0; i < 6; ++i) {
        const QString target = QStringLiteral("/p%1/").arg(i);
        server.route(target, slowPage);
        links.push_back(webLink(QStringLiteral("p%1").arg(i), server.url(target).toString()));
    }
    LinkItem withFavicon = webLink(QStringLiteral("has"), server.url(QStringLiteral("/has/")).toString());
    LinkItem share =
        LinkItem::make(QStringLiteral("share"), QStringLiteral("SMB://127.0.0.1/share"), LinkType::Url);
    LinkItem note = LinkItem::makeNote(QStringLiteral("note"));
    writeCache(fileNameOf(withFavicon.id), pngBytes());
    std::vector<LinkItem> tree = links;
    tree.push_back(test::group(QStringLiteral("g"), {withFavicon, share, note}));
    test::seedTree(Defaults::instance(), tree);
    LinkStore store(Defaults::instance());
    settle();
    const std::optional<QByteArray> before = storedBytes(store);

    store.fetchAllFavicons();
    store.fetchAllFavicons(); // the same searches are not started twice
    waitForFetches(store);

    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(server.count(QStringLiteral("/p%1/").arg(i)), 1);
    }
    EXPECT_LE(server.maxConcurrent(), 4);
    EXPECT_EQ(server.count(QStringLiteral("/has/")), 0);
    for (const QString& target : server.requestedTargets()) {
        EXPECT_FALSE(target.startsWith(QStringLiteral("/s2/"))); // 127.0.0.1 is never sent to the service
    }
    EXPECT_EQ(storedBytes(store), before);
}

TEST_F(LinkStoreFaviconsTest, SearchesThatOutliveTheirDeadlineGiveWayToTheNext)
{
    // Four pages that never answer hold every place; a fifth link waits for one.
    Timings::current().fetchIdleTimeoutMs = 60000;
    Timings::current().fetchTotalTimeoutMs = 60000;
    Timings::current().faviconSearchDeadlineMs = 300;
    HttpRoute silent;
    silent.stall = true;
    std::vector<LinkItem> links;
    for (int i = 0; i < 5; ++i) {
        const QString target = QStringLiteral("/stuck%1/").arg(i);
        server.route(target, silent);
        links.push_back(webLink(QStringLiteral("stuck%1").arg(i), server.url(target).toString()));
    }
    test::seedTree(Defaults::instance(), links);
    LinkStore store(Defaults::instance());
    settle();

    store.fetchAllFavicons();
    waitForFetches(store);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(server.count(QStringLiteral("/stuck%1/").arg(i)), 1);
    }
    for (const LinkItem& link : store.links()) {
        EXPECT_FALSE(link.faviconData);
    }
}

TEST_F(LinkStoreFaviconsTest, ADamagedCacheFileIsDeletedAndTheIconFetchedAgain)
{
    const QByteArray icon = pngBytes(Qt::green);
    server.route(QStringLiteral("/site/"), HttpRoute::ok(R"(<link rel="icon" href="/site/icon.png">)"));
    server.route(QStringLiteral("/site/icon.png"), HttpRoute::ok(icon, "image/png"));
    const QByteArray damaged[] = {
        QByteArray("not an image"), QByteArray(),
        pngBytes().left(8), // the signature of a PNG and nothing more
    };
    for (const QByteArray& bytes : damaged) {
        SCOPED_TRACE(bytes.toHex().toStdString());
        server.clearLog();
        LinkItem link = webLink(QStringLiteral("site"), server.url(QStringLiteral("/site/")).toString());
        test::seedTree(Defaults::instance(), {link});
        writeCache(fileNameOf(link.id), bytes);

        LinkStore store(Defaults::instance());
        settle();
        EXPECT_FALSE(store.links().front().faviconData);
        EXPECT_FALSE(QFile::exists(cachePath(link.id)));

        store.fetchAllFavicons();
        waitForFetches(store);
        EXPECT_EQ(server.count(QStringLiteral("/site/icon.png")), 1);
        EXPECT_EQ(store.links().front().faviconData, icon);
        EXPECT_EQ(readCache(link.id), icon);
    }
}

} // namespace
} // namespace marbletray
