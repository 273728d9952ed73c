/*
 * Tests a LinkStore from the choice of a sync folder to the moment sync is switched off again.
 * Stores and files come from the shared fixture: a test puts a peer's bytes in the folder, calls
 * the store, then spins the event loop until the completion has filled an optional. Two tables
 * drive set-up and load through one body each, and single tests cover a file that arrives late,
 * the clearing of sync state and the "last change" line. Timings, Defaults and the host name are
 * shared by the whole process, so a test sets them before the step that reads them.
 */
#include "platform/Strings.h"
#include "platform/system/HostName.h"
#include "sync/SyncSetupPrompt.h"
#include "sync/SyncStoreFixture.h"

#include <functional>
#include <variant>

namespace marbletray {
namespace {

using test::byName;
using test::webLink;
using Choice = SyncSetupPrompt::ConfigureChoice;
using Kind = LinkStore::ConfigureCloudSyncResult::Kind;

// Stands in for the user: gives the same answer each time and counts the questions, so a test can
// also prove that none was asked.
class AnsweringPrompt final : public SyncSetupPrompt
{
public:
    explicit AnsweringPrompt(Choice answer)
        : m_answer(answer)
    {}
    ConfigureChoice askConfigureChoice() override
    {
        ++asked;
        return m_answer;
    }
    int asked = 0;

private:
    Choice m_answer;
};

class LinkStoreSyncSetupTest : public test::SyncStoreFixture
{
protected:
    /// A store with sync off (set-up comes before the switch) holding one link of its own.
    std::unique_ptr<LinkStore> setupStore(bool chooseFolder = true)
    {
        // The first argument leaves sync off, so adding the link below should not start a write of
        // its own before the test acts.
        auto store = makeStore(false, chooseFolder);
        store->addLink(webLink(QStringLiteral("Mine")));
        return store;
    }
    bool fileHolds(const QString& name) const
    {
        // False both when no document can be read and when the document lacks the link, so a false
        // result alone does not prove that a file exists.
        const auto doc = fileDocument();
        return doc && byName(doc->links, name);
    }
};

/// One set-up: the folder, the file in it, the user's answer, and what comes back.
struct ConfigureCase
{
    const char* name;
    bool folder;
    bool peerFile;
    std::optional<Choice> answer; ///< none: no prompt installed
    std::optional<Kind> result;   ///< none: an error
    // Read only when `result` is none; the other rows pass null.
    const char* errorKey;         ///< the error's text, for errors
    bool synchronous;             ///< the completion has run when the call returns
};

class LinkStoreConfigureTest : public LinkStoreSyncSetupTest,
                               public ::testing::WithParamInterface<ConfigureCase>
{};

TEST_P(LinkStoreConfigureTest, Outcome)
{
    const ConfigureCase& c = GetParam();
    // Encoded once and kept, so that later checks can compare the file and the result with these
    // exact bytes.
    const QByteArray peerBytes = encode(peerDocument({webLink(QStringLiteral("Theirs"))}));
    if (c.peerFile) {
        replace(peerBytes);
    }
    auto store = setupStore(c.folder);
    // Cancel is only a filler for the row without an answer: the prompt is not installed there, so
    // its count stays 0.
    AnsweringPrompt prompt(c.answer.value_or(Choice::Cancel));
    if (c.answer) {
        store->setSyncSetupPrompt(&prompt);
    }
    // The optional tells whether the completion has run; the variant inside tells success from
    // error.
    std::optional<std::variant<LinkStore::ConfigureCloudSyncResult, CloudSyncError>> outcome;
    store->configureCloudSync([&](auto result) { outcome = std::move(result); });
    // Must come before anything spins the event loop: at this point only a completion called from
    // within configureCloudSync can have filled `outcome`.
    EXPECT_EQ(outcome.has_value(), c.synchronous);
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, waitMs));
    // Groups as (answer && peerFile) ? 1 : 0. The question is put only when there is a file to
    // decide about: NoFileCreatesOne has an answer ready but expects 0 questions, UseExisting
    // expects 1.
    EXPECT_EQ(prompt.asked, c.answer && c.peerFile ? 1 : 0);

