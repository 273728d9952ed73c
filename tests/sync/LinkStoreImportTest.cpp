#include "model/DebugModeManager.h"
#include "model/LinkStore.h"
#include "platform/AppEvents.h"
#include "platform/Timings.h"
#include "platform/look/PlainText.h"
#include "platform/settings/Defaults.h"
#include "support/Dates.h"
#include "support/InstalledStrings.h"
#include "support/LargeExports.h"
#include "support/LinkTrees.h"
#include "support/LogCapture.h"
#include "support/TempEnvironment.h"
#include "support/TemporaryNameHook.h"
#include "sync/BackupAhead.h"
#include "sync/ExportCoding.h"
#include "sync/PreparedImport.h"
#include "sync/SyncTestAccess.h"
#include "widgets/ClipboardManager.h"
#include "widgets/WidgetOrderManager.h"

#include <QDir>
#include <QRegularExpression>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <thread>

namespace marbletray {
namespace {

using test::FakeClock;
using test::names;

using test::t0;

LinkItem link(const QString& name, LinkType type = LinkType::Url,
              const QString& path = QStringLiteral("https://a.org"))
{
    LinkItem item;
    item.id = QUuid::createUuid();
    item.name = name;
    item.path = path;
    item.type = type;
    item.stableId = name;
    item.createdAt = item.modifiedAt = t0;
    if (type == LinkType::Group) {
        item.children = std::vector<LinkItem>{};
    }
    return item;
}

LinkItem nested(int levels)
{
    LinkItem leaf = link(QStringLiteral("leaf"));
    for (int i = 1; i < levels; ++i) {
        LinkItem g = link(QStringLiteral("g%1").arg(i), LinkType::Group, QString());
        g.children = std::vector<LinkItem>{leaf};
        leaf = g;
    }
    return leaf;
}

QByteArray document(const std::vector<LinkItem>& links, qint64 version = 6)
{
    ExportData d;
    d.version = version;
    d.appVersion = QStringLiteral("1.0");
    d.appBuild = QStringLiteral("1");
    d.exportDate = t0;
    d.links = links;
    d.lastModifiedBy = QStringLiteral("Other machine");
    return ExportCoding::encode(d, LinkCoding::exportEncoder());
}

class LinkStoreImportTest : public ::testing::Test
{
protected:
    void SetUp() override { DebugModeManager::shared().disableDebugMode(); }

    test::TempEnvironment env;
    FakeClock::Guard clock = FakeClock::install(t0.addDays(1));
    Defaults& defaults = Defaults::instance();
    LinkStore store{defaults};
};

TEST_F(LinkStoreImportTest, Validation)
{
    struct Case
    {
        const char* what;
        LinkItem link;
        bool valid;
    };
    LinkItem emptyNameBelow = link(QStringLiteral("G"), LinkType::Group, QString());
    emptyNameBelow.children = std::vector<LinkItem>{link(QString())};
    const Case cases[] = {
        {"ten levels", nested(10), true},
        {"eleven levels", nested(11), false},
        {"note without path", link(QStringLiteral("n"), LinkType::Note, QString()), true},
        {"group without path", link(QStringLiteral("g"), LinkType::Group, QString()), true},
        {"address without path", link(QStringLiteral("u"), LinkType::Url, QString()), false},
        {"file without path", link(QStringLiteral("f"), LinkType::File, QString()), false},
        {"empty name below", emptyNameBelow, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LinkStoreTestAccess::isValidLink(c.link), c.valid);
    }
}

TEST_F(LinkStoreImportTest, EveryOutsideTreeIsValidatedABareArrayToo)
{
    const std::vector<LinkItem> links{link(QStringLiteral("ok")), nested(11),
                                      link(QStringLiteral("u"), LinkType::Url, QString())};
    for (const QByteArray& data :
         {document(links), LinkCoding::encodeLinks(links, LinkCoding::exportEncoder())}) {
        const auto result = store.importJSON(data, LinkStore::ImportMode::Replace);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->importedCount, 1);
        EXPECT_EQ(result->skippedCount, 2);
        EXPECT_EQ(names(store.links()), QStringList{QStringLiteral("ok")});
    }
}

TEST_F(LinkStoreImportTest, ABranchDeeperThanATreeHoldsCostsOnlyItsLinkAndIsKept)
{
    store.addLink(link(QStringLiteral("mine")));
    // One branch below the deepest level a tree holds, beside two links that pass.
    LinkItem bottom = link(QStringLiteral("bottom"), LinkType::Group, QString());
    bottom.children = std::vector<LinkItem>{link(QStringLiteral("too deep"))};
    const LinkItem deep = test::chainTo(LinkItem::maxTreeDepth, bottom);
    const std::vector<LinkItem> links{link(QStringLiteral("ok")), deep, link(QStringLiteral("ok too"))};
    for (const QByteArray& data :
         {document(links), LinkCoding::encodeLinks(links, LinkCoding::exportEncoder())}) {
        QDir(LinkStore::backupFolder()).removeRecursively();
        LinkStore::ImportError error;
        const auto result = store.importJSON(data, LinkStore::ImportMode::Merge, &error);
        ASSERT_TRUE(result) << error.message.toStdString();
        // The link that held it lies too deep for an import: skipped and reported as such.
        EXPECT_EQ(result->importedCount, 2);
        EXPECT_EQ(result->skippedCount, 1);
        EXPECT_TRUE(test::byName(store.links(), QStringLiteral("ok")));
        EXPECT_FALSE(test::byName(store.links(), QStringLiteral("too deep")));

        // The branch is kept beside the backups, as a document that imports it back.
        const QStringList kept =
            QDir(LinkStore::backupFolder()).entryList({QStringLiteral("marbletray-too-deep-*.mtexport")});
        ASSERT_EQ(kept.size(), 1);
        QFile file(LinkStore::backupFolder() + QLatin1Char('/') + kept.first());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const auto back = store.importJSON(file.readAll(), LinkStore::ImportMode::Merge);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->importedCount, 1);
        EXPECT_TRUE(test::byName(store.links(), QStringLiteral("too deep")));
        store.setLinks({link(QStringLiteral("mine"))});
    }

