/*
 * Checks the history that ClipboardManager keeps: what it records, refuses, reorders, evicts and
 * writes back, and what becomes of the image files. Most tests put data on the clipboard and call
 * checkNow; others rely on the clipboard's own report or on polling. Small content is recorded at
 * once, while large content goes to a worker whose result may arrive too late to count. The
 * remaining tests use the image cache alone, for its permissions, links and default folder.
 * Settings, debug mode, session and application events are shared by the process, so the fixture
 * puts the manager into a known state before each test.
 */
#include "widgets/ClipboardManager.h"

#include "model/DebugModeManager.h"
#include "platform/AppEvents.h"
#include "platform/desktop/Clipboard.h"
#include "platform/desktop/Session.h"
#include "platform/settings/Defaults.h"
#include "support/Images.h"
#include "support/LogCapture.h"
#include "support/MimeData.h"
#include "support/TempEnvironment.h"
#include "support/Waits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace marbletray;

namespace {

using marbletray::test::textMimeData;

// One flat colour compresses to so few bytes that even a side of 400 is detected without the
// worker.
QMimeData* png(QColor color, int side = 8)
{
    auto* data = new QMimeData;
    data->setData(QStringLiteral("image/png"), test::pngBytes(color, side, side));
    return data;
}

// Uses lstat, so a link would be judged by itself and not by its target. The -1 on failure cannot
// equal a real mode.
int modeOf(const QString& path)
{
    struct stat info
    {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    // Drops the file type and keeps the permissions with the setuid, setgid and sticky bits.
    return int(info.st_mode & 07777);
}

class ClipboardManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Debug mode has its own set of settings, so it must be off before the normal switch is
        // set and read.
        DebugModeManager::shared().disableDebugMode();
        Defaults::instance().setValue(QStringLiteral("ClipboardEnabled"), true);
        manager = std::make_unique<ClipboardManager>(Defaults::instance(), clipboard, cache);
        // Takes whatever is on the clipboard now as already seen.
        manager->startMonitoring();
    }
    void TearDown() override
    {
        // The manager goes before debug mode is switched off, so it does not react to that change.
        manager.reset();
        DebugModeManager::shared().disableDebugMode();
    }

    // The explicit check makes small content appear in the history at once, without waiting for a
    // report.
    void copy(QMimeData* data)
    {
        clipboard.setMimeData(data);
        manager->checkNow();
    }
    // Lists the ids from newest to oldest, as the history holds them.
    QStringList ids() const
    {
        QStringList list;
        for (const ClipboardEntry& entry : manager->clipboardHistory())
            list << entry.id;
        return list;
    }

    // Declared first, so it is set up before the other members and torn down after them.
    test::TempEnvironment env;
    QTemporaryDir runtime;
    ClipboardImageCache cache{runtime.filePath(QStringLiteral("marbletray/clipboard"))};
    Clipboard clipboard;
    std::unique_ptr<ClipboardManager> manager;
};

TEST_F(ClipboardManagerTest, whatIsOnTheClipboardAtStartIsNotRecorded)
{
    clipboard.setMimeData(textMimeData(QStringLiteral("before")));
    // Monitoring starts again with the text in place, which makes it the starting point and not a
    // new copy.
    manager->startMonitoring();
    manager->checkNow();
    EXPECT_TRUE(manager->clipboardHistory().empty());
    copy(textMimeData(QStringLiteral("after")));
    EXPECT_EQ(ids(), QStringList{QStringLiteral("plain:after")});
}

TEST_F(ClipboardManagerTest, aRepeatedCopyMovesToTheFront)
{
    copy(textMimeData(QStringLiteral("one")));
    copy(textMimeData(QStringLiteral("two")));
    // The id is made from the trimmed text, so this is the same entry as "one" and moves up
    // instead of being added.
    copy(textMimeData(QStringLiteral("  one\n")));
    EXPECT_EQ(ids(), (QStringList{QStringLiteral("plain:one"), QStringLiteral("plain:two")}));
    // The payload keeps the text as copied.
    EXPECT_EQ(std::get<ClipboardPayload::Plain>(manager->clipboardHistory().front().payload.value).text,
              QStringLiteral("  one\n"));
}

