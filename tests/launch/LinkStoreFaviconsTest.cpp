/*
 * Runs a real LinkStore against icon files on disk and a local test server, and checks how it
 * restores, fetches, writes and deletes favicons. A test usually seeds a tree in Defaults and
 * fills the favicon folder before it builds the store, because the store starts reading and
 * cleaning that folder when it is constructed. File work runs in the background pool and its
 * results return through the event loop, so a test has to wait with settle, waitForFetches or
 * test::waitFor before it looks. The server's request counts then show which searches took place.
 */
#include "launch/LaunchTestAccess.h"
#include "model/DebugModeManager.h"
#include "model/LinkStore.h"
#include "platform/Dispatch.h"
#include "platform/Timings.h"
#include "platform/files/FileStamp.h"
#include "platform/settings/Defaults.h"
#include "support/Images.h"
#include "support/LinkTrees.h"
#include "support/LogCapture.h"
#include "support/TempEnvironment.h"
#include "support/TestHttpServer.h"
#include "support/Waits.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace marbletray {

namespace {

using test::HttpRoute;
using test::TestHttpServer;
using test::webLink;

using test::pngBytes;

// The id is in capitals without braces and the suffix stays in lower case. Tests place files under
// this name for the store to find, so it has to match the store's own naming exactly.
QString fileNameOf(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".png");
}