    // Where the branch cannot be kept, nothing is imported.
    QDir(LinkStore::backupFolder()).removeRecursively();
    QFile blocker(LinkStore::backupFolder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    LinkStore::ImportError error;
    EXPECT_FALSE(store.importJSON(document(links), LinkStore::ImportMode::Merge, &error));
    EXPECT_TRUE(error.message.contains(QLatin1String("backup"))) << error.message.toStdString();
    EXPECT_EQ(names(store.links()), QStringList{QStringLiteral("mine")});
}

TEST_F(LinkStoreImportTest, ErrorsChangeNothingAndNameTheirForm)
{
    store.addLink(test::webLink(QStringLiteral("kept")));
    struct Case
    {
        const char* what;
        QByteArray data;
        const char* errorHolds;
    };
    QByteArray badType = document({link(QStringLiteral("x"))});
    badType.replace("\"url\"", "\"alias\"");
    const Case cases[] = {
        {"document with an unknown kind", badType, "links[0]"},
        {"array with an unknown kind", R"([{"name":"n","path":"p","type":"alias"}])", "[0]"},
        {"broken JSON", "{", ""},
        {"neither", "42", "export document"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LinkStore::ImportError error;
        EXPECT_FALSE(store.importJSON(c.data, LinkStore::ImportMode::Replace, &error));
        EXPECT_TRUE(error.message.contains(QLatin1String(c.errorHolds))) << error.message.toStdString();
        EXPECT_EQ(names(store.links()), QStringList{QStringLiteral("kept")});
    }
}

TEST_F(LinkStoreImportTest, ReplaceBacksUpTombstonesAndRestores)
{
    store.addLink(link(QStringLiteral("old")));
    store.addLink(link(QStringLiteral("back")));
    // "back" was deleted once and the tombstone is still about.
    store.removeLink(store.links().back());
    const QByteArray before = store.exportJSON().data;

    LinkItem note = link(QStringLiteral("back"), LinkType::Note, QStringLiteral("brisknote://X"));
    note.noteContent = QStringLiteral("restored");
    QSignalSpy notes(&AppEvents::instance(), &AppEvents::noteContentDidChange);
    const auto result = store.importJSON(document({note}, 7), LinkStore::ImportMode::Replace);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->importedCount, 1);
    EXPECT_TRUE(result->hasVersionMismatch);
    EXPECT_EQ(notes.count(), 1);

    // The backup is the export of the state before.
    const QStringList backups = QDir(LinkStore::backupFolder()).entryList({QStringLiteral("*.mtexport")});
    ASSERT_EQ(backups.size(), 1);
    QFile file(LinkStore::backupFolder() + QLatin1Char('/') + backups.first());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);

    // "old" is tombstoned now; the restored note lost its tombstone and is dated now.
    EXPECT_EQ(store.deletedTombstones().at(QStringLiteral("old")), clock->now());
    EXPECT_FALSE(store.deletedTombstones().contains(QStringLiteral("back")));
    EXPECT_EQ(store.links().front().modifiedAt, clock->now());

    // A sync file that still carries the old tombstone does not delete it again.
    const auto merged =
        store.autoMergeLinks(store.links(), {}, {{QStringLiteral("back"), clock->now().addSecs(-60)}});
    EXPECT_EQ(names(merged), QStringList{QStringLiteral("back")});
    // The file's machine is no change of the sync file.
    QCoreApplication::processEvents();
    EXPECT_FALSE(store.lastSyncedFromDevice());
}

