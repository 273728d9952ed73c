#include "platform/calendar/CalendarFileReader.h"

#include "support/Waits.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <ctime>
#include <future>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace marbletray;

namespace {

using ReaderOutcome = CalendarFileReader::Outcome;

CalendarEvent readerEvent(const QString& title)
{
    CalendarEvent event;
    event.status = CalendarEvent::Status::Tentative;
    event.title = title;
    event.startDate = QDateTime(QDate(2026, 12, 14), QTime(9, 30), QTimeZone("Europe/Paris"));
    event.endDate = event.startDate.addSecs(900);
    event.externalIdentifier = title + QStringLiteral("@uid");
    return event;
}

// Stands for a lock inside the libraries the reading uses (the allocator's, a time-zone
// cache's) that another thread of the program may hold at any moment.
std::mutex g_libraryLock;

/// Writes this process's id to `path` (whole, or not at all).
void tellPid(const QString& path)
{
    const QByteArray temporary = QFile::encodeName(path + QStringLiteral(".part"));
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const std::string pid = std::to_string(::getpid());
    const bool written = ::write(fd, pid.data(), pid.size()) == ssize_t(pid.size());
    ::close(fd);
    if (written)
        ::rename(temporary.constData(), QFile::encodeName(path).constData());
}

// Where "eats" keeps its block, so that the allocation stays.
char* volatile g_eaten = nullptr;

[[noreturn]] void failAllocation()
{
    throw std::bad_alloc();
}

// Stands for libical: "spins" never returns (a rule it walks for hours), "blocks" waits
// for good without spending anything (a file that never answers), "tell:<file>" writes the
// reading process's id to the file and blocks, "dies" ends the reading process, "bad" is
// not iCalendar, "slow" gives up on its own budget, "locks" takes the library's lock,
// "cpu:<ms>" spends that much processor time and is read, "eats:<bytes>" takes that much
// address space (untouched) and is read. An allocation that fails: "no memory" throws,
// "no memory, no throw" meets a frame that may not throw, "killed" is killed as the
// kernel kills when the machine runs out of memory.
ReaderOutcome readFixture(const QByteArray& request, const QByteArray& name)
{
    const QString path = QString::fromUtf8(name);
    ReaderOutcome outcome;
    if (request != "fixture request")
        return outcome;
    if (path.startsWith(QLatin1String("eats:"))) {
        const std::unique_ptr<char[]> block(new char[size_t(path.mid(5).toLongLong())]);
        g_eaten = block.get();
    }
    if (path == QLatin1String("no memory"))
        failAllocation();
    if (path == QLatin1String("no memory, no throw"))
        [&]() noexcept { failAllocation(); }();
    if (path == QLatin1String("killed"))
        ::raise(SIGKILL);
    if (path.startsWith(QLatin1String("tell:")))
        tellPid(path.mid(5));
    if (path == QLatin1String("blocks") || path.startsWith(QLatin1String("tell:"))) {
        while (true)
            ::pause();
    }
    if (path == QLatin1String("locks"))
        std::lock_guard lock(g_libraryLock);
    if (path == QLatin1String("spins")) {
        std::atomic<bool> forever{true};
        while (forever.load()) {
        }
    }
    if (path.startsWith(QLatin1String("cpu:"))) {
        // Spends that much processor time, however long it has to wait for a processor.
        const auto wanted = std::chrono::milliseconds(path.mid(4).toInt());
        timespec start{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
        timespec now = start;
        while (std::chrono::seconds(now.tv_sec - start.tv_sec) +
                   std::chrono::nanoseconds(now.tv_nsec - start.tv_nsec) <
               wanted)
            ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    }
    if (path == QLatin1String("dies"))
        ::_exit(3);
    if (path == QLatin1String("bad"))
        return outcome;
    if (path == QLatin1String("slow")) {
        outcome.kind = ReaderOutcome::Kind::TooCostly;
        return outcome;
    }
    outcome.kind = ReaderOutcome::Kind::Events;
    outcome.events.push_back(readerEvent(path));
    return outcome;
}

[[maybe_unused]] const bool fixtureKnown = CalendarFileReader::addReading("fixture", readFixture);

/// The fixture's files, as the reader takes paths: bytes.
std::vector<ReaderOutcome> readFixtures(const QStringList& files, const CalendarFileReader::Limits& limits)
{
    QList<QByteArray> paths;
    for (const QString& file : files)
        paths << file.toUtf8();
    return CalendarFileReader::readIsolated("fixture", "fixture request", paths, limits);
}

TEST(CalendarFileReaderTest, aReadingThatNeverEndsIsKilledAndTheOtherFilesAreRead)
{
    const QStringList files{QStringLiteral("a"),    QStringLiteral("spins"), QStringLiteral("b"),
                            QStringLiteral("dies"), QStringLiteral("bad"),   QStringLiteral("slow"),
                            QStringLiteral("c")};
    const std::vector<ReaderOutcome> outcomes = readFixtures(files, {std::chrono::milliseconds(300)});
    ASSERT_EQ(outcomes.size(), size_t(files.size()));
    const ReaderOutcome::Kind expected[] = {ReaderOutcome::Kind::Events,     ReaderOutcome::Kind::TimedOut,
                                            ReaderOutcome::Kind::Events,     ReaderOutcome::Kind::Unreadable,
                                            ReaderOutcome::Kind::Unreadable, ReaderOutcome::Kind::TooCostly,
                                            ReaderOutcome::Kind::Events};
    for (qsizetype i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i].toStdString());
        EXPECT_EQ(outcomes[size_t(i)].kind, expected[i]);
        const bool read = expected[i] == ReaderOutcome::Kind::Events;
        ASSERT_EQ(outcomes[size_t(i)].events.size(), read ? 1u : 0u);
        if (read) {
            const CalendarEvent& event = outcomes[size_t(i)].events.front();
            const CalendarEvent sent = readerEvent(files[i]);
            EXPECT_EQ(event.title, sent.title);
            EXPECT_EQ(event.status, sent.status);
            EXPECT_EQ(event.startDate, sent.startDate);
            EXPECT_EQ(event.startDate.timeZone(), sent.startDate.timeZone());
            EXPECT_EQ(event.endDate, sent.endDate);
            EXPECT_EQ(event.isAllDay, sent.isAllDay);
            EXPECT_EQ(event.externalIdentifier, sent.externalIdentifier);
        }
    }
}