TEST_F(ClipboardManagerTest, theEleventhEntryEvictsTheOldestAndItsFile)
{
    copy(png(Qt::red));
    ASSERT_EQ(cache.fileNames().size(), 1);
    // One image and nine texts fill the history to its limit of ten, with the image as the oldest.
    for (int i = 0; i < 9; ++i)
        copy(textMimeData(QStringLiteral("text %1").arg(i)));
    EXPECT_EQ(manager->clipboardHistory().size(), 10u);
    EXPECT_EQ(cache.fileNames().size(), 1);
    // The entry over the limit pushes out the image, and its cached file must go with it.
    copy(textMimeData(QStringLiteral("eleventh")));
    EXPECT_EQ(manager->clipboardHistory().size(), 10u);
    EXPECT_EQ(ids().front(), QStringLiteral("plain:eleventh"));
    EXPECT_FALSE(ids().last().startsWith(QLatin1String("image:")));
    EXPECT_TRUE(cache.fileNames().isEmpty());
}

TEST_F(ClipboardManagerTest, secretCopiesAreNeverRecorded)
{
    auto* hinted = textMimeData(QStringLiteral("hunter2"));
    // For this type the value decides: "secret" blocks the copy, another value does not. The two
    // types below block it merely by being present.
    hinted->setData(QStringLiteral("x-kde-passwordManagerHint"), "secret");
    copy(hinted);
    auto* concealed = textMimeData(QStringLiteral("pin"));
    concealed->setData(QStringLiteral("org.nspasteboard.ConcealedType"), QByteArray());
    copy(concealed);
    auto* transient = textMimeData(QStringLiteral("otp"));
    transient->setData(QStringLiteral("org.nspasteboard.TransientType"), QByteArray());
    copy(transient);
    // A second look must not pick up the refused content either.
    manager->checkNow();
    EXPECT_TRUE(manager->clipboardHistory().empty());
    // A hint of another value is not a secret.
    auto* other = textMimeData(QStringLiteral("visible"));
    other->setData(QStringLiteral("x-kde-passwordManagerHint"), "public");
    copy(other);
    EXPECT_EQ(ids(), QStringList{QStringLiteral("plain:visible")});
}

TEST_F(ClipboardManagerTest, nothingIsRecordedWhileDisabled)
{
    // An image, so that there is a cached file whose removal can be checked.
    copy(png(Qt::red));
    // The spies start after the copy, so they count only the signals caused by the switch.
    QSignalSpy changed(&AppEvents::instance(), &AppEvents::clipboardChanged);
    QSignalSpy syncable(&AppEvents::instance(), &AppEvents::syncableSettingsChanged);
    // Switching off clears the history, deletes the files, stops the monitoring and emits each of
    // the two signals once.
    manager->setIsEnabled(false);
    EXPECT_TRUE(manager->clipboardHistory().empty());
    EXPECT_TRUE(cache.fileNames().isEmpty());
    EXPECT_FALSE(manager->isMonitoring());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(syncable.count(), 1);

    copy(textMimeData(QStringLiteral("while off"))); // the menu's check
    EXPECT_TRUE(manager->clipboardHistory().empty());
    // What was copied while the manager was off counts as seen once it is on again, so the next
    // check records nothing.
    manager->setIsEnabled(true);
    manager->checkNow();
    EXPECT_TRUE(manager->clipboardHistory().empty());
}

TEST_F(ClipboardManagerTest, sleepingScreensStopTheMonitoring)
{
    EXPECT_TRUE(manager->isMonitoring());
    Q_EMIT Session::instance().screensDidSleep();
    EXPECT_FALSE(manager->isMonitoring());
    // Calls checkNow directly, which must record nothing while the screens sleep.
    copy(textMimeData(QStringLiteral("locked")));
    Q_EMIT Session::instance().screensDidWake();
    EXPECT_TRUE(manager->isMonitoring());
    // Waking does not make up for the missed copy: the content is taken as already seen.
    manager->checkNow();
    EXPECT_TRUE(manager->clipboardHistory().empty());
}

