/*
 * Drives ExportFileOpener from a file's URL to the change in the link store, with a presenter that
 * records the alerts and gives preset answers. The usual test writes an export file, calls open,
 * waits for the finished signal and then compares the recorded texts and the store. Other tests
 * press the buttons of the real message boxes from a queued timer, or send arguments through a
 * SingleInstance socket to see which names reach the opener. The last ones check the MIME type and
 * the desktop entry.
 */
#include "app/ExportFileOpener.h"
#include "app/StartRequest.h"
#include "model/DebugModeManager.h"
#include "model/LinkStore.h"
#include "platform/Strings.h"
#include "platform/desktop/InstanceMessage.h"
#include "platform/desktop/SingleInstance.h"
#include "platform/files/SocketPath.h"
#include "platform/look/PlainText.h"
#include "platform/settings/Defaults.h"
#include "support/ByteNamedFile.h"
#include "support/LargeExports.h"
#include "support/LinkTrees.h"
#include "support/LogCapture.h"
#include "support/TempEnvironment.h"
#include "support/Waits.h"
#include "sync/ExportCoding.h"
#include "sync/SyncChanges.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QtEndian>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace marbletray {
namespace {

using marbletray::test::waitMs;

/// Records what the flow shows and answers the choice as told.
class RecordingPresenter final : public ImportAlertPresenter
{
public:
    // The list belongs to the caller and must outlive the presenter. Without applySync the
    // confirmation is answered with Cancel, so a test has to ask for changes to be applied.
    explicit RecordingPresenter(Choice answer, QStringList* shown, bool applySync = false)
        : m_answer(answer)
        , m_shown(shown)
        , m_applySync(applySync)
    {}
    // Each entry starts with a word for its alert, so one list shows both the texts and the order
    // of the alerts. The answer comes back at once, with no event loop turning as in a real
    // dialog.
    Choice askImportChoice(const QString& fileName) override
    {
        m_shown->append(QStringLiteral("choice:") + fileName);
        return m_answer;
    }
    void showImportResult(const QString& summary) override
    {
        m_shown->append(QStringLiteral("result:") + summary);
    }
    void showImportError(const QString& description) override
    {
        m_shown->append(QStringLiteral("error:") + description);
    }
    bool confirmSync(const QString& summary, bool removesLinks) override
    {
        // The prefix keeps the removesLinks flag visible: a test that expects the plain one fails
        // if the flow announces a removal.
        m_shown->append((removesLinks ? QStringLiteral("confirm-removing:") : QStringLiteral("confirm:")) +
                        summary);
        return m_applySync;
    }
    void showSyncResult(const QString& text) override { m_shown->append(QStringLiteral("synced:") + text); }
    void showRefusedName(const QString& path, RefusedName why) override
    {
        m_shown->append(
            (why == RefusedName::Relative ? QStringLiteral("relative:") : QStringLiteral("refused:")) + path);
    }

private:
    Choice m_answer;
    QStringList* m_shown;
    bool m_applySync;
};

QByteArray exportOf(const std::vector<LinkItem>& links)
{
    ExportData d;
    d.appVersion = QStringLiteral("1.0");
    d.appBuild = QStringLiteral("1");
    d.exportDate = QDateTime::currentDateTimeUtc();
    d.links = links;
    return ExportCoding::encode(d, LinkCoding::exportEncoder());
}

class ExportFileOpenerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The manager is shared by the whole process, so a state left by an earlier test would
        // reach this one.
        DebugModeManager::shared().disableDebugMode();
        // The tests compare whole sentences with their plurals (1 link, 3 links), which need the
        // English texts whatever the machine's locale.
        Strings::install(*QCoreApplication::instance(), QLocale(QLocale::English));
    }

    // The opener owns the presenter, which writes into the fixture's list. Openers made one after
    // another in a test therefore add to the same list, and a test clears it where it compares one
    // round alone.
    std::unique_ptr<ExportFileOpener> opener(ImportAlertPresenter::Choice answer, bool applySync = false)
    {
        return std::make_unique<ExportFileOpener>(
            std::make_unique<RecordingPresenter>(answer, &shown, applySync));
    }

    /// What a running instance receives of `message` (header and body), sent to its socket
    /// as a later start sends it; none when nothing came.
    static QStringList receivedOf(const QByteArray& message)
    {
        // Plays the running instance, for the length of this call. An empty list comes back if the
        // role of the primary is taken, the connection fails or no arguments arrive in time, so
        // callers check the list before they use it.
        SingleInstance primary;
        if (primary.start({}) != SingleInstance::Role::Primary) {
            return {};
        }
        // Set up before anything is sent, so the signal cannot be missed; wait below then turns
        // the event loop in which the primary reads the message.
        QSignalSpy received(&primary, &SingleInstance::argumentsReceived);
        // Through its folder where the path is too long for a socket address, as the program.
        const SocketPath reach(SingleInstance::socketPath());
        QLocalSocket second;
        second.connectToServer(reach.name());
        if (!second.waitForConnected(waitMs)) {
            return {};
        }
        second.write(message);
        second.flush();
        return received.wait(waitMs) ? received.first().first().toStringList() : QStringList();
    }

    // Declared before the store, whose initializer already calls Defaults::instance(): members are
    // built in this order, so the environment is in place by then, and it is destroyed last.
    test::TempEnvironment env;
    LinkStore store{Defaults::instance()};
    QStringList shown;
};

TEST_F(ExportFileOpenerTest, Summaries)
{
    using Mode = LinkStore::ImportMode;
    struct Case
    {
        // In the order links, skipped, brisk-launch slots, newer version: {4, 1, 2, false} reads
        // as 4 links imported, 2 slots imported and 1 skipped.
        LinkStore::ImportResult result;
        Mode mode;
        QString summary;
    };
    // The notice on a newer version appears for a skipped link or for the flag alone, as the last
    // case shows with 0 skipped. Slots are left out at zero, links are not.
    const Case cases[] = {
        {{3, 0, 0, false}, Mode::Replace, QStringLiteral("3 links imported.")},
        {{0, 0, 0, false}, Mode::Merge, QStringLiteral("0 links added.")},
        {{4, 1, 2, false},
         Mode::Replace,
         QStringLiteral(
             "4 links imported.\n2 brisk-launch slots imported.\nThis file comes from a newer version or "
             "holds links that could not be read (1 skipped).")},
        {{1, 0, 0, true},
         Mode::Merge,
         QStringLiteral(
             "1 link added.\nThis file comes from a newer version or holds links that could not be "
             "read (0 skipped).")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExportFileOpener::importSummary(c.result, c.mode), c.summary);
    }
}