TEST(CalendarFileReaderTest, aReadingOutOfMemoryIsReportedAndANewChildReadsTheRest)
{
    const QStringList files{QStringLiteral("a"), QStringLiteral("no memory"),
                            QStringLiteral("b"), QStringLiteral("no memory, no throw"),
                            QStringLiteral("c"), QStringLiteral("killed"),
                            QStringLiteral("d")};
    const std::vector<ReaderOutcome> outcomes = readFixtures(files, {std::chrono::milliseconds(3000)});
    ASSERT_EQ(outcomes.size(), size_t(files.size()));
    for (qsizetype i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i].toStdString());
        // Every other file runs out; the one after it is read by a new child.
        EXPECT_EQ(outcomes[size_t(i)].kind,
                  i % 2 ? ReaderOutcome::Kind::OutOfMemory : ReaderOutcome::Kind::Events);
    }
}

TEST(CalendarFileReaderTest, theChildsAddressSpaceIsLimited)
{
    if constexpr (!CalendarFileReader::limitsAddressSpace)
        GTEST_SKIP() << "The sanitizers reserve terabytes of address space at start: calendar reading "
                        "children run without an address-space limit in this build.";
    // A block as large as the default limit never fits below it; below twice as much it does.
    const QString eats = QStringLiteral("eats:") + QString::number(CalendarFileReader::defaultAddressSpace);
    struct Case
    {
        quint64 addressSpace;
        ReaderOutcome::Kind expected;
    };
    const Case cases[] = {{CalendarFileReader::defaultAddressSpace, ReaderOutcome::Kind::OutOfMemory},
                          {2 * CalendarFileReader::defaultAddressSpace, ReaderOutcome::Kind::Events}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.addressSpace);
        const std::vector<ReaderOutcome> outcomes =
            readFixtures({QStringLiteral("a"), eats, QStringLiteral("b")},
                         {.processorTime = std::chrono::milliseconds(3000), .addressSpace = c.addressSpace});
        ASSERT_EQ(outcomes.size(), 3u);
        EXPECT_EQ(outcomes[0].kind, ReaderOutcome::Kind::Events);
        EXPECT_EQ(outcomes[1].kind, c.expected);
        EXPECT_EQ(outcomes[2].kind, ReaderOutcome::Kind::Events);
    }
}