TEST_F(ClipboardManagerTest, eachReportedCopyIsRecordedAsItHappens)
{
    // No menu is opened and nothing polls: the clipboard's own report is enough, so a copy
    // followed by another before any look is not lost.
    clipboard.setMimeData(textMimeData(QStringLiteral("first")));
    ASSERT_TRUE(test::waitFor([&] { return ids() == QStringList{QStringLiteral("plain:first")}; }))
        << ids().join(u' ').toStdString();
    // Set only after the first copy has been recorded, so both must be in the history, newest
    // first.
    clipboard.setMimeData(textMimeData(QStringLiteral("second")));
    ASSERT_TRUE(test::waitFor([&] {
        return ids() == QStringList{QStringLiteral("plain:second"), QStringLiteral("plain:first")};
    })) << ids().join(u' ').toStdString();
    EXPECT_FALSE(manager->isPolling());
}

TEST_F(ClipboardManagerTest, aPollRunsOnlyWhileAMenuIsOpenWhereChangesGoUnreported)
{
    // A short interval, so the poll further down comes round quickly.
    manager->setPollInterval(10);
    EXPECT_FALSE(manager->isPolling()) << "the platform reports every change";
    manager->setMenuOpen(true);
    EXPECT_FALSE(manager->isPolling()) << "the platform reports every change";
    manager->setMenuOpen(false);

    clipboard.setReportsChangesForTesting(false);
    // Even without change reports, monitoring alone starts no poll; an open menu is needed as
    // well.
    manager->startMonitoring();
    EXPECT_FALSE(manager->isPolling()) << "no menu is open";
    manager->setMenuOpen(true);
    EXPECT_TRUE(manager->isPolling());
    {
        // A change the manager does not hear of: the poll finds it.
        const QSignalBlocker unreported(&clipboard);
        clipboard.setMimeData(textMimeData(QStringLiteral("polled")));
    }
    ASSERT_TRUE(test::waitFor([&] { return ids() == QStringList{QStringLiteral("plain:polled")}; }))
        << ids().join(u' ').toStdString();
    manager->setMenuOpen(false);
    EXPECT_FALSE(manager->isPolling());
    manager->setMenuOpen(true);
    // Sleep ends the poll although the menu is still open.
    Q_EMIT Session::instance().screensDidSleep();
    EXPECT_FALSE(manager->isPolling());
}

TEST_F(ClipboardManagerTest, largeContentIsDetectedOnTheWorker)
{
    copy(png(Qt::red, 400)); // small: at once
    EXPECT_EQ(manager->clipboardHistory().size(), 1u);
    // 300000 ASCII letters are enough for the worker, so the history stays at one entry until the
    // result is back.
    copy(textMimeData(QString(300000, QLatin1Char('a'))));
    EXPECT_EQ(manager->pendingDetections(), 1);
    EXPECT_EQ(manager->clipboardHistory().size(), 1u);
    ASSERT_TRUE(test::waitFor([&] { return manager->clipboardHistory().size() == 2u; }))
        << manager->clipboardHistory().size();
}