TEST_F(ExportFileOpenerTest, OnlyTheFirstExactlyNamedFileIsTaken)
{
    // The ending is compared with its case, so this file is no export file although its content is
    // a good one.
    const QString upper =
        env.writeFile(QStringLiteral("x.MTEXPORT"), exportOf({test::webLink(QStringLiteral("A"))}));
    const QString good =
        env.writeFile(QStringLiteral("y.mtexport"), exportOf({test::webLink(QStringLiteral("B"))}));
    auto o = opener(ImportAlertPresenter::Choice::Merge);
    QSignalSpy finished(o.get(), &ExportFileOpener::finished);
    // Only the first URL counts: the good second one is not tried in place of the first. The call
    // below has a good file but no store. Neither may show an alert or emit finished, for which
    // the test waits half a second.
    o->open({QUrl::fromLocalFile(upper), QUrl::fromLocalFile(good)}, &store);
    o->open({QUrl::fromLocalFile(good)}, nullptr);
    EXPECT_FALSE(finished.wait(500));
    EXPECT_TRUE(shown.isEmpty());

    // Same files in the other order: the first is taken and the second is dropped without a word.
    o->open({QUrl::fromLocalFile(good), QUrl::fromLocalFile(upper)}, &store);
    ASSERT_TRUE(finished.wait(waitMs));
    EXPECT_EQ(shown,
              (QStringList{QStringLiteral("choice:y.mtexport"), QStringLiteral("result:1 link added.")}));
    EXPECT_EQ(test::names(store.links()), QStringList{QStringLiteral("B")});
}

TEST_F(ExportFileOpenerTest, BrokenFilesShowTheErrorWithoutTheChoice)
{
    // An empty file, JSON that breaks off and a path where nothing exists. A single entry in the
    // list means that the error came without the choice.
    const QString cases[] = {
        env.writeFile(QStringLiteral("empty.mtexport"), QByteArray()),
        env.writeFile(QStringLiteral("broken.mtexport"), "{\"version\":"),
        env.filesDir() + QStringLiteral("/missing.mtexport"),
    };
    for (const QString& path : cases) {
        SCOPED_TRACE(path.toStdString());
        shown.clear();
        auto o = opener(ImportAlertPresenter::Choice::Replace);
        QSignalSpy finished(o.get(), &ExportFileOpener::finished);
        o->open({QUrl::fromLocalFile(path)}, &store);
        ASSERT_TRUE(finished.wait(waitMs));
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown.first().startsWith(QLatin1String("error:")));
    }
    // Valid JSON that is no document: the choice, then the document's error.
    shown.clear();
    auto o = opener(ImportAlertPresenter::Choice::Merge);
    QSignalSpy finished(o.get(), &ExportFileOpener::finished);
    // Well-formed JSON passes the first check, so the choice is asked; reading it as a document
    // then fails, and the message names the version key that the object lacks.
    o->open({QUrl::fromLocalFile(env.writeFile(QStringLiteral("object.mtexport"), "{\"links\":[]}"))},
            &store);
    ASSERT_TRUE(finished.wait(waitMs));
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[1].contains(QLatin1String("version")));
}

TEST_F(ExportFileOpenerTest, AFileCutShortIsSaidInPlainWordsWithWhereItStopsInTheLog)
{
    store.setLinks({test::webLink(QStringLiteral("Mine"))});
    const QByteArray whole =
        exportOf({test::webLink(QStringLiteral("A")), test::webLink(QStringLiteral("B"))});
    // Two cuts: at half the length, and just before the last closing brace, so that the text lacks
    // its end alone. Both must be refused before the choice, even though the presenter would
    // answer Replace.
    for (const qsizetype keep : {whole.size() / 2, whole.lastIndexOf('}')}) {
        SCOPED_TRACE(keep);
        shown.clear();
        test::LogCapture capture;
        const QString path = env.writeFile(QStringLiteral("cut.mtexport"), whole.left(keep));
        auto o = opener(ImportAlertPresenter::Choice::Replace);
        QSignalSpy finished(o.get(), &ExportFileOpener::finished);
        o->open({QUrl::fromLocalFile(path)}, &store);
        ASSERT_TRUE(finished.wait(waitMs));
        EXPECT_EQ(shown, QStringList{QStringLiteral("error:The file is incomplete or damaged.")});
        // The user's text has no position; the log line holds it, once. The capture is made anew
        // in each round, so this counts one file.
        EXPECT_EQ(capture.count(QStringLiteral(", column ")), 1);
        ASSERT_EQ(store.links().size(), 1u);
        EXPECT_EQ(store.links().front().name, QStringLiteral("Mine"));
    }
}