    if (!c.result) {
        ASSERT_TRUE(std::holds_alternative<CloudSyncError>(*outcome));
        EXPECT_EQ(std::get<CloudSyncError>(*outcome).errorDescription(),
                  Strings::text(QString::fromLatin1(c.errorKey)));
        return;
    }
    ASSERT_TRUE(std::holds_alternative<LinkStore::ConfigureCloudSyncResult>(*outcome));
    const auto& result = std::get<LinkStore::ConfigureCloudSyncResult>(*outcome);
    EXPECT_EQ(result.kind, *c.result);
    // Branches on the kind that came back; the check above has already compared it with the
    // expected one.
    switch (result.kind) {
    case Kind::ImportedExisting:
        // Handed back as they are, not imported yet.
        EXPECT_EQ(result.data, peerBytes);
        EXPECT_FALSE(byName(store->links(), QStringLiteral("Theirs")));
        EXPECT_EQ(fileBytes(), peerBytes);
        break;
    case Kind::CreatedNew:
        EXPECT_TRUE(fileHolds(QStringLiteral("Mine")));
        // A file that was there is merged before it is replaced.
        EXPECT_EQ(fileHolds(QStringLiteral("Theirs")), c.peerFile);
        // The recorded checksum has to be the hash of the document as read back from disk, not
        // merely of what was meant to be written.
        EXPECT_EQ(store->lastWrittenSyncChecksum(), LinkStore::contentHash(*fileDocument()));
        break;
    case Kind::Cancelled:
        EXPECT_EQ(fileBytes(), c.peerFile ? peerBytes : QByteArray());
        EXPECT_FALSE(byName(store->links(), QStringLiteral("Theirs")));
        break;
    }
}

// Refusals and cancellations complete within the call, while rows that read or write the file
// complete later. NoFileCreatesOne answers UseExisting yet gets CreatedNew, since without a file
// the answer is not consulted.
INSTANTIATE_TEST_SUITE_P(
    Cases, LinkStoreConfigureTest,
    ::testing::Values(
        ConfigureCase{"NoFolder", false, false, Choice::UseExisting, std::nullopt,
                      "cloudSync.error.setupUnavailable", true},
        ConfigureCase{"NoFileCreatesOne", true, false, Choice::UseExisting, Kind::CreatedNew, nullptr, false},
        ConfigureCase{"UseExisting", true, true, Choice::UseExisting, Kind::ImportedExisting, nullptr, false},
        ConfigureCase{"CreateNewMergesFirst", true, true, Choice::CreateNew, Kind::CreatedNew, nullptr,
                      false},
        ConfigureCase{"Cancel", true, true, Choice::Cancel, Kind::Cancelled, nullptr, true},
        ConfigureCase{"NoPromptCancels", true, true, std::nullopt, Kind::Cancelled, nullptr, true}),
    [](const auto& info) { return std::string(info.param.name); });

/// One load: what lies in the folder, and what comes back.
struct LoadCase
{
    const char* name;
    bool folder;
    // An empty QByteArray still counts as a file: EmptyFile puts a file of zero bytes in the
    // folder, NoFile puts nothing there.
    std::optional<QByteArray> file; ///< none: no file
    const char* errorKey;           ///< a localised error; none with `errorText` or bytes
    const char* errorText;          ///< a literal error
};

class LinkStoreLoadTest : public LinkStoreSyncSetupTest, public ::testing::WithParamInterface<LoadCase>
{};

TEST_P(LinkStoreLoadTest, Outcome)
{
    const LoadCase& c = GetParam();
    // A load waits this long for a missing file, so the NoFile row gets its error after a short
    // delay.
    Timings::current().syncLoadWaitMs = 50;
    if (c.file) {
        replace(*c.file);
    }
    auto store = setupStore(c.folder);
    // Loading hands bytes to the caller and must leave the tree alone, whether it succeeds or
    // fails.
    const auto linksBefore = store->links();
    std::optional<std::variant<QByteArray, CloudSyncError>> outcome;
    store->loadFromCloud([&](auto result) { outcome = std::move(result); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, waitMs));
    EXPECT_EQ(store->links(), linksBefore);
    // A row with neither error expects success and must therefore have `file` set, as it is
    // dereferenced here.
    if (!c.errorKey && !c.errorText) {
        ASSERT_TRUE(std::holds_alternative<QByteArray>(*outcome));
        EXPECT_EQ(std::get<QByteArray>(*outcome), *c.file);
        return;
    }
    ASSERT_TRUE(std::holds_alternative<CloudSyncError>(*outcome));
    const CloudSyncError& error = std::get<CloudSyncError>(*outcome);
    EXPECT_EQ(error.errorDescription(),
              c.errorKey ? Strings::text(QString::fromLatin1(c.errorKey)) : QString::fromUtf8(c.errorText));
}