TEST_F(LinkStoreImportTest, TheBackupIsForTheUserAlone)
{
    store.addLink(link(QStringLiteral("secret note")));
    // A folder left open by an earlier version is closed again.
    ASSERT_TRUE(QDir().mkpath(LinkStore::backupFolder()));
    ASSERT_TRUE(QFile::setPermissions(
        LinkStore::backupFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                       QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
    ASSERT_TRUE(store.importJSON(document({link(QStringLiteral("theirs"))}), LinkStore::ImportMode::Replace));

    const QStringList backups = QDir(LinkStore::backupFolder()).entryList({QStringLiteral("*.mtexport")});
    ASSERT_EQ(backups.size(), 1);
    struct stat folder
    {};
    ASSERT_EQ(::stat(QFile::encodeName(LinkStore::backupFolder()).constData(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 07777, 0700u);
    struct stat file
    {};
    const QString path = LinkStore::backupFolder() + QLatin1Char('/') + backups.first();
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &file), 0);
    EXPECT_EQ(file.st_mode & 07777, 0600u);
}

/// A file the program writes into the backup folder.
struct BackupWriterCase
{
    const char* name;
    /// Makes the file; false when it failed.
    std::function<bool(LinkStore&)> write;
};

class LinkStoreBackupFolderLinkTest : public LinkStoreImportTest,
                                      public ::testing::WithParamInterface<BackupWriterCase>
{};

// The user moved the backup folder to a folder of their own and linked to it: that folder
// keeps the mode they gave it; each file written into it is for the user alone.
TEST_P(LinkStoreBackupFolderLinkTest, AFolderOfTheUsersKeepsItsModeAndTheFilesArePrivate)
{
    store.addLink(link(QStringLiteral("secret note")));
    const QString users = env.filesDir() + QStringLiteral("/my backups");
    ASSERT_TRUE(QDir().mkpath(users));
    ASSERT_EQ(::chmod(QFile::encodeName(users).constData(), 0755), 0);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(LinkStore::backupFolder()).absolutePath()));
    ASSERT_TRUE(QFile::link(users, LinkStore::backupFolder()));

    ASSERT_TRUE(GetParam().write(store));

    struct stat folder
    {};
    ASSERT_EQ(::stat(QFile::encodeName(users).constData(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 07777, 0755u);
    const QStringList files = QDir(users).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    ASSERT_EQ(files.size(), 1) << files.join(QStringLiteral(", ")).toStdString();
    struct stat file
    {};
    ASSERT_EQ(::lstat(QFile::encodeName(users + QLatin1Char('/') + files.first()).constData(), &file), 0);
    EXPECT_EQ(file.st_mode & 07777, 0600u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LinkStoreBackupFolderLinkTest,
    ::testing::Values(BackupWriterCase{"ReplaceBackup",
                                       [](LinkStore& store) {
                                           return store
                                               .importJSON(document({link(QStringLiteral("theirs"))}),
                                                           LinkStore::ImportMode::Replace)
                                               .has_value();
                                       }},
                      BackupWriterCase{"BackupWrittenAhead",
                                       [](LinkStore& store) {
                                           BackupAhead ahead = BackupAhead::take(store);
                                           ahead.expectWork();
                                           ahead.write();
                                           return ahead.keepIfCurrent(store).has_value();
                                       }},
                      BackupWriterCase{"BranchKeptAside",
                                       [](LinkStore& store) {
                                           return store
                                                      .importJSON(
                                                          document({nested(int(LinkItem::maxTreeDepth) + 2)}),
                                                          LinkStore::ImportMode::Merge)
                                                      .has_value() &&
                                                  store.keptAsideFiles().size() == 1;
                                       }}),
    [](const auto& info) { return std::string(info.param.name); });

// The backup's write and the replace's plan run apart: an answer waits for both, however
// they end.
TEST_F(LinkStoreImportTest, AnAnswerWaitsForTheBackupAndThePlanAlike)
{
    store.addLink(link(QStringLiteral("mine")));
    const PreparedImport prepared = PreparedImport::read(document({link(QStringLiteral("theirs"))}));
    BackupAhead ahead = BackupAhead::take(store);
    ahead.expectWork();
    ahead.expectWork();
    ahead.write();
    std::thread planner([&ahead, &prepared] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ahead.planReplace(prepared.links);
        ahead.endWork();
    });
    std::optional<ReplacePlan> plan;
    EXPECT_TRUE(ahead.keepIfCurrent(store, &plan).has_value()) << "the backup written is kept";
    EXPECT_TRUE(plan.has_value()) << "the plan that ended after the write is handed over";
    planner.join();
}

// The user is asked while the backup a replace needs is still being written: an answer that
// comes first waits for that write and keeps its file, and one that needs no backup leaves
// none behind once the write ends.
TEST_F(LinkStoreImportTest, AnAnswerGivenWhileTheBackupIsWrittenWaitsForIt)
{
    store.addLink(link(QStringLiteral("mine")));
    const QByteArray before = store.exportJSON().data;
    const auto folderContents = [] {
        return QDir(LinkStore::backupFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    };
    for (const bool replace : {true, false}) {
        SCOPED_TRACE(replace ? "replace" : "cancel");
        BackupAhead ahead = BackupAhead::take(store);
        ahead.expectWork();
        // The write starts once this thread is asleep: waiting for it, in the answer. An
        // answer that did not wait sleeps all the same, in the join below.
        std::thread writer([&ahead, answering = ::gettid()] {
            QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(answering));
            const auto asleep = [&stat] {
                if (!stat.open(QIODevice::ReadOnly)) {
                    return true;
                }
                const QByteArray text = stat.readAll();
                stat.close();
                const qsizetype state = text.lastIndexOf(')') + 2; // after "pid (name) "
                return state > 1 && state < text.size() && text[state] == 'S';
            };
            while (!asleep()) {
                std::this_thread::yield();
            }
            ahead.write();
        });
        if (replace) {
            LinkStore::ImportError error;
            ASSERT_TRUE(store.importPrepared(PreparedImport::read(document({link(QStringLiteral("theirs"))})),
                                             LinkStore::ImportMode::Replace, &error, &ahead))
                << error.message.toStdString();
        } else {
            ahead.discard();
        }
        writer.join();
        const QStringList files = folderContents();
        if (replace) {
            ASSERT_EQ(files.size(), 1) << files.join(u' ').toStdString();
            QFile file(LinkStore::backupFolder() + QLatin1Char('/') + files.first());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), before);
            QDir(LinkStore::backupFolder()).remove(files.first());
        } else {
            EXPECT_EQ(files, QStringList());
        }
    }
}