TEST_F(ExportFileOpenerTest, AReplaceLeavesOneBackupOfTheTreeItReplacedAndNothingElse)
{
    store.setLinks({test::webLink(QStringLiteral("Local"))});
    const QString file =
        env.writeFile(QStringLiteral("in.mtexport"), exportOf({test::webLink(QStringLiteral("In"))}));
    // Hidden and system entries are listed too, so a leftover temporary file with a leading dot
    // would show up.
    const auto folderContents = [] {
        return QDir(LinkStore::backupFolder())
            .entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    };
    // Cancel changes nothing and Merge adds In to the store, so the Replace below starts from
    // Local and In, and those two are what its backup must hold.
    for (const ImportAlertPresenter::Choice choice :
         {ImportAlertPresenter::Choice::Cancel, ImportAlertPresenter::Choice::Merge}) {
        auto o = opener(choice);
        QSignalSpy finished(o.get(), &ExportFileOpener::finished);
        o->open({QUrl::fromLocalFile(file)}, &store);
        ASSERT_TRUE(finished.wait(waitMs));
        EXPECT_EQ(folderContents(), QStringList()) << "no backup, no temporary file";
    }
    EXPECT_EQ(test::names(store.links()), (QStringList{QStringLiteral("Local"), QStringLiteral("In")}));

    auto o = opener(ImportAlertPresenter::Choice::Replace);
    QSignalSpy finished(o.get(), &ExportFileOpener::finished);
    o->open({QUrl::fromLocalFile(file)}, &store);
    ASSERT_TRUE(finished.wait(waitMs));
    EXPECT_EQ(test::names(store.links()), QStringList{QStringLiteral("In")});
    const QStringList files = folderContents();
    ASSERT_EQ(files.size(), 1) << files.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(files.first().startsWith(QLatin1String("marbletray-backup-")));
    QFile backup(LinkStore::backupFolder() + QLatin1Char('/') + files.first());
    ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
    const std::optional<ExportData> document = ExportCoding::decode(backup.readAll());
    ASSERT_TRUE(document);
    EXPECT_EQ(test::names(document->links), (QStringList{QStringLiteral("Local"), QStringLiteral("In")}));
}

// A Replace whose backup no computer could read, this computer's links and notes being past
// the limit, replaces nothing; the file is fine, so the refusal is not said as the file's, and
// it names the note to shorten.
TEST_F(ExportFileOpenerTest, AReplacePastTheLimitSaysTheLinksHereAreTooLargeNotTheFile)
{
    // The note alone makes a backup of these links too large, so the Replace has to stop before it
    // touches the store.
    store.setLinks({test::webLink(QStringLiteral("Local")),
                    test::noteLargerThanAnyExport(QStringLiteral("Pasted log"))});
    const QString file =
        env.writeFile(QStringLiteral("in.mtexport"), exportOf({test::webLink(QStringLiteral("In"))}));
    auto o = opener(ImportAlertPresenter::Choice::Replace);
    QSignalSpy finished(o.get(), &ExportFileOpener::finished);
    o->open({QUrl::fromLocalFile(file)}, &store);
    ASSERT_TRUE(finished.wait(waitMs));
    EXPECT_EQ(test::names(store.links()),
              (QStringList{QStringLiteral("Local"), QStringLiteral("Pasted log")}));
    // The choice comes first, as the file itself could be read; the second entry is the refusal.
    ASSERT_EQ(shown.size(), 2);
    const QString told = shown.at(1);
    EXPECT_TRUE(told.startsWith(QStringLiteral("error:This computer’s links and notes take 65 MiB")))
        << told.toStdString();
    for (const QString& words :
         {QStringLiteral("nothing was replaced"), QStringLiteral("the file itself is fine"),
          PlainText::name(QStringLiteral("Pasted log"))}) {
        EXPECT_TRUE(told.contains(words)) << told.toStdString();
    }
    // Hundreds of MiB go with the note.
    store.setLinks({});
}

TEST_F(ExportFileOpenerTest, ASpecialFileNamedAsAnExportFileIsRefusedWithoutBlocking)
{
    // A FIFO, and a link to one, handed over as export files (by a second start, say):
    // refused at once, and the next file is offered as usual.
    const QString fifo = env.filesDir() + QStringLiteral("/pipe.mtexport");
    // Opening a FIFO for reading blocks until some process opens it for writing, so an opener that
    // went straight to open would hang here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString link = env.filesDir() + QStringLiteral("/link.mtexport");
    // A symbolic link: its own file type says nothing of the FIFO behind it.
    ASSERT_TRUE(QFile::link(fifo, link));
    const QString good =
        env.writeFile(QStringLiteral("good.mtexport"), exportOf({test::webLink(QStringLiteral("B"))}));
    auto o = opener(ImportAlertPresenter::Choice::Merge);
    QSignalSpy finished(o.get(), &ExportFileOpener::finished);
    for (const QString& path : {fifo, link}) {
        SCOPED_TRACE(path.toStdString());
        shown.clear();
        o->open({QUrl::fromLocalFile(path)}, &store);
        // Kept apart from the second wait below, which may succeed once a writer has come: the
        // test must still fail then.
        const bool answered = finished.wait(waitMs);
        if (!answered) {
            // The reading waits for a writer: give it one, so that the test ends.
            const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
            // With O_NONBLOCK the open fails with ENXIO if nobody is reading, so the test cannot
            // hang itself. Opening and closing gives a waiting reader its end of file.
            if (fd >= 0)
                ::close(fd);
            finished.wait(waitMs);
        }
        EXPECT_TRUE(answered) << "the opener waits on a FIFO";
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown.first().startsWith(QLatin1String("error:")));
        EXPECT_TRUE(shown.first().contains(QLatin1String("not a regular file")))
            << shown.first().toStdString();
    }
    shown.clear();
    o->open({QUrl::fromLocalFile(good)}, &store);
    ASSERT_TRUE(finished.wait(waitMs));
    EXPECT_EQ(shown,
              (QStringList{QStringLiteral("choice:good.mtexport"), QStringLiteral("result:1 link added.")}));
}

/// Stands for the modal choice: while it is up, more files arrive and the event loop turns,
/// as it does inside a dialog.
class FloodedPresenter final : public ImportAlertPresenter
{
public:
    // Counts how many choices are open at the same time. An opener that took the next file from
    // its queue while the loop turns in here would call this again before it returned, and
    // m_deepest would reach 2.
    Choice askImportChoice(const QString& fileName) override
    {
        ++m_open;
        m_deepest = std::max(m_deepest, m_open);
        m_choices << fileName;
        if (whileOpen) {
            // Moved out before the call, as the files are to arrive during the first alert alone;
            // the later ones just wait and cancel.
            auto arriving = std::move(whileOpen);
            arriving();
        }
        QTest::qWait(50);
        --m_open;
        return Choice::Cancel;
    }
    void showImportError(const QString& description) override
    {
        m_choices << QStringLiteral("error:") + description;
    }

    std::function<void()> whileOpen;
    QStringList m_choices;
    int m_open = 0;
    int m_deepest = 0;
};