TEST(CalendarFileReaderTest, ALockHeldByAnotherThreadDoesNotStopTheReading)
{
    // Another thread of the program holds the lock while the files are read.
    std::promise<void> held;
    std::promise<void> done;
    std::thread holder([&] {
        std::lock_guard lock(g_libraryLock);
        held.set_value();
        done.get_future().wait();
    });
    held.get_future().wait();
    const std::vector<ReaderOutcome> outcomes =
        readFixtures({QStringLiteral("locks"), QStringLiteral("a")}, {std::chrono::milliseconds(300)});
    done.set_value();
    holder.join();
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(outcomes[0].kind, ReaderOutcome::Kind::Events);
    EXPECT_EQ(outcomes[1].kind, ReaderOutcome::Kind::Events);
}

TEST(CalendarFileReaderTest, FramesRoundTripAndABrokenOneIsRefused)
{
    ReaderOutcome sent;
    sent.kind = ReaderOutcome::Kind::Events;
    sent.events = {readerEvent(QStringLiteral("x")), CalendarEvent{}};
    const QByteArray frame = CalendarFileReader::encode(7, sent);
    const QByteArray payload = frame.mid(4);
    qint64 index = -1;
    ReaderOutcome got;
    ASSERT_TRUE(CalendarFileReader::decode(payload, &index, &got));
    EXPECT_EQ(index, 7);
    ASSERT_EQ(got.events.size(), 2u);
    EXPECT_EQ(got.events[0].title, QStringLiteral("x"));
    EXPECT_FALSE(got.events[1].title);
    EXPECT_FALSE(got.events[1].externalIdentifier);
    EXPECT_FALSE(CalendarFileReader::decode(payload.left(payload.size() - 3), &index, &got));
    EXPECT_FALSE(CalendarFileReader::decode(payload + "x", &index, &got));
}

TEST(CalendarFileReaderTest, aBlockedChildIsKilledOnTheClockAndTheOtherFilesAreRead)
{
    // It spends no processor time: only the clock on the wall ends it.
    const QStringList files{QStringLiteral("a"), QStringLiteral("blocks"), QStringLiteral("b")};
    const std::vector<ReaderOutcome> outcomes = readFixtures(
        files, {.processorTime = std::chrono::milliseconds(300), .blocked = std::chrono::milliseconds(1000)});
    ASSERT_EQ(outcomes.size(), 3u);
    EXPECT_EQ(outcomes[0].kind, ReaderOutcome::Kind::Events);
    EXPECT_EQ(outcomes[1].kind, ReaderOutcome::Kind::TimedOut);
    EXPECT_EQ(outcomes[2].kind, ReaderOutcome::Kind::Events);
}