// A file that cannot be opened and an empty file both give an empty array, so a caller has to
// compare with contents that are not empty.
QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns true just when a new FIFO was made; a name that is already taken makes mkfifo fail.
bool makeFifo(const QString& path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

/// Gives every FIFO of `folders` a writer, again and again until the pool is idle: a read
/// waiting on one of them then ends, and so does the test.
void releaseReadersIn(const QStringList& folders)
{
    // Each round waits up to 100 ms for the pool, so the loop gives up after roughly ten seconds
    // and leaves early once the pool is idle.
    for (int round = 0; round < 100 && !Dispatch::backgroundPool().waitForDone(100); ++round) {
        for (const QString& folder : folders) {
            // The System filter is needed because QDir otherwise leaves out FIFOs and broken
            // links.
            for (const QFileInfo& entry : QDir(folder).entryInfoList(QDir::System | QDir::Hidden)) {
                if (FileStamp::ofPath(entry.filePath()).kind != FileStamp::Kind::Fifo) {
                    continue;
                }
                // Opening a FIFO for writing normally blocks until it has a reader. With
                // O_NONBLOCK it fails at once instead, so the helper cannot get stuck itself.
                const int fd = ::open(QFile::encodeName(entry.filePath()).constData(), O_WRONLY | O_NONBLOCK);
                // Failure means that nobody is reading at the moment; a later round tries again.
                // Closing the writer gives a waiting reader the end of the file.
                if (fd >= 0) {
                    ::close(fd);
                }
            }
        }
    }
}

/// Holds every thread of the background pool until released: work queued meanwhile (the
/// read of the icon files) waits, as behind a slow disk.
class PoolHold final
{
public:
    // Starts one blocking task for each thread of the pool and returns once they are all running.
    // The pool should be idle before, since a task that cannot start would keep the constructor
    // waiting.
    PoolHold()
    {
        QThreadPool& pool = Dispatch::backgroundPool();
        m_threads = pool.maxThreadCount();
        for (int i = 0; i < m_threads; ++i) {
            // The tasks hold the semaphores through a shared pointer of their own, so these stay
            // alive even if the PoolHold is destroyed before the last task has woken.
            pool.start([gates = m_gates] {
                gates->started.release();
                gates->release.acquire();
            });
        }
        // Without this wait, a holder could still be on its way to a thread when the test queues
        // its own work, and that work might run at once.
        m_gates->started.acquire(m_threads);
    }
    // Frees the pool even when a failed assertion leaves the test early; otherwise the waitForDone
    // in TearDown would never return.
    ~PoolHold() { release(); }
    Q_DISABLE_COPY_MOVE(PoolHold)

    void release()
    {
        // Lets an explicit call and the destructor follow each other, with the permits handed out
        // once.
        if (!m_released) {
            m_released = true;
            m_gates->release.release(m_threads);
        }
    }

private:
    struct Gates
    {
        QSemaphore started;
        QSemaphore release;
    };
    std::shared_ptr<Gates> m_gates = std::make_shared<Gates>();
    int m_threads = 0;
    bool m_released = false;
};

// Every test gets its own folders and server. The tests keep their stores as locals, so a store is
// already gone when TearDown waits for the remaining background work.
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
        // Both limits are shorter than the 15 seconds of waitForFetches, so a request without an
        // answer ends before the helper gives up.
        Timings::current().fetchIdleTimeoutMs = 2000;
        Timings::current().fetchTotalTimeoutMs = 4000;
        // Tests write icon files before a store exists, so the folder cannot be left for the store
        // to create.
        QDir().mkpath(cacheDir());
    }
    void TearDown() override
    {
        // Comes first so that work still running in the pool ends under the test's settings and
        // not under the restored ones.
        settle();
        qunsetenv("MARBLETRAY_FAVICON_SERVICE");
        Timings::current() = saved;
    }

    QString cacheDir() const { return env.dataHome() + QStringLiteral("/marbleTray/Favicons"); }
    QString cachePath(const QUuid& id) const { return cacheDir() + u'/' + fileNameOf(id); }
    // A failed open marks the test as failed but returns from this helper alone; the test body
    // carries on.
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
        // The order matters: an idle pool has merely queued its results for the main thread, and
        // the short wait afterwards lets the event loop deliver them.
        Dispatch::backgroundPool().waitForDone();
        QTest::qWait(30);
    }
    // Waits for pending icon reads as well as searches, queued ones included. The pause after it
    // leaves room for a late signal that should not come.
    static void waitForFetches(const LinkStore& store)
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !LinkStoreTestAccess::faviconWorkPending(store); }, 15000));
        QTest::qWait(30);
    }
    // The tree as it was last saved. Comparing it before and after an operation shows whether that
    // operation saved anything, as favicons are not meant to cause a save.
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
    // One icon at the top level, one inside a group and one link without a file, so the restore
    // has to descend into groups and cope with a gap.
    test::seedTree(Defaults::instance(), {cached, missing, test::group(QStringLiteral("g"), {nested}), note});
    const QByteArray red = pngBytes(Qt::red);
    const QByteArray blue = pngBytes(Qt::blue);
    writeCache(fileNameOf(cached.id), red);
    writeCache(fileNameOf(nested.id), blue);
    writeCache(fileNameOf(note.id), red); // not a web link: never read

    LinkStore store(Defaults::instance());
    const std::optional<QByteArray> before = storedBytes(store);
    // Attached after construction, yet it misses nothing: the results come through the event loop,
    // which first turns in settle.
    QSignalSpy changed(&store, &LinkStore::linksChanged);
    settle();

    // Two icons were filled in, but they are announced together.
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
    // Belongs to no node. It serves below for a file with a suffix and again, without one, as the
    // name of a folder.
    const QString orphan = QUuid::createUuid().toString(QUuid::WithoutBraces);

    struct Entry
    {
        QString name;
        bool kept;
    };
    // What counts is the part before the suffix: if it is a plain id that no node has, the file
    // goes, in capitals or not, and with .png, .txt or no suffix. Names of another form are left
    // alone.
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
    // The files have to be there before the store is built, as the cleanup runs when it starts.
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
    // With a tree that cannot be read, the store knows no ids and every icon would look orphaned.
    // The cleanup has to tell this from a tree that is really empty, or one bad load would cost
    // the user all icons.
    Defaults::instance().setValue(QString::fromLatin1(LinkStore::baseLinksKey), QByteArray("not a tree"));
    const QString name =
        QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".png");
    writeCache(name, "x");
    LinkStore store(Defaults::instance());
    // Makes sure the load did fail; otherwise the check on the file would prove nothing about this
    // case.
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
    // Lets the restore at start-up finish first, so the one signal counted below comes from the
    // fetch.
    settle();
    const std::optional<QByteArray> before = storedBytes(store);
    QSignalSpy changed(&store, &LinkStore::linksChanged);

    store.fetchFavicon(link);
    waitForFetches(store);

    // The same bytes have to arrive in memory and on disk, announced once, while the saved tree
    // stays as it was.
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
    // The delay keeps both searches open while the lines below change the tree; the results then
    // arrive for links that have moved on.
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
    // Same id, new address: the id alone is not enough to accept a result, because the icon found
    // belongs to the old address.
    changedAddress.path = QStringLiteral("http://127.0.0.1:9/elsewhere/");
    store.updateLink(changedAddress);
    store.removeLink(deleted);
    const std::optional<QByteArray> afterEdits = storedBytes(store);
    // The snapshot and the spy come after the edits, so whatever they notice can only stem from
    // the late results.
    QSignalSpy changed(&store, &LinkStore::linksChanged);

    waitForFetches(store);
    EXPECT_EQ(server.count(QStringLiteral("/icon.png")), 2); // both searches ran and found it
    ASSERT_EQ(store.links().size(), 1u);
    EXPECT_FALSE(store.links().front().faviconData);
    EXPECT_EQ(changed.count(), 0);
    // A file written here would be restored at the next start as the icon of the new address.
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
    // Without an icon in memory the checks after the removal would pass for no reason.
    ASSERT_TRUE(test::byName(store.links(), QStringLiteral("web"))->faviconData);
    const std::optional<QByteArray> before = storedBytes(store);

    store.removeFavicon(link);
    // Checked with no wait in between: memory and disk are both up to date when removeFavicon
    // returns.
    EXPECT_FALSE(test::byName(store.links(), QStringLiteral("web"))->faviconData);
    EXPECT_FALSE(QFile::exists(cachePath(link.id)));
    EXPECT_EQ(storedBytes(store), before);
}