TEST_F(ExportFileOpenerTest, OneChoiceAtATimeWithAShortQueue)
{
    test::LogCapture capture;
    QStringList paths;
    // More files than one alert and the waiting line can take, so that some have to be turned
    // away.
    for (int i = 0; i < 30; ++i) {
        paths << env.writeFile(QStringLiteral("f%1.mtexport").arg(i),
                               exportOf({test::webLink(QStringLiteral("A"))}));
    }
    auto presenter = std::make_unique<FloodedPresenter>();
    // The opener takes the presenter over; this pointer stays valid as long as o lives.
    FloodedPresenter* seen = presenter.get();
    ExportFileOpener o(std::move(presenter));
    QSignalSpy finished(&o, &ExportFileOpener::finished);
    seen->whileOpen = [&] {
        for (int i = 1; i < paths.size(); ++i) {
            o.open({QUrl::fromLocalFile(paths[i])}, &store);
        }
        // The same file again, while it is waiting: not a second time.
        o.open({QUrl::fromLocalFile(paths[1])}, &store);
    };
    o.open({QUrl::fromLocalFile(paths[0])}, &store);
    // One file is in the alert and maxWaiting more are in line, so that many must finish; the wait
    // after it shows that no other follows.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return finished.count() == 1 + ExportFileOpener::maxWaiting; }, waitMs));
    EXPECT_FALSE(finished.wait(300));

    // Never two alerts at once; the first files in line were offered, in order.
    EXPECT_EQ(seen->m_deepest, 1);
    QStringList expected;
    for (int i = 0; i <= ExportFileOpener::maxWaiting; ++i) {
        expected << QStringLiteral("f%1.mtexport").arg(i);
    }
    EXPECT_EQ(seen->m_choices, expected);
    // Of 30 files 29 arrive during the alert. If the line held 10, say, 19 would be logged as not
    // offered; the repeated file is not among them.
    EXPECT_EQ(capture.count(QStringLiteral("Export file not offered")),
              int(paths.size()) - 1 - ExportFileOpener::maxWaiting);

    // Once the line is empty, the next file is offered again.
    o.open({QUrl::fromLocalFile(paths.last())}, &store);
    ASSERT_TRUE(finished.wait(waitMs));
    // f29 was turned away before, so a refusal is not remembered against a file.
    EXPECT_EQ(seen->m_choices.last(), QStringLiteral("f29.mtexport"));
}

TEST_F(ExportFileOpenerTest, TheChoiceDefaultsToCancel)
{
    ImportAlertPresenter presenter;
    // The message box blocks in its own event loop, so the click is queued first and runs once the
    // box is up.
    QTimer::singleShot(0, qApp, [] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
                // The name asked about holds tags, which must appear as typed.
                EXPECT_EQ(box->textFormat(), Qt::PlainText);
                EXPECT_EQ(box->defaultButton()->objectName(), QStringLiteral("cancelPushButton"));
                EXPECT_EQ(box->escapeButton()->objectName(), QStringLiteral("cancelPushButton"));
                box->defaultButton()->click();
            }
        }
    });
    EXPECT_EQ(presenter.askImportChoice(QStringLiteral("<b>x</b>.mtexport")),
              ImportAlertPresenter::Choice::Cancel);
}

TEST_F(ExportFileOpenerTest, SyncSetupChoiceAnswersByItsButtonsAndDefaultsToCancel)
{
    using Choice = SyncSetupPrompt::ConfigureChoice;
    const std::vector<std::pair<QString, Choice>> cases = {
        {QString(), Choice::Cancel}, // Return: the default button
        {QStringLiteral("useExistingPushButton"), Choice::UseExisting},
        {QStringLiteral("createNewPushButton"), Choice::CreateNew},
        {QStringLiteral("cancelPushButton"), Choice::Cancel},
    };
    for (const auto& [button, expected] : cases) {
        SCOPED_TRACE(button.toStdString());
        ImportAlertPresenter presenter;
        // The initializer makes a copy under the same name, since a C++17 lambda cannot capture a
        // structured binding directly.
        QTimer::singleShot(0, qApp, [button = button] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(widget);
                // Other message boxes are passed over by object name, so the click can land on the
                // setup question alone.
                if (!box || !box->isVisible() ||
                    box->objectName() != QStringLiteral("configureChoiceMessageBox")) {
                    continue;
                }
                EXPECT_EQ(box->defaultButton()->objectName(), QStringLiteral("cancelPushButton"));
                EXPECT_EQ(box->escapeButton()->objectName(), QStringLiteral("cancelPushButton"));
                QPushButton* target =
                    button.isEmpty() ? box->defaultButton() : box->findChild<QPushButton*>(button);
                // A missing button ends the lambda here, before the null pointer is used.
                ASSERT_TRUE(target);
                target->click();
            }
        });
        EXPECT_EQ(presenter.askConfigureChoice(), expected);
    }
}