TEST_F(ClipboardManagerTest, aStaleBackgroundResultIsDroppedWithItsFile)
{
    // A noise image big enough (in bytes) for the worker.
    QImage noise(400, 400, QImage::Format_RGB32);
    QRandomGenerator random(42);
    // Random pixels hardly compress: 400 × 400 pixels of 3 bytes are about 480000 bytes. The fixed
    // seed gives the same image on each run.
    for (int y = 0; y < noise.height(); ++y) {
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, random.generate() | 0xFF000000u);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    noise.save(&buffer, "PNG");
    // Below this size the detection would finish at once and there would be no late result to
    // test.
    ASSERT_GE(bytes.size(), ClipboardManager::asyncDetectionThresholdBytes);
    auto* data = new QMimeData;
    data->setData(QStringLiteral("image/png"), bytes);

    copy(data);
    ASSERT_EQ(manager->pendingDetections(), 1);
    // Cleared before the result is back: the result is stale.
    manager->setIsEnabled(false);
    // Switched on again, so the result arrives at an enabled manager. It must still be dropped,
    // because it belongs to the time before the clearing.
    manager->setIsEnabled(true);
    ASSERT_TRUE(test::waitFor([&] { return manager->pendingDetections() == 0; }))
        << manager->pendingDetections();
    EXPECT_TRUE(manager->clipboardHistory().empty());
    // The dropped result must not leave an image file behind that no entry refers to.
    EXPECT_TRUE(cache.fileNames().isEmpty());
}

TEST_F(ClipboardManagerTest, aNewerCopyWinsOverALateResult)
{
    copy(textMimeData(QString(300000, QLatin1Char('b'))));
    ASSERT_EQ(manager->pendingDetections(), 1);
    // Small enough to be recorded while the large text is still with the worker. The late result
    // is then dropped altogether, not placed behind the newer entry.
    copy(textMimeData(QStringLiteral("newer")));
    ASSERT_TRUE(test::waitFor([&] { return manager->pendingDetections() == 0; }))
        << manager->pendingDetections();
    EXPECT_EQ(ids(), QStringList{QStringLiteral("plain:newer")});
}

TEST_F(ClipboardManagerTest, writeBackPutsTheEntryBackAndMovesItToTheFront)
{
    copy(png(Qt::red));
    const QString imageId = ids().front();
    copy(textMimeData(QStringLiteral("later")));
    ASSERT_TRUE(manager->writeBack(imageId));
    EXPECT_EQ(ids().front(), imageId);
    // Still two entries and, below, one file: writing back moves the entry and does not record a
    // new copy.
    EXPECT_EQ(ids().size(), 2);
    EXPECT_EQ(cache.fileNames().size(), 1);
    EXPECT_TRUE(clipboard.formats().contains(QStringLiteral("image/png")));

    ASSERT_TRUE(manager->writeBack(QStringLiteral("plain:later")));
    EXPECT_EQ(clipboard.text(), QStringLiteral("later"));
    // An id that is not in the history is refused.
    EXPECT_FALSE(manager->writeBack(QStringLiteral("plain:unknown")));
}

TEST_F(ClipboardManagerTest, writeBackWithAVanishedFileKeepsTheClipboard)
{
    copy(png(Qt::red));
    // A copy, because the failed write-back removes the entry from the history before the test
    // ends.
    const ClipboardEntry image = manager->clipboardHistory().front();
    copy(textMimeData(QStringLiteral("current")));
    // Deletes the file without telling the manager, so the entry still looks usable.
    QFile::remove(std::get<ClipboardPayload::Image>(image.payload.value).filePath);
    const qint64 before = clipboard.changeCount();

    test::LogCapture capture;
    // The file has to be read before the clipboard is touched. On failure the current content
    // stays, the dead entry leaves the history and one message is logged.
    EXPECT_FALSE(manager->writeBack(image.id));
    EXPECT_EQ(clipboard.changeCount(), before);
    EXPECT_EQ(clipboard.text(), QStringLiteral("current"));
    EXPECT_EQ(ids(), QStringList{QStringLiteral("plain:current")});
    EXPECT_EQ(capture.messages(QStringLiteral("Clipboard")).size(), 1);
}

