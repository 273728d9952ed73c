/*
 * Runs two SyncPeer processes against one shared folder and checks that their link trees and a
 * setting end up equal, also with an empty lock file left behind and after hard kills at random
 * moments around a write. The test drives each process by text: a command goes to standard input
 * and its answer is read from standard output before the next one is sent. The fixture starts both
 * machines and points them at the folder. A test then edits through commands, calls converge(),
 * which polls both until they are idle and equal, and examines the common state or the sync file
 * itself.
 */
#include "model/LinkStore.h"
#include "platform/files/FileCoordinator.h"
#include "support/TempEnvironment.h"
#include "sync/ExportCoding.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <utility>

namespace marbletray {
namespace {

// Caps only: every wait ends as soon as its condition holds.
constexpr int answerTimeoutMs = 60000;
constexpr int convergeTimeoutMs = 120000;

/// One machine: a SyncPeer process with folders of its own (settings, runtime lock folder,
/// home), so that two of them share nothing but the sync folder.
class Machine
{
public:
    Machine(const QString& root, QString name)
        : m_root(root)
        , m_name(std::move(name))
    {
        for (const char* sub : {"home", "config", "data", "cache", "state", "runtime"}) {
            QDir().mkpath(m_root + QLatin1Char('/') + QLatin1String(sub));
        }
        // The XDG base directory rules want a runtime folder that its owner alone can access.
        QFile::setPermissions(m_root + QStringLiteral("/runtime"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // A test that ends early on a failed assertion still gets its child process stopped here.
    ~Machine() { stop(); }

    ::testing::AssertionResult start()
    {
        // Each start makes a new QProcess but reuses the folders under `m_root`. The kill test
        // depends on that: after a restart it sends no "folder" command and still expects the
        // machine to sync.
        m_process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), m_root + QStringLiteral("/home"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_root + QStringLiteral("/config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), m_root + QStringLiteral("/data"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_root + QStringLiteral("/cache"));
        environment.insert(QStringLiteral("XDG_STATE_HOME"), m_root + QStringLiteral("/state"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_root + QStringLiteral("/runtime"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_process->setProcessEnvironment(environment);
        m_process->setProgram(QStringLiteral(MARBLETRAY_SYNC_PEER));
        m_process->setArguments({QStringLiteral("--auto-sync-ms"), QStringLiteral("20"),
                                 QStringLiteral("--poll-ms"), QStringLiteral("200"),
                                 QStringLiteral("--debounce-ms"), QStringLiteral("10")});
        // Standard error stays apart so that log output cannot slip between the answer lines;
        // stop() prints it if the test has failed.
        m_process->setProcessChannelMode(QProcess::SeparateChannels);
        m_process->setReadChannel(QProcess::StandardOutput);
        m_process->start();
        if (!m_process->waitForStarted(answerTimeoutMs)) {
            return ::testing::AssertionFailure() << m_name.toStdString() << " did not start";
        }
        // The peer announces itself with a "ready " line. Consuming it here keeps it from being
        // taken for the answer to the first command. An empty string means that the process ended
        // or the time ran out.
        const QString ready = line();
        if (!ready.startsWith(QLatin1String("ready "))) {
            return ::testing::AssertionFailure() << m_name.toStdString() << " said " << ready.toStdString();
        }
        return ::testing::AssertionSuccess();
    }

    /// The answer to one command (the first line).
    QString ask(const QString& command)
    {
        m_process->write((command + QLatin1Char('\n')).toUtf8());
        m_process->waitForBytesWritten(answerTimeoutMs);
        return line();
    }

    /// Every line up to "end".
    QStringList askLines(const QString& command)
    {
        QStringList lines{ask(command)};
        // line() gives an empty string when the process is gone or silent too long, so the loop
        // must end on that as well as on "end". The closing "end" stays in the returned list.
        while (!lines.back().isEmpty() && lines.back() != QLatin1String("end")) {
            lines << line();
        }
        return lines;
    }

    // One answer to the "state" command. Equality covers every field, the error included. The
    // defaults stand for an answer that could not be read, and `idle` false keeps two such states
    // from passing as convergence.
    struct State
    {
        QString digest;
        qint64 links = -1;
        int setting = -1;
        bool idle = false;
        QString error;
        bool operator==(const State&) const = default;
    };

    State state()
    {
        const QStringList words = ask(QStringLiteral("state")).split(QLatin1Char(' '));
        State state;
        // Six words are expected: "state ab12 6 0 1 -" gives digest "ab12", 6 links, setting 0,
        // idle, and error "-". With any other word count the defaults stay, and converge() goes on
        // polling.
        if (words.size() == 6 && words[0] == QLatin1String("state")) {
            state.digest = words[1];
            state.links = words[2].toLongLong();
            state.setting = words[3].toInt();
            state.idle = words[4] == QLatin1String("1");
            state.error = words[5];
        }
        return state;
    }

    /// Ends the process as a crash or a power cut would.
    void killHard()
    {
        m_process->kill(); // SIGKILL
        // The exit has to be complete before the caller reads the sync file, or a last write of
        // this process could still land afterwards.
        m_process->waitForFinished(answerTimeoutMs);
        m_process.reset();
    }

    // Asks the process to quit and kills it only if it does not end in time. Does nothing when
    // there is no process, as after killHard(), so the destructor may always call it.
    void stop()
    {
        if (!m_process) {
            return;
        }
        if (m_process->state() == QProcess::Running) {
            ask(QStringLiteral("quit"));
            if (!m_process->waitForFinished(answerTimeoutMs)) {
                m_process->kill();
                m_process->waitForFinished(answerTimeoutMs);
            }
        }
        // Must come before the reset below, since the collected output goes away with the
        // QProcess.
        const QByteArray errors = m_process->readAllStandardError();
        if (!errors.isEmpty() && ::testing::Test::HasFailure()) {
            std::fprintf(stderr, "--- %s stderr:\n%s\n", qPrintable(m_name), errors.constData());
        }
        m_process.reset();
    }

    const QString& name() const { return m_name; }
    /// The runtime folder this machine's locks live in.
    QString runtimeDir() const { return m_root + QStringLiteral("/runtime"); }

private:
    // Returns the next line without its line break, or an empty string once the process has ended
    // or `answerTimeoutMs` has passed. Buffered lines are looked at first, so a full line received
    // before the process ended is still delivered.
    QString line()
    {
        QElapsedTimer waited;
        waited.start();
        while (!m_process->canReadLine()) {
            if (m_process->state() != QProcess::Running || waited.elapsed() > answerTimeoutMs) {
                return QString();
            }
            // Waits at most a second per turn, so that the process state and the total time are
            // checked again regularly.
            m_process->waitForReadyRead(1000);
        }
        return QString::fromUtf8(m_process->readLine()).trimmed();
    }

    QString m_root;
    QString m_name;
    // Null before start() and after stop() or killHard(); the methods that send or read need it
    // set.
    std::unique_ptr<QProcess> m_process;
};

class SyncPeerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = env.filesDir() + QStringLiteral("/share");
        ASSERT_TRUE(QDir().mkpath(m_folder));
        // The file the kill test watches and reads directly, without asking either machine.
        m_file = m_folder + QStringLiteral("/marbletray-sync.mtexport");
        m_a = std::make_unique<Machine>(env.root() + QStringLiteral("/machine-a"), QStringLiteral("A"));
        m_b = std::make_unique<Machine>(env.root() + QStringLiteral("/machine-b"), QStringLiteral("B"));
        ASSERT_TRUE(m_a->start());
        ASSERT_TRUE(m_b->start());
        ASSERT_EQ(m_a->ask(QStringLiteral("folder ") + m_folder), QStringLiteral("ok"));
        ASSERT_EQ(m_b->ask(QStringLiteral("folder ") + m_folder), QStringLiteral("ok"));
    }
    // Stops both processes while `env` and the folders below it still exist.
    void TearDown() override
    {
        m_a.reset();
        m_b.reset();
    }

    /// Waits until both machines are idle and agree on the tree and the setting; the
    /// common state.
    std::optional<Machine::State> converge()
    {
        QElapsedTimer waited;
        waited.start();
        Machine::State a;
        Machine::State b;
        while (waited.elapsed() < convergeTimeoutMs) {
            a = m_a->state();
            b = m_b->state();
            // Equal states are not enough: a machine that reports itself busy may still have work
            // that changes its tree or setting. The two states are also taken one after the other,
            // so a difference may just be an exchange in progress and leads to another poll.
            if (a.idle && b.idle && a == b) {
                return a;
            }
            QThread::msleep(20);
        }
        ADD_FAILURE() << "no convergence: A " << a.digest.toStdString() << " " << a.links
                      << " links, setting " << a.setting << (a.idle ? " idle" : " busy") << ", error "
                      << a.error.toStdString() << "; B " << b.digest.toStdString() << " " << b.links
                      << " links, setting " << b.setting << (b.idle ? " idle" : " busy") << ", error "
                      << b.error.toStdString();
        // Prints the trees only when they are short enough to read. The kill test, with 404 nodes
        // by default, goes without them.
        if (a.links < 100 && b.links < 100) {
            std::fprintf(stderr, "A:\n%s\nB:\n%s\n",
                         qPrintable(m_a->askLines(QStringLiteral("tree")).join(QLatin1Char('\n'))),
                         qPrintable(m_b->askLines(QStringLiteral("tree")).join(QLatin1Char('\n'))));
        }
        return std::nullopt;
    }

    test::TempEnvironment env;
    QString m_folder;
    QString m_file;
    std::unique_ptr<Machine> m_a;
    std::unique_ptr<Machine> m_b;
};

// Takes the id out of an answer to "add": "ok 1234" gives "1234". Any other answer, including the
// empty one of a timeout, gives an empty string, which the tests check for before they use the
// ids.
QString idOf(const QString& answer)
{
    return answer.startsWith(QLatin1String("ok ")) ? answer.mid(3) : QString();
}

TEST_F(SyncPeerTest, LinkAndSettingsEditsOnBothMachinesConverge)
{
    QStringList fromA;
    QStringList fromB;
    for (int i = 0; i < 3; ++i) {
        fromA << idOf(m_a->ask(QStringLiteral("add a%1").arg(i)));
        fromB << idOf(m_b->ask(QStringLiteral("add b%1").arg(i)));
    }
    // Taken after the last add, so no add falls in a later second. If this is 100, the wait below
    // ends once the clock shows 101.
    const qint64 madeIn = QDateTime::currentSecsSinceEpoch();
    ASSERT_FALSE(fromA.contains(QString()) || fromB.contains(QString()));
    std::optional<Machine::State> common = converge();
    ASSERT_TRUE(common);
    EXPECT_EQ(common->links, 6);
    // The file keeps whole seconds and a removal in the same second as the link's last edit
    // ties with it, which keeps the link: the edits below come in a later second.
    while (QDateTime::currentSecsSinceEpoch() <= madeIn) {
        QThread::msleep(10);
    }

    // Each edits what the other made, and A changes a setting, all at once.
    EXPECT_EQ(m_a->ask(QStringLiteral("rename %1 b0-renamed-on-a").arg(fromB[0])), QStringLiteral("ok"));
    EXPECT_EQ(m_b->ask(QStringLiteral("remove %1").arg(fromA[1])), QStringLiteral("ok"));
    EXPECT_EQ(m_b->ask(QStringLiteral("rename %1 a2-renamed-on-b").arg(fromA[2])), QStringLiteral("ok"));
    EXPECT_EQ(m_a->ask(QStringLiteral("setting 0")), QStringLiteral("ok"));
    common = converge();
    ASSERT_TRUE(common);
    // Six links less the one B removed; the two renames must not change the count.
    EXPECT_EQ(common->links, 5);
    EXPECT_EQ(common->setting, 0);
    const QString tree = m_a->askLines(QStringLiteral("tree")).join(QLatin1Char('\n'));
    EXPECT_TRUE(tree.contains(QLatin1String("b0-renamed-on-a"))) << tree.toStdString();
    EXPECT_TRUE(tree.contains(QLatin1String("a2-renamed-on-b"))) << tree.toStdString();
    EXPECT_FALSE(tree.contains(fromA[1])) << tree.toStdString();

    // Settings alone, back and forth: the links of the file do not change.
    const std::vector<std::pair<Machine*, int>> changes{{m_b.get(), 1}, {m_a.get(), 0}, {m_a.get(), 1}};
    // The setting is 0 at this point and then goes to 1, 0 and 1. Each turn is a real change, so a
    // machine left with the previous value cannot pass.
    for (const auto& [editor, value] : changes) {
        EXPECT_EQ(editor->ask(QStringLiteral("setting %1").arg(value)), QStringLiteral("ok"));
        common = converge();
        ASSERT_TRUE(common);
        EXPECT_EQ(common->setting, value) << "set on " << editor->name().toStdString();
        EXPECT_EQ(common->links, 5);
    }
}

/// The lock file that guards writes into `folder` on the machine whose runtime folder is
/// `runtime`.
QString lockFileOf(const QString& runtime, const QString& folder)
{
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    // The path is computed in the test process, so it takes on the machine's runtime folder for
    // the length of the call, the same value that start() hands to the child.
    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    const QString path = FileCoordinator::lockFilePath(folder);
    qputenv("XDG_RUNTIME_DIR", saved);
    return path;
}

TEST_F(SyncPeerTest, EmptyLockFileLeftByAKilledWriterStopsNoWrite)
{
    // A writer killed between making its lock file and writing into it leaves it empty.
    const QString lock = lockFileOf(m_a->runtimeDir(), m_folder);
    // The folder for the lock may not exist yet, and opening a file does not create its parents.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(lock).absolutePath()));
    QFile empty(lock);
    // Opening for writing creates the file, or cuts an existing one to zero bytes, and nothing is
    // written before it is closed.
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();

    const QString fromA = idOf(m_a->ask(QStringLiteral("add a0")));
    const QString fromB = idOf(m_b->ask(QStringLiteral("add b0")));
    ASSERT_FALSE(fromA.isEmpty() || fromB.isEmpty());
    const std::optional<Machine::State> common = converge();
    ASSERT_TRUE(common);
    EXPECT_EQ(common->links, 2);
    // This covers both machines, since converge() returns only a state that is equal in every
    // field.
    EXPECT_EQ(common->error, QStringLiteral("-"));
}

// The seed comes from the environment if given, else from the system's random source. The test
// prints it so that a failing run can be repeated with the same random sequence.
quint32 killSeed()
{
    if (const char* given = std::getenv("MARBLETRAY_SYNC_SEED")) {
        return static_cast<quint32>(std::strtoul(given, nullptr, 10));
    }
    return std::random_device{}();
}

/// A whole number from the environment, or `fallback`.
int fromEnvironment(const char* name, int fallback)
{
    const char* given = std::getenv(name);
    // The fallback applies only when the variable is unset; text that does not start with a number
    // gives 0.
    return given ? std::atoi(given) : fallback;
}

TEST_F(SyncPeerTest, KilledWriterLeavesAWholeFileAndConvergesAfterRestart)
{
    // Small enough for every CI run; MARBLETRAY_SYNC_KILL_LINKS=10000 and
    // MARBLETRAY_SYNC_KILL_ROUNDS=20 give the full shape by hand.
    const int links = fromEnvironment("MARBLETRAY_SYNC_KILL_LINKS", 400) / 100 * 100;
    const int rounds = fromEnvironment("MARBLETRAY_SYNC_KILL_ROUNDS", 5);
    // The division above rounds down to whole hundreds, so 450 becomes 400. With one group per
    // hundred links, 400 links make 400 + 4 = 404 nodes, the number that both the peers' count and
    // the file's count are held against.
    const int nodes = links + links / 100; // the links and their groups
    const quint32 seed = killSeed();
    std::printf("seed %u (rerun with MARBLETRAY_SYNC_SEED=%u)\n", seed, seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);

    ASSERT_EQ(m_a->ask(QStringLiteral("bulk %1 first").arg(links)), QStringLiteral("ok"));
    std::optional<Machine::State> common = converge();
    ASSERT_TRUE(common);
    ASSERT_EQ(common->links, nodes);

    // How long A takes from an edit to a new file: the kills fall within it.
    const FileStamp before = FileStamp::ofPath(m_file);
    QElapsedTimer took;
    took.start();
    ASSERT_EQ(m_a->ask(QStringLiteral("renameall calibrate")), QStringLiteral("ok"));
    // Compares with the stamp taken before the edit, so the first replacement of the file ends the
    // wait.
    while (FileStamp::ofPath(m_file) == before && took.elapsed() < convergeTimeoutMs) {
        QThread::msleep(1);
    }
    // The 100 ms on top let some kills fall after the finished write: a measured 250 ms gives
    // delays from 0 to 350 ms.
    const int window = static_cast<int>(took.elapsed()) + 100;
    std::printf("edit to written file: %lld ms\n", static_cast<long long>(took.elapsed()));
    ASSERT_TRUE(converge());

    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_EQ(m_a->ask(QStringLiteral("renameall round%1").arg(round)), QStringLiteral("ok"));
        QThread::msleep(std::uniform_int_distribution<int>(0, window)(random));
        m_a->killHard();

        // Read before A is restarted, so that A cannot repair or replace what the kill left
        // behind.
        const FileCoordinator::ReadResult read = FileCoordinator::read(m_file);
        ASSERT_TRUE(read.ok()) << read.error.toStdString();
        QString error;
        const std::optional<ExportData> document = ExportCoding::decode(read.bytes, &error);
        ASSERT_TRUE(document) << error.toStdString();
        // Renaming keeps the number of nodes, so the count holds whether the file has the names
        // from before or after this round's edit. Fewer nodes would mean that part of the tree was
        // lost.
        EXPECT_EQ(LinkStore::countAllLinks(document->links), nodes);

        ASSERT_TRUE(m_a->start());
        // A may have been killed before its edit reached the file, so the check is that both
        // machines agree and no node is missing, not which names won.
        common = converge();
        ASSERT_TRUE(common);
        EXPECT_EQ(common->links, nodes);
    }
}

} // namespace
} // namespace marbletray