TEST_F(LinkStoreFaviconsTest, FetchAllRunsFourSearchesAtOnceAndSkipsWhatItShould)
{
    HttpRoute slowPage = HttpRoute::ok("<html></html>");
    // Keeps the pages open long enough to overlap; with instant answers the highest count of
    // simultaneous requests would say little about the limit.
    slowPage.delayMs = 150;
    std::vector<LinkItem> links;
    for (int i = 0; i < 6; ++i) {
        const QString target = QStringLiteral("/p%1/").arg(i);
        server.route(target, slowPage);
        links.push_back(webLink(QStringLiteral("p%1").arg(i), server.url(target).toString()));
    }
    // Its address is on the test server too, so a needless search would show up as a request for
    // /has/.
    LinkItem withFavicon = webLink(QStringLiteral("has"), server.url(QStringLiteral("/has/")).toString());
    LinkItem share =
        LinkItem::make(QStringLiteral("share"), QStringLiteral("SMB://127.0.0.1/share"), LinkType::Url);
    LinkItem note = LinkItem::makeNote(QStringLiteral("note"));
    writeCache(fileNameOf(withFavicon.id), pngBytes());
    std::vector<LinkItem> tree = links;
    tree.push_back(test::group(QStringLiteral("g"), {withFavicon, share, note}));
    test::seedTree(Defaults::instance(), tree);
    LinkStore store(Defaults::instance());
    // The stored icon has to be in memory before the searches are asked for, so that this link is
    // skipped because it has one.
    settle();
    const std::optional<QByteArray> before = storedBytes(store);

    store.fetchAllFavicons();
    store.fetchAllFavicons(); // the same searches are not started twice
    waitForFetches(store);

    for (int i = 0; i < 6; ++i) {
        // Exactly one request per page, although six links share four places and the whole search
        // was asked for twice.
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
    // The five links need two rounds, four and then one, so about 0.6 seconds. By the request
    // time-outs alone the first round would last a minute, far beyond what waitForFetches allows.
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
        // The count for the fifth page proves that it got a place; the others show that a search
        // ended by its deadline is not started again.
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
    // Three ways for a file to be useless: wrong content, no content, and a beginning that looks
    // right with nothing behind it. The last would pass a check that looked at the signature
    // alone.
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
        // The start-up read refuses the file and deletes it, which leaves the link without an icon
        // and makes the next search take it up.
        EXPECT_FALSE(store.links().front().faviconData);
        EXPECT_FALSE(QFile::exists(cachePath(link.id)));

        store.fetchAllFavicons();
        waitForFetches(store);
        // The log was cleared at the start of the round, so this counts the fetch of this round
        // alone.
        EXPECT_EQ(server.count(QStringLiteral("/site/icon.png")), 1);
        EXPECT_EQ(store.links().front().faviconData, icon);
        EXPECT_EQ(readCache(link.id), icon);
    }
}