TEST_F(ExportFileOpenerTest, SyncSummaries)
{
    const LinkItem link = test::webLink(QStringLiteral("x"));
    // The same link serves as both sides of the change, since the counts here come from category
    // and selection.
    auto change = [&](SyncCategory category, bool selected) {
        return SyncChange(link, link, category, selected);
    };
    const DuplicateGroup group(link.path, link.type, {link, link});
    struct Case
    {
        const char* what;
        SyncAnalysis analysis;
        QString summary;
        bool removes;
    };
    // Updates of this machine's side and identical links do not count even when selected. In the
    // second case two selected UpdatedRemote, one of two Added and the group give 2, 1 and 1; the
    // group alone makes removes true, as nothing there is in Removed.
    const Case cases[] = {
        {"local-side updates, identical links and unselected changes",
         SyncAnalysis({change(SyncCategory::Identical, true), change(SyncCategory::UpdatedLocal, true),
                       change(SyncCategory::UpdatedRemote, false), change(SyncCategory::Removed, false)},
                      {}),
         QStringLiteral("No changes to apply."), false},
        {"updates, an addition and duplicates",
         SyncAnalysis({change(SyncCategory::UpdatedRemote, true), change(SyncCategory::Added, true),
                       change(SyncCategory::UpdatedRemote, true), change(SyncCategory::Added, false)},
                      {group}),
         QStringLiteral("2 links to update\n1 link to add\n1 group of duplicates to clean up"), true},
        {"removals only",
         SyncAnalysis({change(SyncCategory::Removed, true), change(SyncCategory::Removed, true)}, {}),
         QStringLiteral("2 links to remove"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ExportFileOpener::buildSyncSummary(c.analysis), c.summary);
        EXPECT_EQ(ExportFileOpener::removesLinks(c.analysis), c.removes);
    }
}

TEST_F(ExportFileOpenerTest, SyncResultTexts)
{
    struct Case
    {
        SyncResult result;
        QString text;
    };
    // The numbers are updated, added, removed, duplicates and skipped; a zero gets no line of its
    // own. {1, 0, 0, 1, 1} thus gives three lines.
    const Case cases[] = {
        {{0, 0, 0, 0}, QStringLiteral("No changes")},
        // Without duplicates the text ends with a line break.
        {{2, 1, 0, 0}, QStringLiteral("2 links updated\n1 link added\n")},
        {{0, 0, 1, 3}, QStringLiteral("1 link removed\n3 duplicates removed")},
        {{1, 2, 3, 4},
         QStringLiteral("1 link updated\n2 links added\n3 links removed\n4 duplicates removed")},
        // Links refused as an import refuses them are told apart.
        {{0, 0, 0, 0, 2}, QStringLiteral("2 links skipped: a name or an address is missing")},
        {{1, 0, 0, 1, 1},
         QStringLiteral(
             "1 link updated\n1 duplicate removed\n1 link skipped: a name or an address is missing")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExportFileOpener::syncResultText(c.result), c.text);
    }
}

TEST_F(ExportFileOpenerTest, SyncAppliesTheReviewedChangesOnlyWhenConfirmed)
{
    const LinkItem kept = test::webLink(QStringLiteral("Kept"), QStringLiteral("https://example.org/kept"));
    const LinkItem gone = test::webLink(QStringLiteral("Gone"), QStringLiteral("https://example.org/gone"));
    // A copy keeps the identity of Kept, and the time 60 seconds later makes the file's side the
    // newer one, so this counts as an update and not as a new link.
    LinkItem renamed = kept;
    renamed.name = QStringLiteral("Renamed");
    renamed.modifiedAt = kept.modifiedAt->addSecs(60);
    // Gone is not in the file, which makes it the link to remove. Renamed updates Kept and New is
    // added: one of each in the confirmation.
    const QString path = env.writeFile(
        QStringLiteral("peer.mtexport"),
        exportOf({renamed, test::webLink(QStringLiteral("New"), QStringLiteral("https://example.org/new"))}));
    const QString confirm =
        QStringLiteral("confirm-removing:1 link to update\n1 link to add\n1 link to remove");
    for (const bool apply : {false, true}) {
        SCOPED_TRACE(apply);
        // Both rounds begin from the same links, saved, so that the stored bytes taken next
        // describe them.
        store.setLinks({kept, gone});
        store.saveLinks(false);
        const std::optional<QByteArray> storedBefore = Defaults::instance().dataValue(store.linksKey());
        shown.clear();
        auto o = opener(ImportAlertPresenter::Choice::Sync, apply);
        QSignalSpy finished(o.get(), &ExportFileOpener::finished);
        o->open({QUrl::fromLocalFile(path)}, &store);
        ASSERT_TRUE(finished.wait(waitMs));
        if (!apply) {
            // Cancel in the confirmation changes nothing, in memory or stored.
            EXPECT_EQ(shown, (QStringList{QStringLiteral("choice:peer.mtexport"), confirm}));
            EXPECT_EQ(test::names(store.links()), (QStringList{"Kept", "Gone"}));
            // Compares the stored bytes themselves, so a save that altered anything would be
            // noticed even if the names stayed the same.
            EXPECT_EQ(Defaults::instance().dataValue(store.linksKey()), storedBefore);
        } else {
            EXPECT_EQ(shown,
                      (QStringList{QStringLiteral("choice:peer.mtexport"), confirm,
                                   QStringLiteral("synced:1 link updated\n1 link added\n1 link removed\n")}));
            EXPECT_EQ(test::names(store.links()), (QStringList{"Renamed", "New"}));
            EXPECT_NE(Defaults::instance().dataValue(store.linksKey()), storedBefore);
        }
    }

    // A file that changes nothing: no Apply to press, only the news.
    {
        shown.clear();
        const std::optional<QByteArray> storedBefore = Defaults::instance().dataValue(store.linksKey());
        // The presenter would confirm, so a confirm entry in the list would show that the question
        // was asked for nothing.
        auto same = opener(ImportAlertPresenter::Choice::Sync, true);
        QSignalSpy done(same.get(), &ExportFileOpener::finished);
        same->open(
            {QUrl::fromLocalFile(env.writeFile(QStringLiteral("same.mtexport"), exportOf(store.links())))},
            &store);
        ASSERT_TRUE(done.wait(waitMs));
        EXPECT_EQ(shown, (QStringList{QStringLiteral("choice:same.mtexport"),
                                      QStringLiteral("synced:No changes to apply.")}));
        EXPECT_EQ(Defaults::instance().dataValue(store.linksKey()), storedBefore);
    }

    // A file the analysis cannot read: the choice, then the error; nothing changes.
    shown.clear();
    auto o = opener(ImportAlertPresenter::Choice::Sync, true);
    QSignalSpy finished(o.get(), &ExportFileOpener::finished);
    o->open({QUrl::fromLocalFile(env.writeFile(QStringLiteral("object.mtexport"), "{\"links\":[]}"))},
            &store);
    ASSERT_TRUE(finished.wait(waitMs));
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[1].startsWith(QLatin1String("error:")));
    EXPECT_EQ(test::names(store.links()), (QStringList{"Renamed", "New"}));
}