TEST(CalendarFileReaderTest, aChildWaitingForAProcessorIsNotTakenForABlockedOne)
{
    // The child shares one processor with four busy threads, so each file waits far longer
    // for a processor than its blocked limit; it is never asleep.
    cpu_set_t before;
    ASSERT_EQ(::sched_getaffinity(0, sizeof before, &before), 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(::sched_getcpu(), &one);
    ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
    std::atomic<bool> busy{true};
    std::vector<std::thread> spinners;
    for (int i = 0; i < 4; ++i)
        spinners.emplace_back([&busy] {
            while (busy.load(std::memory_order_relaxed)) {
            }
        });
    const QStringList files{QStringLiteral("a"), QStringLiteral("cpu:200"), QStringLiteral("cpu:200")};
    const std::vector<ReaderOutcome> outcomes =
        readFixtures(files, {.processorTime = std::chrono::milliseconds(20000),
                             .blocked = std::chrono::milliseconds(300)});
    busy = false;
    for (std::thread& spinner : spinners)
        spinner.join();
    ::sched_setaffinity(0, sizeof before, &before);
    ASSERT_EQ(outcomes.size(), 3u);
    for (const ReaderOutcome& outcome : outcomes)
        EXPECT_EQ(outcome.kind, ReaderOutcome::Kind::Events);
}

// Set in the process that plays the parent in `ChildEndsWithItsParentTest`: where its child
// writes its id, and whether that child holds itself still as soon as it starts.
constexpr const char* parentRoleVariable = "MARBLETRAY_TEST_READER_PARENT";
constexpr const char* holdChildVariable = "MARBLETRAY_TEST_READER_HOLD_CHILD";
// Set by that parent for its child: where the child writes its id before it stops itself.
constexpr const char* heldChildVariable = "MARBLETRAY_TEST_READER_HELD";

// A child told so stops before `main`, before any code of the reader runs in it: the
// earliest a program can be held still (as a machine too busy to run it, or a debugger,
// holds a child that has just started).
[[maybe_unused]] const bool heldAtStart = [] {
    const QString told = qEnvironmentVariable(heldChildVariable);
    if (told.isEmpty())
        return false;
    tellPid(told);
    ::raise(SIGSTOP);
    return true;
}();

/// The state letter of process `pid` ('R', 'S', 'T' for stopped…), or 0 once it is gone.
char stateOf(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    // "pid (name) state …": the name may hold anything, so it is skipped from its end.
    const QByteArray line = stat.readAll();
    const qsizetype end = line.lastIndexOf(')');
    return end >= 0 && end + 2 < line.size() ? line[end + 2] : char(0);
}

struct ParentCase
{
    const char* name;
    bool heldAtStart; ///< held still before it runs the reader, else blocked in a reading
};

void PrintTo(const ParentCase& parentCase, std::ostream* out)
{
    *out << parentCase.name;
}

class ChildEndsWithItsParentTest : public ::testing::TestWithParam<ParentCase>
{};

TEST_P(ChildEndsWithItsParentTest, whenTheParentIsKilled)
{
    if (const QString told = qEnvironmentVariable(parentRoleVariable); !told.isEmpty()) {
        // The parent, in a process of its own that the test kills while its child blocks.
        if (qEnvironmentVariableIsSet(holdChildVariable))
            qputenv(heldChildVariable, told.toUtf8());
        readFixtures({QStringLiteral("tell:") + told},
                     {.processorTime = std::chrono::minutes(10), .blocked = std::chrono::minutes(10)});
        ::_exit(1);
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pidFile = dir.filePath(QStringLiteral("child"));
    // Orphans come to this process, which can then see the child end.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    QProcess parent;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(parentRoleVariable), pidFile);
    if (GetParam().heldAtStart)
        environment.insert(QLatin1String(holdChildVariable), QStringLiteral("1"));
    parent.setProcessEnvironment(environment);
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    parent.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=%1.%2")
                      .arg(QLatin1String(test->test_suite_name()), QLatin1String(test->name()))});
    ASSERT_TRUE(parent.waitForStarted(test::waitMs));
    pid_t child = 0;
    EXPECT_TRUE(test::waitFor([&] {
        QFile file(pidFile);
        child = file.open(QIODevice::ReadOnly) ? pid_t(file.readAll().toInt()) : 0;
        return child > 0 && (!GetParam().heldAtStart || stateOf(child) == 'T');
    }));
    parent.kill(); // as the program ends when the session does, with its child blocked
    parent.waitForFinished(test::waitMs);
    int status = 0;
    const bool ended =
        child > 0 && test::waitFor([&] { return ::waitpid(child, &status, WNOHANG) == child; });
    if (child > 0 && !ended) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    ASSERT_GT(child, 0) << "the child never started";
    EXPECT_TRUE(ended) << "the child outlived its parent";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

INSTANTIATE_TEST_SUITE_P(Cases, ChildEndsWithItsParentTest,
                         ::testing::Values(ParentCase{"blockedInAReading", false},
                                           ParentCase{"heldStillAtItsStart", true}),
                         [](const ::testing::TestParamInfo<ParentCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(CalendarFileReaderTest, aChildWhoseParentIsGoneBeforeItStartsReadsNothing)
{
    // A shell starts the child with our socket and is gone at once: the child's parent is
    // not the process that made its socket, as when the program quits before a child it
    // started has begun. Nothing is ever sent: a child that served would wait for good.
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, fds[1], STDIN_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    ::posix_spawnattr_init(&attributes);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    ::posix_spawnattr_setpgroup(&attributes, 0);
    std::string shell = "/bin/sh";
    std::string option = "-c";
    // A job in the background reads /dev/null unless told otherwise.
    std::string script = "\"$0\" " + std::string(CalendarFileReader::childArgument) + " <&1 & exit 0";
    std::string program = QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString();
    char* const arguments[] = {shell.data(), option.data(), script.data(), program.data(), nullptr};
    pid_t shellPid = -1;
    const int spawned = ::posix_spawn(&shellPid, shell.c_str(), &actions, &attributes, arguments, environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);
    ::close(fds[1]);
    ASSERT_EQ(spawned, 0);
    ::waitpid(shellPid, nullptr, 0);

    // The child's end of the socket closes once the child is gone.
    pollfd watch{fds[0], POLLIN, 0};
    char byte = 0;
    const bool closed = ::poll(&watch, 1, test::waitMs) == 1 && ::recv(fds[0], &byte, 1, MSG_DONTWAIT) == 0;
    if (!closed)
        ::kill(-shellPid, SIGKILL);
    ::close(fds[0]);
    EXPECT_TRUE(closed) << "the child waits for a parent that is gone";
}

} // namespace