/// Something at a link's icon name in the favicon folder that is no regular file.
struct SpecialEntry
{
    const char* name;
    /// Makes the entry at `path`; `elsewhere` is a folder outside the favicon folder.
    std::function<bool(const QString& path, const QString& elsewhere)> make;
    /// Whether a fetched icon takes the name (a folder cannot be replaced by a file).
    bool replacedByFetch;
};

TEST_F(LinkStoreFaviconsTest, ASpecialEntryInTheFolderCostsOnlyItsOwnIcon)
{
    const QString elsewhere = env.filesDir();
    const QByteArray outsidePng = pngBytes(Qt::blue);
    // Each entry sits exactly where the store expects the icon of one link. Reading a FIFO,
    // directly or through a link, would block until a writer appears, so these have to be
    // recognised before they are read.
    const std::vector<SpecialEntry> entries = {
        {"FIFO", [](const QString& path, const QString&) { return makeFifo(path); }, true},
        {"folder", [](const QString& path, const QString&) { return QDir().mkdir(path); }, false},
        {"dangling link",
         [](const QString& path, const QString& other) {
             return QFile::link(other + QStringLiteral("/missing.png"), path);
         },
         true},
        {"link to a PNG",
         [&outsidePng](const QString& path, const QString& other) {
             QFile target(other + QStringLiteral("/real.png"));
             // The data is flushed before the link is made, so the link leads to a complete PNG
             // and is refused for being a link, not for damaged contents.
             return target.open(QIODevice::WriteOnly) && target.write(outsidePng) == outsidePng.size() &&
                    target.flush() && QFile::link(target.fileName(), path);
         },
         true},
        {"link to a FIFO",
         [](const QString& path, const QString& other) {
             return makeFifo(other + QStringLiteral("/pipe.png")) &&
                    QFile::link(other + QStringLiteral("/pipe.png"), path);
         },
         true},
    };

    const QByteArray icon = pngBytes(Qt::green);
    const QByteArray red = pngBytes(Qt::red);
    const QByteArray page = R"(<link rel="icon" href="/icon.png">)";
    server.route(QStringLiteral("/icon.png"), HttpRoute::ok(icon, "image/png"));
    // Registers a page that names the shared icon and returns a link to it, so a search for any of
    // these links can succeed.
    const auto pageLink = [&](const QString& name) {
        const QString target = QStringLiteral("/%1/").arg(name);
        server.route(target, HttpRoute::ok(page, "text/html"));
        return webLink(name, server.url(target).toString());
    };
    const LinkItem cached = pageLink(QStringLiteral("cached"));
    const LinkItem later = pageLink(QStringLiteral("later"));
    std::vector<LinkItem> specials;
    for (size_t i = 0; i < entries.size(); ++i) {
        specials.push_back(pageLink(QStringLiteral("special%1").arg(i)));
        ASSERT_TRUE(entries[i].make(cachePath(specials.back().id), elsewhere)) << entries[i].name;
    }
    writeCache(fileNameOf(cached.id), red);
    std::vector<LinkItem> tree = specials;
    tree.push_back(cached);
    tree.push_back(later);
    test::seedTree(Defaults::instance(), tree);

    // Started before the store, so that the lines logged by its first read are counted.
    test::LogCapture capture;
    const auto linesNaming = [&capture](const LinkItem& link) { return capture.count(fileNameOf(link.id)); };
    LinkStore store(Defaults::instance());
    const bool read = test::waitFor([&] { return !LinkStoreTestAccess::faviconWorkPending(store); });
    // If a read is stuck on a FIFO, it has to be freed before the assertion below leaves the test:
    // TearDown waits for the pool without a limit and would hang.
    if (!read) {
        releaseReadersIn({cacheDir(), elsewhere});
    }
    ASSERT_TRUE(read) << "reading the icon files waits on a special file";
    // Each one said once, however often the folder is read.
    store.hydrateFaviconsFromDisk();
    ASSERT_TRUE(test::waitFor([&] { return !LinkStoreTestAccess::faviconWorkPending(store); }));

    // The ordinary icon is read although its folder is full of special entries, and nothing is
    // logged about it.
    EXPECT_EQ(store.link(cached.id)->faviconData, red);
    EXPECT_EQ(linesNaming(cached), 0);
    EXPECT_FALSE(store.link(later.id)->faviconData);
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(entries[i].name);
        EXPECT_FALSE(store.link(specials[i].id)->faviconData);
        // Still one line after two reads of the folder: a repeated read does not report the same
        // entry again.
        EXPECT_EQ(linesNaming(specials[i]), 1);
        EXPECT_FALSE(FileStamp::ofPath(cachePath(specials[i].id)).isRegular());
    }

    // Searches go on as usual, those of the special entries' links too.
    store.fetchAllFavicons();
    waitForFetches(store);
    EXPECT_EQ(store.link(later.id)->faviconData, icon);
    EXPECT_EQ(readCache(later.id), icon);
    EXPECT_EQ(server.count(QStringLiteral("/cached/")), 0);
    // Grows into the complete list of names the folder may hold at the end.
    QStringList names = {fileNameOf(cached.id), fileNameOf(later.id)};
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(entries[i].name);
        const QString path = cachePath(specials[i].id);
        names << fileNameOf(specials[i].id);
        EXPECT_EQ(store.link(specials[i].id)->faviconData, icon);
        if (entries[i].replacedByFetch) {
            // The name itself is replaced: no link is written through.
            EXPECT_TRUE(FileStamp::ofPath(path).isRegular());
            EXPECT_EQ(readCache(specials[i].id), icon);
            EXPECT_EQ(linesNaming(specials[i]), 1);
        } else {
            // Kept in memory only, and the log says why.
            EXPECT_TRUE(QFileInfo(path).isDir());
            // One line from the first read and a second from the write that could not replace the
            // folder.
            EXPECT_EQ(linesNaming(specials[i]), 2);
        }
    }
    // Had the icon been written through the link, this file outside the favicon folder would now
    // hold the green image.
    EXPECT_EQ(contentsOf(elsewhere + QStringLiteral("/real.png")), outsidePng);
    EXPECT_EQ(FileStamp::ofPath(elsewhere + QStringLiteral("/pipe.png")).kind, FileStamp::Kind::Fifo);
    // No temporary file is left behind, not even by the write that could not take its name.
    names.sort();
    // Hidden and special entries are listed too, so that a leftover temporary file cannot go
    // unnoticed. Both lists are then sorted in the same way, as QDir's own order need not match.
    QStringList found =
        QDir(cacheDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    found.sort();
    EXPECT_EQ(found, names);
}