// Another machine changed a note's text, and this one opens its file and chooses Sync: the
// newer text is one link to update and comes in; where this machine's text is the newer, the
// file changes nothing.
TEST_F(ExportFileOpenerTest, SyncBringsANotesNewerTextAndLeavesAnOlderOne)
{
    // An hour back, so the later times used below, 60 and 120 seconds on, are still in the past.
    const QDateTime typed = QDateTime::currentDateTimeUtc().addSecs(-3600);
    LinkItem here = LinkItem::makeNote(QStringLiteral("Shopping"));
    here.modifiedAt = typed;
    here.noteContent = QStringLiteral("milk");
    here.contentModifiedAt = typed;
    // Everything but the text and its own time stays equal, modifiedAt included, so
    // contentModifiedAt alone has to decide which side is newer.
    LinkItem there = here;
    there.noteContent = QStringLiteral("milk, eggs");
    there.contentModifiedAt = typed.addSecs(60);
    const QString path = env.writeFile(QStringLiteral("peer.mtexport"), exportOf({there}));
    struct Case
    {
        const char* what;
        QDateTime typedHere;
        QStringList shown;
        QString text;
    };
    // The file's text is from typed + 60 s. Against typed it is the newer and comes in; against
    // typed + 120 s it is the older, and no confirmation is asked.
    const Case cases[] = {
        {"newer there", typed,
         QStringList{QStringLiteral("choice:peer.mtexport"), QStringLiteral("confirm:1 link to update"),
                     QStringLiteral("synced:1 link updated\n")},
         QStringLiteral("milk, eggs")},
        {"newer here", typed.addSecs(120),
         QStringList{QStringLiteral("choice:peer.mtexport"), QStringLiteral("synced:No changes to apply.")},
         QStringLiteral("milk")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LinkItem local = here;
        local.contentModifiedAt = c.typedHere;
        store.setLinks({local});
        store.saveLinks(false);
        shown.clear();
        auto o = opener(ImportAlertPresenter::Choice::Sync, true);
        QSignalSpy finished(o.get(), &ExportFileOpener::finished);
        o->open({QUrl::fromLocalFile(path)}, &store);
        ASSERT_TRUE(finished.wait(waitMs));
        EXPECT_EQ(shown, c.shown);
        ASSERT_EQ(store.links().size(), 1u);
        EXPECT_EQ(store.links().front().noteContent, c.text);
    }
}

// A file whose link shares a local link's address under another identity: the two are one
// duplicate group, but Sync never adds the file's copy, so there is nothing to clean up and
// nothing is asked.
TEST_F(ExportFileOpenerTest, SyncAnnouncesNoDuplicatesItWouldNotCleanUp)
{
    const LinkItem mine = test::webLink(QStringLiteral("Docs"), QStringLiteral("https://example.org/docs"));
    LinkItem theirs = test::webLink(QStringLiteral("Docs"), QStringLiteral("https://example.org/docs"));
    // Created a minute before the local link, yet the local one must stay: an earlier date gives
    // the file's copy no claim.
    theirs.createdAt = mine.createdAt->addSecs(-60);
    theirs.modifiedAt = mine.modifiedAt;
    store.setLinks({mine});
    store.saveLinks(false);
    const std::optional<SyncAnalysis> analysis = store.analyzeSyncChanges(exportOf({theirs}));
    ASSERT_TRUE(analysis);
    // The analysis does report the group, so its absence from the alerts below is due to the flow
    // and not to a missed match.
    ASSERT_EQ(analysis->duplicateGroups.size(), 1u);

    const std::optional<QByteArray> storedBefore = Defaults::instance().dataValue(store.linksKey());
    auto o = opener(ImportAlertPresenter::Choice::Sync, true);
    QSignalSpy finished(o.get(), &ExportFileOpener::finished);
    o->open({QUrl::fromLocalFile(env.writeFile(QStringLiteral("peer.mtexport"), exportOf({theirs})))},
            &store);
    ASSERT_TRUE(finished.wait(waitMs));
    EXPECT_EQ(shown, (QStringList{QStringLiteral("choice:peer.mtexport"),
                                  QStringLiteral("synced:No changes to apply.")}));
    ASSERT_EQ(store.links().size(), 1u);
    EXPECT_EQ(store.links().front().stableId, mine.stableId);
    EXPECT_EQ(Defaults::instance().dataValue(store.linksKey()), storedBefore);

    // Two copies of the address that both stay are one group to clean up, and cleaned up.
    LinkItem second = mine;
    // A new identity on the same address and type. The file holds both copies, so the sync itself
    // neither adds nor removes one, and the group is left for the clean-up, after which the
    // earlier created link remains.
    second.stableId = QStringLiteral("second-copy");
    second.id = QUuid::createUuid();
    second.createdAt = mine.createdAt->addSecs(60);
    store.setLinks({mine, second});
    shown.clear();
    o->open({QUrl::fromLocalFile(env.writeFile(QStringLiteral("both.mtexport"), exportOf({mine, second})))},
            &store);
    ASSERT_TRUE(finished.wait(waitMs));
    EXPECT_EQ(shown, (QStringList{QStringLiteral("choice:both.mtexport"),
                                  QStringLiteral("confirm-removing:1 group of duplicates to clean up"),
                                  QStringLiteral("synced:1 duplicate removed")}));
    ASSERT_EQ(store.links().size(), 1u);
    EXPECT_EQ(store.links().front().stableId, mine.stableId);
}

TEST_F(ExportFileOpenerTest, TheSyncAlertsAnswerByTheirButtons)
{
    // Presses a button of the one visible message box, after checking its default and Escape buttons.
    auto press = [](const char* button, const char* expectedDefault) {
        // Queued, as the alert called afterwards blocks until a button is pressed. Each call of
        // press serves one alert.
        QTimer::singleShot(0, qApp, [button, expectedDefault] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
                    EXPECT_EQ(box->textFormat(), Qt::PlainText);
                    // A null expectedDefault skips the check, for the result alert at the end,
                    // which has nothing to decide.
                    if (expectedDefault) {
                        EXPECT_EQ(box->defaultButton()->objectName(), QString::fromLatin1(expectedDefault));
                        EXPECT_EQ(box->escapeButton()->objectName(), QStringLiteral("cancelPushButton"));
                    }
                    // An empty name takes the first button the box has; value(0) gives null for a
                    // box without buttons, which the assertion catches.
                    QAbstractButton* target = *button
                                                  ? box->findChild<QPushButton*>(QString::fromLatin1(button))
                                                  : box->buttons().value(0);
                    ASSERT_TRUE(target);
                    target->click();
                }
            }
        });
    };
    ImportAlertPresenter presenter;
    press("syncPushButton", "cancelPushButton");
    EXPECT_EQ(presenter.askImportChoice(QStringLiteral("x.mtexport")), ImportAlertPresenter::Choice::Sync);

    struct Case
    {
        bool removesLinks;
        const char* defaultButton;
        const char* pressed;
        bool applied;
    };
    // Where links would go, the default is Cancel; otherwise it is Apply. The result follows the
    // pressed button in both situations, and Escape stays on Cancel.
    const Case cases[] = {
        {true, "cancelPushButton", "cancelPushButton", false},
        {true, "cancelPushButton", "applyPushButton", true},
        {false, "applyPushButton", "applyPushButton", true},
        {false, "applyPushButton", "cancelPushButton", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.defaultButton) + " " + c.pressed);
        press(c.pressed, c.defaultButton);
        EXPECT_EQ(presenter.confirmSync(QStringLiteral("1 links to remove"), c.removesLinks), c.applied);
    }
    press("", nullptr);
    presenter.showSyncResult(QStringLiteral("<b>1</b> links added"));
}