// FileThere holds JSON that is no sync document, which shows that a load returns the bytes without
// requiring them to decode as one.
INSTANTIATE_TEST_SUITE_P(
    Cases, LinkStoreLoadTest,
    ::testing::Values(LoadCase{"NoFolder", false, std::nullopt, "cloudSync.error.folderUnavailable", nullptr},
                      LoadCase{"FileThere", true, QByteArray("{\"any\":\"bytes\"}"), nullptr, nullptr},
                      LoadCase{"NoFile", true, std::nullopt, "cloudSync.error.fileNotFound", nullptr},
                      LoadCase{"EmptyFile", true, QByteArray(), nullptr,
                               "Lecture du fichier de synchro impossible (aucune donnée)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinkStoreSyncSetupTest, FileAppearingDuringTheLoadWaitIsRead)
{
    // Ten minutes, so that the end of the wait cannot be what completes the load.
    Timings::current().syncLoadWaitMs = 600000;
    auto store = setupStore();
    std::optional<std::variant<QByteArray, CloudSyncError>> outcome;
    store->loadFromCloud([&](auto result) { outcome = std::move(result); });
    // Lets the first look at the folder finish, so the empty outcome below means the load is
    // waiting, not that it has yet to start.
    ASSERT_TRUE(test::drainSyncWorker());
    EXPECT_FALSE(outcome);
    replace("late");
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, waitMs));
    ASSERT_TRUE(std::holds_alternative<QByteArray>(*outcome));
    EXPECT_EQ(std::get<QByteArray>(*outcome), QByteArray("late"));
}

TEST_F(LinkStoreSyncSetupTest, DisableForgetsTheBookkeepingAndKeepsTheFile)
{
    auto store = settledStore();
    store->addLink(webLink(QStringLiteral("Mine")));
    replace(encode(peerDocument({webLink(QStringLiteral("Theirs"))})));
    // The outer optional says the completion ran; the inner one is the error, none on success.
    std::optional<std::optional<CloudSyncError>> saved;
    store->saveToCloud([&](std::optional<CloudSyncError> error) { saved = error; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return saved.has_value(); }, waitMs));
    ASSERT_FALSE(*saved);
    // The save merged the peer's file and then wrote, which fills these fields. Without that, the
    // checks after the clearing would pass on a store that never had anything to forget.
    ASSERT_TRUE(store->lastImportedSyncHash());
    ASSERT_TRUE(store->lastSyncedFromDevice());
    Defaults& defaults = Defaults::instance();
    // Set by hand so that its survival can be checked: the date of the settings is not part of the
    // sync bookkeeping.
    defaults.setValue(store->settingsModifiedAtKey(), now());
    const QByteArray file = fileBytes();
    const auto lastKnown = LinkStoreTestAccess::lastKnown(*store);
    // Arms a write, giving the clearing a pending one to cancel.
    store->scheduleAutoSync();

    store->clearCloudSyncBookmark();

    EXPECT_FALSE(store->autoSyncEnabled());
    EXPECT_FALSE(store->isMonitoringSyncFile());
    EXPECT_FALSE(store->isAutoSyncPending());
    EXPECT_FALSE(store->cloudSyncLastSyncDate());
    EXPECT_FALSE(store->lastSyncedFromDevice());
    EXPECT_FALSE(store->lastWrittenSyncChecksum());
    EXPECT_FALSE(store->lastImportedSyncHash());
    EXPECT_FALSE(defaults.contains(store->cloudSyncLastSyncDateKey()));
    EXPECT_FALSE(defaults.contains(store->lastWrittenChecksumKey()));
    EXPECT_FALSE(defaults.contains(QStringLiteral("marbleTray_syncFileModifiedBy")));
    EXPECT_FALSE(defaults.contains(QStringLiteral("marbleTray_syncFileModifiedAt")));
    EXPECT_TRUE(defaults.contains(store->settingsModifiedAtKey()));
    EXPECT_EQ(fileBytes(), file);
    // The stamp of the last known file stays too, unlike the checksums and dates.
    EXPECT_EQ(LinkStoreTestAccess::lastKnown(*store), lastKnown);
}

