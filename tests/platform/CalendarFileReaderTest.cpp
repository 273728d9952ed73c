/*
 * Checks that calendar files are read outside the calling process, so that a reading that hangs or
 * dies costs only its own file. A reading named "fixture" is registered before the tests run and
 * picks its behaviour by the path it is given. Results come back as frames, whose encoding is also
 * tested directly. The outcomes must match the files in number and order.
 */
#include "platform/CalendarFileReader.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <thread>
#include <unistd.h>

using namespace marbletray;

namespace {

using ReaderOutcome = CalendarFileReader::Outcome;

// Sets a named time zone and a status, so that the comparison after the transfer would notice if
// either were lost. The end is 900 seconds later, at 9:45.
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

// Stands for libical: "spins" never returns (a rule it walks for hours), "dies" ends the
// reading process, "bad" is not iCalendar, "slow" gives up on its own budget, "locks" takes
// the library's lock.
ReaderOutcome readFixture(const QByteArray& request, const QString& path)
{
    // A new outcome counts as Unreadable, which is what "bad" and a wrong request return
    // unchanged.
    ReaderOutcome outcome;
    if (request != "fixture request")
        return outcome;
    // The guard lives only for this one statement, so the lock is taken and released at once. The
    // path then goes on to the normal result below.
    if (path == QLatin1String("locks"))
        std::lock_guard lock(g_libraryLock);
    if (path == QLatin1String("spins")) {
        // The atomic read keeps the compiler from assuming that the loop ends and removing it.
        std::atomic<bool> forever{true};
        while (forever.load()) {
        }
    }
    // Leaves without running destructors or exit handlers, so no outcome is returned for this
    // file.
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

// Runs during static initialisation, so the name is known before main starts a test. The variable
// exists only to make that call happen.
[[maybe_unused]] const bool fixtureKnown = CalendarFileReader::addReading("fixture", readFixture);

TEST(CalendarFileReaderTest, aReadingThatNeverEndsIsKilledAndTheOtherFilesAreRead)
{
    // A good file follows "spins" and another one comes last, so both show that reading goes on
    // after a process was lost.
    const QStringList files{QStringLiteral("a"),    QStringLiteral("spins"), QStringLiteral("b"),
                            QStringLiteral("dies"), QStringLiteral("bad"),   QStringLiteral("slow"),
                            QStringLiteral("c")};
    const std::vector<ReaderOutcome> outcomes =
        CalendarFileReader::readIsolated("fixture", "fixture request", files, std::chrono::milliseconds(300));
    ASSERT_EQ(outcomes.size(), size_t(files.size()));
    const ReaderOutcome::Kind expected[] = {ReaderOutcome::Kind::Events,     ReaderOutcome::Kind::TimedOut,
                                            ReaderOutcome::Kind::Events,     ReaderOutcome::Kind::Unreadable,
                                            ReaderOutcome::Kind::Unreadable, ReaderOutcome::Kind::TooCostly,
                                            ReaderOutcome::Kind::Events};
    for (qsizetype i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i].toStdString());
        EXPECT_EQ(outcomes[size_t(i)].kind, expected[i]);
        const bool read = expected[i] == ReaderOutcome::Kind::Events;
        // Has to be an ASSERT, since front() on an empty list is undefined.
        ASSERT_EQ(outcomes[size_t(i)].events.size(), read ? 1u : 0u);
        if (read) {
            const CalendarEvent& event = outcomes[size_t(i)].events.front();
            const CalendarEvent sent = readerEvent(files[i]);
            EXPECT_EQ(event.title, sent.title);
            EXPECT_EQ(event.status, sent.status);
            EXPECT_EQ(event.startDate, sent.startDate);
            // QDateTime's == compares instants only, so a time that came back in another zone
            // would pass the check above.
            EXPECT_EQ(event.startDate.timeZone(), sent.startDate.timeZone());
            EXPECT_EQ(event.endDate, sent.endDate);
            EXPECT_EQ(event.isAllDay, sent.isAllDay);
            EXPECT_EQ(event.externalIdentifier, sent.externalIdentifier);
        }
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
    // Waits until the lock is really held. Without this the reading could finish before the other
    // thread takes it.
    held.get_future().wait();
    const std::vector<ReaderOutcome> outcomes = CalendarFileReader::readIsolated(
        "fixture", "fixture request", {QStringLiteral("locks"), QStringLiteral("a")}, std::chrono::milliseconds(300));
    // The holder waits for this, so it has to come before join. The assertions follow the join
    // because leaving the test with a running thread object would end the program.
    done.set_value();
    holder.join();
    ASSERT_EQ(outcomes.size(), 2u);
    // A plain fork would copy the mutex in its locked state without the thread that could unlock
    // it, and "locks" would then run into the time limit.
    EXPECT_EQ(outcomes[0].kind, ReaderOutcome::Kind::Events);
    EXPECT_EQ(outcomes[1].kind, ReaderOutcome::Kind::Events);
}

TEST(CalendarFileReaderTest, FramesRoundTripAndABrokenOneIsRefused)
{
    ReaderOutcome sent;
    sent.kind = ReaderOutcome::Kind::Events;
    sent.events = {readerEvent(QStringLiteral("x")), CalendarEvent{}};
    const QByteArray frame = CalendarFileReader::encode(7, sent);
    // decode takes the frame without its first four bytes.
    const QByteArray payload = frame.mid(4);
    qint64 index = -1;
    ReaderOutcome got;
    ASSERT_TRUE(CalendarFileReader::decode(payload, &index, &got));
    EXPECT_EQ(index, 7);
    ASSERT_EQ(got.events.size(), 2u);
    EXPECT_EQ(got.events[0].title, QStringLiteral("x"));
    // Fields that were never set have to come back as absent, not as empty strings.
    EXPECT_FALSE(got.events[1].title);
    EXPECT_FALSE(got.events[1].externalIdentifier);
    EXPECT_FALSE(CalendarFileReader::decode(payload.left(payload.size() - 3), &index, &got));
    // Bytes left over are refused just as missing ones are, so the two sides cannot get out of
    // step unnoticed.
    EXPECT_FALSE(CalendarFileReader::decode(payload + "x", &index, &got));
}

} // namespace