/// A later start of the program (through `program`), offscreen, in `folder`.
void startSecond(QProcess& second, const QString& folder, const QString& program,
                 const QStringList& arguments)
{
    // Relative arguments refer to this folder, so it decides which file the new process means.
    second.setWorkingDirectory(folder);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    second.setProcessEnvironment(environment);
    second.start(program, arguments);
}

TEST_F(ExportFileOpenerTest, ARelativePathFromASecondProcessOpensTheRightFile)
{
    const QString folder = env.filesDir() + QStringLiteral("/here");
    QDir().mkpath(folder);
    env.writeFile(QStringLiteral("here/shared.mtexport"),
                  exportOf({test::webLink(QStringLiteral("From file"))}));
    SingleInstance primary;
    // The test itself is the running instance here, so the started program finds the role taken
    // and hands its arguments over.
    ASSERT_EQ(primary.start({}), SingleInstance::Role::Primary);
    QSignalSpy received(&primary, &SingleInstance::argumentsReceived);

    QProcess second;
    startSecond(second, folder, QStringLiteral(MARBLETRAY_BINARY), {QStringLiteral("shared.mtexport")});
    // Comes before waitForFinished, as this wait turns the event loop in which the primary
    // receives the message.
    ASSERT_TRUE(received.wait(waitMs));
    second.waitForFinished(waitMs);
    const QStringList arguments = received.first().first().toStringList();
    ASSERT_EQ(arguments, QStringList{folder + QStringLiteral("/shared.mtexport")});

    auto o = opener(ImportAlertPresenter::Choice::Merge);
    QSignalSpy finished(o.get(), &ExportFileOpener::finished);
    o->open({QUrl::fromLocalFile(arguments.first())}, &store);
    ASSERT_TRUE(finished.wait(waitMs));
    EXPECT_EQ(test::names(store.links()), QStringList{QStringLiteral("From file")});
}

// Linux lets a name hold any byte: "links\xff.mtexport" is a name, and text turns it into
// "links\uFFFD.mtexport", another one (here another file). A second start handed that name
// reaches the running instance with its bytes, and the import question names it (U+FFFD
// shown) and reads that very file.
TEST_F(ExportFileOpenerTest, ANameThatIsNoUtf8FromASecondProcessOpensThatVeryFile)
{
    const QString folder = env.filesDir() + QStringLiteral("/here");
    ASSERT_TRUE(QDir().mkpath(folder));
    // Put together as bytes because a QString cannot hold the lone byte 0xFF: decoding would have
    // replaced it.
    const QByteArray native = QFile::encodeName(folder) + "/links\xff.mtexport";
    ASSERT_TRUE(
        test::writeByteNamed(native, exportOf({test::webLink(QStringLiteral("From the very file"))})));
    // Where a name read as text would lead.
    env.writeFile(QStringLiteral("here/links\uFFFD.mtexport"),
                  exportOf({test::webLink(QStringLiteral("Decoy"))}));
    SingleInstance primary;
    ASSERT_EQ(primary.start({}), SingleInstance::Role::Primary);
    QSignalSpy received(&primary, &SingleInstance::argumentsReceived);

    // The name as a shell hands it over: the program gets the byte 0xFF in its argv.
    QProcess second;
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    // QProcess takes QString arguments, which cannot carry the byte, so the shell makes it: octal
    // 377 is 3 * 64 + 7 * 8 + 7 = 255. The argument after the script becomes $0, the program, and
    // exec puts it in the shell's place, so the exit code read below is its own.
    startSecond(second, folder, QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"), QStringLiteral("exec \"$0\" \"$(printf 'links\\377.mtexport')\""),
                 QStringLiteral(MARBLETRAY_BINARY)});
    ASSERT_TRUE(received.wait(waitMs));
    ASSERT_TRUE(second.waitForFinished(waitMs));
    EXPECT_EQ(second.exitCode(), 0);

    // As the application hands a later start's files to the opener.
    const StartRequest request = StartRequest::fromMessage(received.first().first().toStringList());
    // The byte 0xFF must have survived the trip through a list of texts.
    ASSERT_EQ(request.files, QList<QByteArray>{native});
    auto o = opener(ImportAlertPresenter::Choice::Merge);
    QSignalSpy finished(o.get(), &ExportFileOpener::finished);
    o->open(request.fileUrls(), &store);
    ASSERT_TRUE(finished.wait(waitMs));
    ASSERT_FALSE(shown.isEmpty());
    // The alert can show the name only with U+FFFD, which is just how the decoy is called; the
    // imported link tells which of the two files was read.
    EXPECT_EQ(shown.first(), QStringLiteral("choice:links\uFFFD.mtexport"));
    EXPECT_EQ(test::names(store.links()), QStringList{QStringLiteral("From the very file")});
}