// "Last change" names the sync file's last change: whoever wrote what this machine last read
// or wrote there, and when. An export file, written or brought in, is no change of it; and
// the settings keep it across a restart.
TEST_F(LinkStoreSyncSetupTest, TheLastChangeIsTheSyncFilesAndOutlivesARestart)
{
    HostName::setForTesting(QStringLiteral("This machine"));
    // Compares whole seconds and is false for no date: 10:00:00.900 matches 10:00:00.100, but not
    // 10:00:01.000.
    const auto sameSecond = [](const std::optional<QDateTime>& at, const QDateTime& expected) {
        return at && at->toSecsSinceEpoch() == expected.toSecsSinceEpoch();
    };
    auto store = setupStore();
    std::optional<std::optional<CloudSyncError>> saved;
    store->saveToCloud([&](std::optional<CloudSyncError> error) { saved = error; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return saved.has_value(); }, waitMs));
    ASSERT_FALSE(*saved);
    const std::optional<ExportData> written = fileDocument();
    ASSERT_TRUE(written);
    EXPECT_EQ(store->lastSyncedFromDevice(), QStringLiteral("This machine"));
    EXPECT_TRUE(sameSecond(store->lastSyncedFromDeviceAt(), written->exportDate));
    // Kept at full precision, as the imports below must not move the date at all.
    const std::optional<QDateTime> writtenAt = store->lastSyncedFromDeviceAt();

    // An export to another file, read back in by an import: the sync file did not change.
    const LinkStore::ExportResult exported = store->exportJSON();
    ExportData other = peerDocument({webLink(QStringLiteral("From a file"))});
    other.lastModifiedBy = QStringLiteral("Other machine");
    // One hour later than the sync file's date, so an import that wrongly took the newer date
    // would show.
    other.exportDate = written->exportDate.addSecs(3600);
    for (const QByteArray& file : {exported.data, encode(other)}) {
        ASSERT_TRUE(store->importJSON(file, LinkStore::ImportMode::Merge));
        // Runs work the import may have queued, so a late update of the line would be caught as
        // well.
        QCoreApplication::processEvents();
        EXPECT_EQ(store->lastSyncedFromDevice(), QStringLiteral("This machine"));
        EXPECT_EQ(store->lastSyncedFromDeviceAt(), writtenAt);
    }

    // A peer's write, read by Load: the change is the peer's, dated as the peer wrote it.
    ExportData peer = peerDocument({webLink(QStringLiteral("Theirs"))});
    // Two hours before this machine's own write: the line must follow the file last read, not the
    // latest date.
    peer.exportDate = written->exportDate.addSecs(-7200);
    replace(encode(peer));
    std::optional<std::variant<QByteArray, CloudSyncError>> loaded;
    store->loadFromCloud([&](std::variant<QByteArray, CloudSyncError> read) { loaded = std::move(read); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded.has_value(); }, waitMs));
    ASSERT_TRUE(std::holds_alternative<QByteArray>(*loaded));
    EXPECT_EQ(store->lastSyncedFromDevice(), QStringLiteral("Peer"));
    EXPECT_TRUE(sameSecond(store->lastSyncedFromDeviceAt(), peer.exportDate));

    // A restart: the settings file read anew gives the same line.
    ASSERT_TRUE(Defaults::instance().flush());
    // The flush has put the values on disk, and the first store is gone before another one starts
    // from them.
    store.reset();
    // A separate Defaults object reads the file itself, so the values cannot come from the shared
    // instance's memory.
    Defaults reread(Defaults::defaultFilePath());
    LinkStore restarted(reread);
    EXPECT_EQ(restarted.lastSyncedFromDevice(), QStringLiteral("Peer"));
    EXPECT_TRUE(sameSecond(restarted.lastSyncedFromDeviceAt(), peer.exportDate));
    // Drops the host name set at the start, so later tests in this process do not inherit it.
    HostName::setForTesting(std::nullopt);
}

} // namespace
} // namespace marbletray