/// What happens while the icon files are still being read; the addresses whose search is
/// expected then.
struct ReadRaceCase
{
    // Also becomes the last part of the test's name, so it may contain nothing but letters, digits
    // and underscores.
    const char* name;
    // Runs while the pool is held, so no icon file has been read yet. It returns the page targets
    // that should be requested once the read may go on.
    std::function<QStringList(LinkStore&, const TestHttpServer&)> meanwhile;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type; without it the struct would be printed as raw bytes.
void PrintTo(const ReadRaceCase& c, std::ostream* os)
{
    *os << c.name;
}

class LinkStoreFaviconsReadRaceTest : public LinkStoreFaviconsTest,
                                      public ::testing::WithParamInterface<ReadRaceCase>
{};

// On a slow disk the search of every favicon (a second after the start, after an import or
// a sync) comes before the icon files are in: none of the links whose icon is on disk may go
// to the network, however many there are.
TEST_P(LinkStoreFaviconsReadRaceTest, NoLinkWhoseIconIsOnDiskIsSearchedFor)
{
    std::vector<LinkItem> links;
    // Six links are more than the four places for searches, so both running and waiting searches
    // would be caught if they were not called off.
    for (int i = 0; i < 6; ++i) {
        links.push_back(
            webLink(QStringLiteral("p%1").arg(i), server.url(QStringLiteral("/p%1/").arg(i)).toString()));
    }
    const QByteArray icon = pngBytes(Qt::darkCyan);
    for (const LinkItem& link : links) {
        writeCache(fileNameOf(link.id), icon);
    }
    test::seedTree(
        Defaults::instance(),
        {links[0], links[1], test::group(QStringLiteral("g"), {links[2], links[3]}), links[4], links[5]});

    // Has to be taken before the store is built, because the constructor queues the read that is
    // to be held back.
    PoolHold slowDisk;
    LinkStore store(Defaults::instance());
    const QStringList searched = GetParam().meanwhile(store, server);
    // From here on the read can run; its results arrive while the waitFor below turns the event
    // loop.
    slowDisk.release();

    const auto done = [&] {
        if (LinkStoreTestAccess::faviconWorkPending(store)) {
            return false;
        }
        for (const LinkItem& link : links) {
            const LinkItem* node = store.link(link.id);
            // Nodes are looked up by id each time, since an import or setLinks replaces them. A
            // link with a changed address is not waited for, as it will not get the stored icon.
            if (node == nullptr || (node->path == link.path && node->faviconData != icon)) {
                return false;
            }
        }
        return true;
    };
    ASSERT_TRUE(test::waitFor(done));
    QStringList pages;
    for (const QString& target : server.requestedTargets()) {
        // Keeps page requests alone. The search for /moved/ also asks for its fixed icon file and
        // then for the root, which would otherwise blur the comparison.
        if (target.endsWith(u'/') && target != QStringLiteral("/")) {
            pages << target;
        }
    }
    EXPECT_EQ(pages, searched);
    for (const LinkItem& link : links) {
        const LinkItem* node = store.link(link.id);
        ASSERT_NE(node, nullptr);
        // A link whose address changed keeps no icon of its old address.
        EXPECT_EQ(node->faviconData == icon, node->path == link.path) << qPrintable(link.name);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Orders, LinkStoreFaviconsReadRaceTest,
    ::testing::Values(ReadRaceCase{"SearchAskedFirst",
                                   [](LinkStore& store, const TestHttpServer&) {
                                       // The plain case: the request comes before the read has
                                       // finished and has to wait for it, after which no link
                                       // lacks an icon.
                                       store.fetchAllFavicons();
                                       return QStringList();
                                   }},
                      ReadRaceCase{"TreeReplacedByAnImport",
                                   [](LinkStore& store, const TestHttpServer&) {
                                       // Importing the store's own export replaces the nodes but
                                       // keeps ids and addresses, so the icons still being read
                                       // must reach the new nodes.
                                       const QByteArray exported = store.exportJSON().data;
                                       EXPECT_TRUE(
                                           store.importJSON(exported, LinkStore::ImportMode::Replace));
                                       store.fetchAllFavicons();
                                       return QStringList();
                                   }},
                      ReadRaceCase{"TreeReplacedWithANewAddress",
                                   [](LinkStore& store, const TestHttpServer& server) {
                                       std::vector<LinkItem> tree = store.links();
                                       // A reference into the vector, so the address has to be
                                       // changed before the vector is moved into the store.
                                       LinkItem& moved = tree.front();
                                       moved.path = server.url(QStringLiteral("/moved/")).toString();
                                       store.setLinks(std::move(tree));
                                       store.fetchAllFavicons();
                                       // The icon on disk belongs to the old address, so this link
                                       // alone needs a search; the other five still take theirs
                                       // from disk.
                                       return QStringList{QStringLiteral("/moved/")};
                                   }}),
    [](const ::testing::TestParamInfo<ReadRaceCase>& info) { return std::string(info.param.name); });

TEST_F(LinkStoreFaviconsTest, NeededSearchesRunFourAtATimeEachEndLettingTheNextIn)
{
    // The pages answer only when the test lets them go: the searches move on with it, never
    // with the clock.
    Timings::current().fetchIdleTimeoutMs = 600000;
    Timings::current().fetchTotalTimeoutMs = 600000;
    Timings::current().faviconSearchDeadlineMs = 600000;
    HttpRoute page = HttpRoute::ok("<html></html>", "text/html");
    // A held request stays open until the test releases it, so each step of the queue can be
    // examined at rest.
    page.held = true;
    constexpr int total = 7;
    std::vector<LinkItem> links;
    for (int i = 0; i < total; ++i) {
        const QString target = QStringLiteral("/p%1/").arg(i);
        server.route(target, page);
        links.push_back(webLink(QStringLiteral("p%1").arg(i), server.url(target).toString()));
    }
    test::seedTree(Defaults::instance(), links);
    LinkStore store(Defaults::instance());
    ASSERT_TRUE(test::waitFor([&] { return !LinkStoreTestAccess::faviconWorkPending(store); }));
    // Sums the requests for the seven pages alone; the icon files and root pages the searches ask
    // for afterwards are left out.
    const auto pagesAsked = [&] {
        int asked = 0;
        for (int i = 0; i < total; ++i) {
            asked += server.count(QStringLiteral("/p%1/").arg(i));
        }
        return asked;
    };

    store.fetchAllFavicons();
    // With seven links the count in flight includes the waiting ones: at four pages asked it is 7
    // with 3 queued, at five 6 with 2, and at seven 4 with none.
    for (int asked = 4; asked <= total; ++asked) {
        SCOPED_TRACE(asked);
        if (asked > 4) {
            // The page released names no icon, and what its search asks for next is not held, so
            // it runs to its end and frees the place.
            server.releaseHeld(); // one search ends; the next waiting one takes its place
        }
        // Both halves are needed: the total shows that one more page was asked for, and four held
        // requests show that the places are full again and nothing is still moving.
        ASSERT_TRUE(test::waitFor([&] { return pagesAsked() == asked && server.heldCount() == 4; }));
        EXPECT_EQ(LinkStoreTestAccess::faviconsInFlight(store), static_cast<size_t>(total - asked + 4));
        EXPECT_EQ(LinkStoreTestAccess::faviconsQueued(store), static_cast<size_t>(total - asked));
    }
    // The queue is empty by now, so the last four go together.
    server.releaseHeld(4);
    ASSERT_TRUE(test::waitFor([&] { return !LinkStoreTestAccess::faviconWorkPending(store); }));
    // No page was asked for twice on the way through the queue.
    for (int i = 0; i < total; ++i) {
        EXPECT_EQ(server.count(QStringLiteral("/p%1/").arg(i)), 1);
    }
}

} // namespace
} // namespace marbletray