// A second start's arguments come over the socket as JSON, where "\u0000" is a NUL. The system
// reads a file name up to its first NUL: opened, the name would read the file before it.
TEST_F(ExportFileOpenerTest, ANameHoldingANulIsRefusedAndSaidNotCutShort)
{
    // A name cut at the NUL would lead to this file, and its link would then turn up in the store.
    const QString real =
        env.writeFile(QStringLiteral("real.mtexport"), exportOf({test::webLink(QStringLiteral("Cut"))}));
    const QStringList before = test::names(store.links());
    const QByteArray body = QJsonDocument(QJsonArray{real + QChar(u'\0') + QStringLiteral(".mtexport")})
                                .toJson(QJsonDocument::Compact);
    ASSERT_TRUE(body.contains("\\u0000"));
    // The message is built by hand, as a header of four bytes with the body's length, most
    // significant first, and then the JSON: 300 bytes would be 00 00 01 2C.
    QByteArray message(4, '\0');
    qToBigEndian<quint32>(quint32(body.size()), message.data());
    const QStringList arguments = receivedOf(message + body);
    ASSERT_EQ(arguments.size(), 1);
    ASSERT_TRUE(arguments.first().contains(QChar(u'\0')));

    // As the application hands them over; whatever the name ends in, it is refused and said.
    test::LogCapture logs;
    auto o = opener(ImportAlertPresenter::Choice::Merge);
    QSignalSpy finished(o.get(), &ExportFileOpener::finished);
    // Does not even end as an export file does. The NUL has to count before the ending, since
    // otherwise this name would be passed over in silence.
    const QString text = real + QChar(u'\0') + QStringLiteral(".txt");
    for (const QString& name : {arguments.first(), text}) {
        o->open({QUrl::fromLocalFile(name)}, &store);
        ASSERT_TRUE(finished.wait(waitMs));
    }
    EXPECT_EQ(shown, (QStringList{QStringLiteral("refused:") + arguments.first(),
                                  QStringLiteral("refused:") + text}));
    EXPECT_EQ(test::names(store.links()), before);
    EXPECT_EQ(logs.count(QStringLiteral("its name holds a NUL character")), 2);
}

// A relative name says nothing of the folder it is in: the running instance has a working
// folder of its own, and as a URL the name's first folder would be read as a host (the file
// then read from the root). Handed over, it is refused and said, whether as text or bytes.
TEST_F(ExportFileOpenerTest, ARelativeNameHandedOverIsRefusedAndSaid)
{
    const QStringList before = test::names(store.links());
    // One name travels as plain text, the other in the --file-bytes form with its odd byte as %FF;
    // the request turns both into bytes.
    const StartRequest request = StartRequest::fromMessage(receivedOf(InstanceMessage::encode(
        {QStringLiteral("sub/x.mtexport"), QStringLiteral("--file-bytes=r%FF/y.mtexport")})));
    ASSERT_EQ(request.files, (QList<QByteArray>{"sub/x.mtexport", "r\xff/y.mtexport"}));

    // As the application hands a later start's files to the opener, one by one.
    test::LogCapture logs;
    auto o = opener(ImportAlertPresenter::Choice::Merge);
    QSignalSpy finished(o.get(), &ExportFileOpener::finished);
    // A call takes just its first URL, so the names go in one at a time, each answered before the
    // next.
    for (const QUrl& url : request.fileUrls()) {
        o->open({url}, &store);
        ASSERT_TRUE(finished.wait(waitMs));
    }
    EXPECT_EQ(shown, (QStringList{QStringLiteral("relative:sub/x.mtexport"),
                                  QStringLiteral("relative:r\uFFFD/y.mtexport")}));
    EXPECT_EQ(test::names(store.links()), before);
    EXPECT_EQ(logs.count(QStringLiteral("its name is relative")), 2);
}

TEST(ExportFileTypeTest, TheMimeTypeMatchesExactlyTheExtension)
{
    const QString updater = QStandardPaths::findExecutable(QStringLiteral("update-mime-database"));
    if (updater.isEmpty()) {
        GTEST_SKIP() << "update-mime-database (shared-mime-info) is not installed";
    }
    test::TempEnvironment env;
    const QString mime = env.filesDir() + QStringLiteral("/share/mime");
    QDir().mkpath(mime + QStringLiteral("/packages"));
    // Copied into a folder of the test's own, where update-mime-database can build its database
    // without touching the system's.
    ASSERT_TRUE(QFile::copy(QStringLiteral(MARBLETRAY_SOURCE_DIR "/resources/marbletray-mime.xml"),
                            mime + QStringLiteral("/packages/marbletray-mime.xml")));
    ASSERT_EQ(QProcess::execute(updater, {mime}), 0);
    // Points the lookup at that folder; it has to be set before the database is asked.
    env.setVar("XDG_DATA_DIRS", env.filesDir() + QStringLiteral("/share"));
    const QMimeDatabase database;
    // MatchExtension goes by the name alone, so no such file has to exist.
    EXPECT_EQ(
        database.mimeTypeForFile(QStringLiteral("links.mtexport"), QMimeDatabase::MatchExtension).name(),
        QStringLiteral("application/x-marbletray-export"));
    // The ending in capitals must not get the type, in step with the opener, which takes the
    // ending exactly.
    EXPECT_NE(
        database.mimeTypeForFile(QStringLiteral("links.MTEXPORT"), QMimeDatabase::MatchExtension).name(),
        QStringLiteral("application/x-marbletray-export"));
}

TEST(ExportFileTypeTest, TheDesktopEntryIsValidAndOpensExportFiles)
{
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (validator.isEmpty()) {
        GTEST_SKIP() << "desktop-file-validate (desktop-file-utils) is not installed";
    }
    const QString entry = QStringLiteral(MARBLETRAY_SOURCE_DIR "/resources/marbletray.desktop");
    QProcess process;
    process.start(validator, {entry});
    ASSERT_TRUE(process.waitForFinished(waitMs));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardOutput().toStdString();
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // The line breaks around the text make it match a whole line, not a part of a longer one.
    EXPECT_TRUE(text.contains("\nMimeType=application/x-marbletray-export;\n"));
    EXPECT_TRUE(text.contains("\nExec=marbletray %F\n"));
}

} // namespace
} // namespace marbletray