// The content hash of the store's state, as an export of it holds it.
QString contentHashOfStore(const LinkStore& store)
{
    ExportData document = store.unencodedExport();
    document.links = LinkStore::makePortable(document.links);
    return LinkStore::contentHash(document);
}

// The backups in the backup folder, hidden files included.
QStringList backupFolderEntries()
{
    return QDir(LinkStore::backupFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

// A replace keeps its backup, written ahead or at once, and it reads back as the tree it
// replaces, whatever the tree's shape: one big folder first among them.
TEST_F(LinkStoreImportTest, TheBackupOfAReplaceReadsBackAsTheTreeItReplaces)
{
    LinkItem big = link(QStringLiteral("big"), LinkType::Group, QString());
    for (int n = 0; n < 6000; ++n) {
        big.children->push_back(link(QStringLiteral("member %1").arg(n)));
    }
    store.addLink(big);
    store.addLink(link(QStringLiteral("after")));
    store.addLink(link(QStringLiteral("last")));
    for (const bool ahead : {false, true}) {
        SCOPED_TRACE(ahead ? "written ahead" : "written at once");
        const QString before = contentHashOfStore(store);
        std::optional<BackupAhead> backup;
        if (ahead) {
            backup.emplace(BackupAhead::take(store));
            backup->expectWork();
            backup->write();
        }
        LinkStore::ImportError imported;
        ASSERT_TRUE(store.importPrepared(PreparedImport::read(document({link(QStringLiteral("theirs"))})),
                                         LinkStore::ImportMode::Replace, &imported,
                                         backup ? &*backup : nullptr))
            << imported.message.toStdString();
        QString error;
        const QStringList files = backupFolderEntries();
        ASSERT_EQ(files.size(), 1) << files.join(u' ').toStdString();
        const QString path = LinkStore::backupFolder() + QLatin1Char('/') + files.first();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const std::optional<ExportData> kept =
            ExportCoding::decode(file.readAll(), &error, LinkCoding::DateSource::Own);
        ASSERT_TRUE(kept) << error.toStdString();
        EXPECT_EQ(LinkStore::contentHash(*kept), before);
        ASSERT_TRUE(QFile::remove(path));
        // The tree back for the next round.
        store.setLinks({big, link(QStringLiteral("after")), link(QStringLiteral("last"))});
    }
}

// A tree whose export would not read back (larger than any import reads): no backup, ahead
// nor written again once the answer comes, so nothing is replaced, and the error says why in
// words, as no fault of the file: the limit in MiB, and the note to deal with by its name.
TEST_F(LinkStoreImportTest, AReplaceWhoseBackupDoesNotReadBackReplacesNothing)
{
    const test::InstalledStrings strings;
    store.addLink(test::noteLargerThanAnyExport(QStringLiteral("huge note")));
    const QString before = contentHashOfStore(store);
    test::LogCapture logs;
    BackupAhead backup = BackupAhead::take(store);
    backup.expectWork();
    backup.write();
    LinkStore::ImportError error;
    EXPECT_FALSE(store.importPrepared(PreparedImport::read(document({link(QStringLiteral("theirs"))})),
                                      LinkStore::ImportMode::Replace, &error, &backup));
    EXPECT_EQ(logs.count(QStringLiteral("Sauvegarde non écrite d'avance")), 1);
    EXPECT_TRUE(error.linksTooLarge);
    EXPECT_EQ(error.text("error.import %@"), error.message);
    for (const QString& words :
         {QStringLiteral("This computer’s links and notes take 65 MiB, more than the 64 MiB"),
          QStringLiteral("nothing was replaced"), QStringLiteral("the file itself is fine"),
          // Its rich text is past what the note editor reads: it opens read-only.
          QStringLiteral("The largest note, “") + PlainText::name(QStringLiteral("huge note")) +
              QStringLiteral("”, is too large for the note editor")}) {
        EXPECT_TRUE(error.message.contains(words)) << error.message.toStdString();
    }
    EXPECT_EQ(names(store.links()), QStringList{QStringLiteral("huge note")});
    EXPECT_EQ(contentHashOfStore(store), before);
    EXPECT_TRUE(store.deletedTombstones().empty());
    EXPECT_EQ(backupFolderEntries(), QStringList());
}

/// A copy the program keeps in the backup folder before its original changes.
struct KeptCopy
{
    const char* name;
    /// The name whose temporary files a write of this copy killed before its rename leaves.
    const char* leftoverOf;
    /// Keeps the copy; empty, else why it could not.
    std::function<QString(LinkStore& store)> keep;
};

const KeptCopy keptCopies[] = {
    {"the backup of a replace, written at once", "marbletray-backup-20260101-000000-000.mtexport",
     [](LinkStore& store) {
         LinkStore::ImportError error;
         return store.importJSON(document({link(QStringLiteral("theirs"))}), LinkStore::ImportMode::Replace,
                                 &error)
                    ? QString()
                    : error.message;
     }},
    {"the backup of a replace, written ahead", "marbletray-backup.mtexport",
     [](LinkStore& store) {
         BackupAhead ahead = BackupAhead::take(store);
         ahead.expectWork();
         ahead.write();
         LinkStore::ImportError error;
         return store.importPrepared(PreparedImport::read(document({link(QStringLiteral("theirs"))})),
                                     LinkStore::ImportMode::Replace, &error, &ahead)
                    ? QString()
                    : error.message;
     }},
    {"the copy of a sync file about to be written over",
     "marbletray-sync-replaced-20260101-000000-000.mtexport",
     [](LinkStore&) { return LinkStoreTestAccess::backUpReplacedSyncFile("the sync file as it was"); }},
};

// The files of the backup folder named as copies are kept (hidden temporary names aside).
QStringList keptCopiesInBackupFolder()
{
    return backupFolderEntries().filter(QRegularExpression(QStringLiteral("^[^.]")));
}

// A write into the backup folder first clears what writes killed before their rename left.
TEST_F(LinkStoreImportTest, AWriteIntoTheBackupFolderClearsWhatKilledWritesLeft)
{
    const int maxAge = std::exchange(Timings::current().syncTemporaryMaxAgeMs, 0);
    ASSERT_TRUE(QDir().mkpath(LinkStore::backupFolder()));
    for (const KeptCopy& copy : keptCopies) {
        SCOPED_TRACE(copy.name);
        store.setLinks({link(QStringLiteral("mine"))});
        const QString leftover =
            QStringLiteral(".%1.marbletray-temp-0123456789ab").arg(QLatin1String(copy.leftoverOf));
        QFile planted(LinkStore::backupFolder() + QLatin1Char('/') + leftover);
        ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
        planted.write("half a copy");
        planted.close();
        EXPECT_EQ(copy.keep(store), QString());
        const QStringList entries = backupFolderEntries();
        EXPECT_FALSE(entries.contains(leftover)) << entries.join(u' ').toStdString();
        EXPECT_EQ(keptCopiesInBackupFolder().size(), 1) << entries.join(u' ').toStdString();
        for (const QString& name : entries) {
            QFile::remove(LinkStore::backupFolder() + QLatin1Char('/') + name);
        }
    }
    Timings::current().syncTemporaryMaxAgeMs = maxAge;
}

// Each copy is kept only once the disk gives back what it was to hold, read through the file
// written and under the name it was written at: changed in place, or swapped at its temporary
// name for a FIFO or another file, the copy is not kept, the failure is said, and a replace
// replaces nothing.
TEST_F(LinkStoreImportTest, ACopyIsKeptOnlyAsTheFileWrittenReadsBack)
{
    using Moment = OwnTemporaryFile::Moment;
    const struct
    {
        const char* what;
        Moment moment;
        std::function<void(const QByteArray& temporary)> change;
        const char* says;
    } changes[] = {
        {"changed in place", Moment::Written,
         [](const QByteArray& temporary) { ASSERT_TRUE(test::overwriteInPlace(temporary, "CHANGED")); },
         "does not read back"},
        {"a FIFO put at its name", Moment::Written,
         [](const QByteArray& temporary) {
             ASSERT_EQ(::unlink(temporary.constData()), 0);
             ASSERT_EQ(::mkfifo(temporary.constData(), 0600), 0);
         },
         "was replaced by another entry"},
        {"another file put at its name once read back", Moment::Checked,
         [](const QByteArray& temporary) {
             ASSERT_EQ(::unlink(temporary.constData()), 0);
             QFile other(QFile::decodeName(temporary));
             ASSERT_TRUE(other.open(QIODevice::WriteOnly));
             other.write("another file");
         },
         "was replaced by another entry"},
    };
    for (const KeptCopy& copy : keptCopies) {
        for (const auto& change : changes) {
            SCOPED_TRACE(copy.name);
            SCOPED_TRACE(change.what);
            store.setLinks({link(QStringLiteral("mine"))});
            const QString before = contentHashOfStore(store);
            QString error;
            {
                // Writes into the backup folder alone: the settings may be written meanwhile.
                test::TemporaryNameHook hook(change.moment, [&change](const QByteArray& temporary) {
                    if (QFileInfo(QFile::decodeName(temporary)).absolutePath() == LinkStore::backupFolder()) {
                        change.change(temporary);
                    }
                });
                error = copy.keep(store);
                EXPECT_GE(hook.ran(), 1);
            }
            EXPECT_TRUE(error.contains(QLatin1String(change.says))) << error.toStdString();
            EXPECT_EQ(contentHashOfStore(store), before);
            EXPECT_TRUE(store.deletedTombstones().empty());
            EXPECT_EQ(keptCopiesInBackupFolder(), QStringList());
            for (const QString& name : backupFolderEntries()) {
                QFile::remove(LinkStore::backupFolder() + QLatin1Char('/') + name);
            }
        }
    }
}

TEST_F(LinkStoreImportTest, AFailedBackupReplacesNothing)
{
    store.addLink(link(QStringLiteral("mine")));
    // The backup folder's place is taken by a file.
    QDir().mkpath(QFileInfo(LinkStore::backupFolder()).path());
    QFile blocker(LinkStore::backupFolder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    LinkStore::ImportError error;
    EXPECT_FALSE(
        store.importJSON(document({link(QStringLiteral("theirs"))}), LinkStore::ImportMode::Replace, &error));
    EXPECT_TRUE(error.message.contains(QLatin1String("backup"))) << error.message.toStdString();
    EXPECT_EQ(names(store.links()), QStringList{QStringLiteral("mine")});
    EXPECT_TRUE(store.deletedTombstones().empty());
    // Merge writes no backup and goes ahead.
    EXPECT_TRUE(store.importJSON(document({link(QStringLiteral("theirs"))}), LinkStore::ImportMode::Merge));
}

// Export files carry no favicons: a replace that brings the tree's own links back must not
// leave every web link without its icon until it is fetched again.
TEST_F(LinkStoreImportTest, AReplaceKeepsTheFaviconsOfTheLinksItBringsBack)
{
    LinkItem kept = link(QStringLiteral("kept"), LinkType::Url, QStringLiteral("https://kept.org"));
    kept.faviconData = QByteArray("icon of kept.org");
    LinkItem moved = link(QStringLiteral("moved"), LinkType::Url, QStringLiteral("https://old.org"));
    moved.faviconData = QByteArray("icon of old.org");
    LinkItem group = link(QStringLiteral("group"), LinkType::Group, QString());
    group.children = std::vector<LinkItem>{kept};
    store.setLinks({group, moved});

    // In the file: the same group and link, and the other link with a new address.
    LinkItem keptInFile = kept;
    keptInFile.faviconData.reset();
    LinkItem groupInFile = group;
    groupInFile.children = std::vector<LinkItem>{keptInFile};
    LinkItem movedInFile = moved;
    movedInFile.faviconData.reset();
    movedInFile.path = QStringLiteral("https://new.org");
    ASSERT_TRUE(store.importJSON(document({groupInFile, movedInFile}), LinkStore::ImportMode::Replace));

    ASSERT_EQ(names(store.links()), (QStringList{"group", "moved"}));
    ASSERT_EQ(store.links()[0].children->size(), 1u);
    EXPECT_EQ(store.links()[0].children->front().faviconData, QByteArray("icon of kept.org"));
    EXPECT_FALSE(store.links()[1].faviconData);
}

// What a replace does to the tree is worked out while the user is asked: it holds only while
// the store holds the tree it was worked out on. A tree changed meanwhile is replaced as if
// nothing had been worked out.
TEST_F(LinkStoreImportTest, AReplaceWorkedOutAheadHoldsOnlyForTheTreeItWasWorkedOutOn)
{
    struct Case
    {
        const char* name;
        std::function<void(const LinkItem& group, const LinkItem& gone)> meanwhile;
        QByteArray icon;
        QStringList tombstoned;
    };
    const std::vector<Case> cases{
        {"nothing changed", [](const LinkItem&, const LinkItem&) {}, "icon A", {"gone"}},
        {"an icon came",
         [this](const LinkItem& group, const LinkItem& gone) {
             LinkItem changed = group;
             changed.children->edit().front().faviconData = QByteArray("icon B");
             store.setLinks({changed, gone});
         },
         "icon B",
         {"gone"}},
        {"a link came",
         [this](const LinkItem&, const LinkItem&) { store.addLink(link(QStringLiteral("late"))); },
         "icon A",
         {"gone", "late"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LinkItem kept = link(QStringLiteral("kept"), LinkType::Url, QStringLiteral("https://kept.org"));
        kept.faviconData = QByteArray("icon A");
        LinkItem group = link(QStringLiteral("group"), LinkType::Group, QString());
        group.children = std::vector<LinkItem>{kept};
        const LinkItem gone = link(QStringLiteral("gone"));
        const LinkItem back = link(QStringLiteral("back"));
        store.setLinks({group, gone, back});
        // "back" was deleted once; the file brings it back.
        store.removeLink(back);

        LinkItem keptInFile = kept;
        keptInFile.faviconData.reset();
        LinkItem groupInFile = group;
        groupInFile.children = std::vector<LinkItem>{keptInFile};
        PreparedImport prepared = PreparedImport::read(document({groupInFile, back}));
        BackupAhead ahead = BackupAhead::take(store);
        ahead.expectWork();
        ahead.planReplace(prepared.links);
        ahead.write();
        c.meanwhile(group, gone);

        LinkStore::ImportError error;
        ASSERT_TRUE(store.importPrepared(std::move(prepared), LinkStore::ImportMode::Replace, &error, &ahead))
            << error.message.toStdString();
        ASSERT_EQ(names(store.links()), (QStringList{"group", "back"}));
        ASSERT_EQ(store.links()[0].children->size(), 1u);
        EXPECT_EQ(store.links()[0].children->front().faviconData, c.icon);
        for (const QString& id : c.tombstoned) {
            EXPECT_TRUE(store.deletedTombstones().contains(id)) << id.toStdString();
        }
        for (const char* id : {"group", "kept", "back"}) {
            EXPECT_FALSE(store.deletedTombstones().contains(QString::fromLatin1(id))) << id;
        }
    }
}

TEST_F(LinkStoreImportTest, MergeAddsCopiesWithTheirOwnIdentities)
{
    LinkItem mine = link(QStringLiteral("A"));
    store.addLink(mine);
    const LinkItem stored = store.links().front();
    LinkItem sameIdentity = link(QStringLiteral("A renamed"));
    sameIdentity.id = stored.id;
    sameIdentity.stableId = stored.stableId;
    const auto result = store.importJSON(document({stored, sameIdentity, link(QStringLiteral("B"))}),
                                         LinkStore::ImportMode::Merge);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->importedCount, 2);
    ASSERT_EQ(names(store.links()), (QStringList{"A", "A renamed", "B"}));
    EXPECT_NE(store.links()[1].id, stored.id);
    EXPECT_NE(store.links()[1].stableId, stored.stableId);
    EXPECT_EQ(store.links()[2].stableId, QStringLiteral("B"));
    EXPECT_EQ(LinkStore::collectAllStableIds(store.links()).size(), 3);
}

TEST_F(LinkStoreImportTest, WidgetOrderAndShortcut)
{
    struct Case
    {
        const char* what;
        std::optional<qint64> keyCode;
        std::optional<qint64> modifiers;
        std::optional<qint64> storedKeyCode;
        std::optional<qint64> storedModifiers;
    };
    const Case cases[] = {
        {"acceptable", 12, 0x100000, 12, 0x100000},
        {"no modifier key", 12, 0x20000, std::nullopt, std::nullopt},
        {"zero keeps the stored key", 0, 0x80000, std::nullopt, 0x80000},
        {"key outside the table", 999, 0x100000, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        defaults.remove(QStringLiteral("GlobalShortcutKeyCode"));
        defaults.remove(QStringLiteral("GlobalShortcutModifiers"));
        ExportData d = *ExportCoding::decode(document({}));
        d.generalSettings = ExportGeneralSettings{std::nullopt, std::nullopt, true, c.keyCode, c.modifiers};
        d.widgetOrder = QStringList{QStringLiteral("timer"), QStringLiteral("timer"), QStringLiteral("x")};
        QSignalSpy changed(&AppEvents::instance(), &AppEvents::globalShortcutChanged);
        ASSERT_TRUE(store.importJSON(ExportCoding::encode(d, LinkCoding::exportEncoder()),
                                     LinkStore::ImportMode::Replace));
        EXPECT_EQ(defaults.intValue(QStringLiteral("GlobalShortcutKeyCode")), c.storedKeyCode);
        EXPECT_EQ(defaults.intValue(QStringLiteral("GlobalShortcutModifiers")), c.storedModifiers);
        EXPECT_EQ(changed.count(), 1);
        const auto order = WidgetOrderManager::shared().order();
        ASSERT_EQ(order.size(), 8u);
        EXPECT_EQ(order[0], WidgetType::timer);
        EXPECT_EQ(order[1], WidgetType::clipboard);
    }
}

TEST_F(LinkStoreImportTest, AMergeTakesOnlyNewerSettingsAndKeepsTheirDate)
{
    using Mode = LinkStore::ImportMode;
    using Outcome = LinkStore::ImportedSettings;
    struct Case
    {
        const char* what;
        Mode mode;
        std::optional<QDateTime> local;
        std::optional<QDateTime> file;
        Outcome outcome;
        std::optional<QDateTime> dateAfter;
    };
    const QDateTime now = t0.addDays(1);
    const QDateTime older = t0.addSecs(-3600);
    const QDateTime newer = t0.addSecs(3600);
    const Case cases[] = {
        {"merge, older file", Mode::Merge, t0, older, Outcome::Kept, t0},
        {"merge, same date and same settings", Mode::Merge, t0, t0, Outcome::Kept, t0},
        {"merge, undated file", Mode::Merge, t0, std::nullopt, Outcome::Kept, t0},
        {"merge, undated on both sides", Mode::Merge, std::nullopt, std::nullopt, Outcome::Kept, std::nullopt},
        {"merge, newer file", Mode::Merge, t0, newer, Outcome::Taken, newer},
        {"merge, none recorded here", Mode::Merge, std::nullopt, older, Outcome::Taken, older},
        // A replace takes the file's settings as the user chose: a change made here, now.
        {"replace, older file", Mode::Replace, t0, older, Outcome::Replaced, now},
        {"replace, undated file", Mode::Replace, t0, std::nullopt, Outcome::Replaced, now},
    };
    ClipboardManager& clipboard = ClipboardManager::shared();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clipboard.setIsEnabled(true);
        clipboard.setIconColor(QStringLiteral("blue"));
        QCoreApplication::processEvents();
        store.setLocalSettingsModifiedAt(c.local);
        ExportData d = *ExportCoding::decode(document({}));
        d.settingsModifiedAt = c.file;
        const bool same = c.local && c.file && *c.local == *c.file;
        d.clipboardSettings =
            same ? ExportClipboardSettings{true, false, QStringLiteral("blue")}
                 : ExportClipboardSettings{false, false, QStringLiteral("green")};
        const auto result = store.importJSON(ExportCoding::encode(d, LinkCoding::exportEncoder()), c.mode);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->settings, c.outcome);
        QCoreApplication::processEvents();
        if (!same) {
            const bool taken = c.outcome != Outcome::Kept;
            EXPECT_EQ(clipboard.isEnabled(), !taken);
            EXPECT_EQ(clipboard.iconColor(), taken ? QStringLiteral("green") : QStringLiteral("blue"));
        }
        // The clock moves on while the test runs: "now" is the earliest date expected.
        if (c.dateAfter == now) {
            ASSERT_TRUE(store.localSettingsModifiedAt());
            EXPECT_GE(*store.localSettingsModifiedAt(), now);
        } else {
            EXPECT_EQ(store.localSettingsModifiedAt(), c.dateAfter);
        }
    }
    // A file of links alone says nothing of settings.
    const auto linksOnly = store.importJSON(document({}), Mode::Replace);
    ASSERT_TRUE(linksOnly);
    EXPECT_EQ(linksOnly->settings, Outcome::None);
}

} // namespace
} // namespace marbletray