TEST_F(ClipboardManagerTest, debugModeReloadsTheSettings)
{
    copy(textMimeData(QStringLiteral("kept?")));
    // Started after the copy, so the counts below come from the change of mode alone.
    QSignalSpy changed(&AppEvents::instance(), &AppEvents::clipboardChanged);
    QSignalSpy syncable(&AppEvents::instance(), &AppEvents::syncableSettingsChanged);
    // The manager takes over the debug values at once: it is off, its icon is purple and its
    // history is emptied.
    DebugModeManager::shared().enableDebugMode();
    EXPECT_FALSE(manager->isEnabled());
    EXPECT_EQ(manager->iconColor(), QStringLiteral("purple"));
    EXPECT_EQ(changed.count(), 4);
    // Only the switch differs between the two sets (the store takes no date from a switch).
    EXPECT_EQ(syncable.count(), 1);
    EXPECT_TRUE(manager->clipboardHistory().empty());
    // Debug values are stored under keys of their own, with a prefix.
    EXPECT_EQ(Defaults::instance().stringValue(QStringLiteral("debug_ClipboardIconColor")),
              QStringLiteral("purple"));
}

TEST(ClipboardImageCacheTest, privateFolderAndFiles)
{
    QTemporaryDir runtime;
    ClipboardImageCache cache(runtime.filePath(QStringLiteral("marbletray/clipboard")));
    // Nothing has created the folder yet: write makes both levels itself, each open to the owner
    // only.
    const std::optional<QString> file = cache.write("bytes", QStringLiteral("png"));
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(modeOf(cache.folder()), 0700);
    EXPECT_EQ(modeOf(runtime.filePath(QStringLiteral("marbletray"))), 0700);
    EXPECT_EQ(modeOf(*file), 0600);
    // The name is an upper-case UUID followed by the given extension.
    EXPECT_TRUE(QFileInfo(*file).fileName().contains(QRegularExpression(
        QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.png$"))));
    cache.reset();
    EXPECT_TRUE(cache.fileNames().isEmpty());
}

TEST(ClipboardImageCacheTest, aPlantedSymlinkIsRefused)
{
    QTemporaryDir runtime;
    QTemporaryDir elsewhere;
    QDir(runtime.path()).mkpath(QStringLiteral("marbletray"));
    // The place of the cache folder is taken by a link to another directory.
    ASSERT_TRUE(QFile::link(elsewhere.path(), runtime.filePath(QStringLiteral("marbletray/clipboard"))));
    ClipboardImageCache cache(runtime.filePath(QStringLiteral("marbletray/clipboard")));
    // A link is not accepted as the folder, even though it leads to a real directory.
    EXPECT_FALSE(cache.ensureFolder());
    // Started after ensureFolder, so only the message of the failed write is counted.
    test::LogCapture capture;
    EXPECT_FALSE(cache.write("bytes", QStringLiteral("png")).has_value());
    // Nothing may have been written through the link.
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
    EXPECT_EQ(capture.count(QStringLiteral("Failed to write clipboard image to cache: ")), 1);

    // A planted link to a file inside a good folder is never read nor followed.
    QTemporaryDir other;
    ClipboardImageCache good(other.filePath(QStringLiteral("marbletray/clipboard")));
    ASSERT_TRUE(good.ensureFolder());
    const QString secret = elsewhere.filePath(QStringLiteral("secret"));
    QFile f(secret);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("secret");
    f.close();
    // The link lies where cached images lie and has a fitting name, so only its being a link can
    // give it away.
    const QString link = good.folder() + QStringLiteral("/planted.png");
    ASSERT_TRUE(QFile::link(secret, link));
    EXPECT_FALSE(good.read(link).has_value());
    // The reset deletes the link itself and must leave the file it points to.
    good.reset();
    EXPECT_TRUE(QFile::exists(secret));
    // exists() follows links and is false for one whose target is gone, so the link itself is
    // asked for as well.
    EXPECT_FALSE(QFileInfo::exists(link) || QFileInfo(link).isSymLink());
}

TEST(ClipboardImageCacheTest, defaultFolderIsUnderTheRuntimeDirectory)
{
    QTemporaryDir runtime;
    // Limits the folder to its owner, as is required of an XDG runtime directory.
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    EXPECT_EQ(ClipboardImageCache::defaultFolder(), runtime.path() + QStringLiteral("/marbletray/clipboard"));
    qputenv("XDG_RUNTIME_DIR", saved);
}

} // namespace
