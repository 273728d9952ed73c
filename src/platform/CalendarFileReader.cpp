/*
 * Reads a list of files in forked children and collects one outcome per file over a pipe. The
 * child sends a length-prefixed frame after each file; the parent polls the pipe, puts frames back
 * together from partial reads and restarts the time limit with each one that arrives. When a child
 * stops early, the file it was on gets a failure outcome and a new child starts with the file
 * after it. If no pipe or child can be made, the remaining files are read in the calling process.
 */
#include "platform/CalendarFileReader.h"

#include <QDataStream>
#include <QIODevice>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace marbletray {
namespace {

using ReaderClock = std::chrono::steady_clock;
using Outcome = CalendarFileReader::Outcome;

// Set after the fork in the child's own copy of memory, so the parent's flag stays false.
bool g_isReaderChild = false;

// A frame: its length (4 bytes, big-endian) then the payload.
constexpr qsizetype lengthBytes = 4;
// Far above what one capped file can give; anything larger is not our child's.
constexpr quint32 maxFrameBytes = 256u * 1024u * 1024u;

// One write may take fewer bytes than offered, so the loop goes on from `done`. A signal before
// any byte was taken is retried; another failure ends the attempt.
bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Collects the exit status so that the ended child does not remain as a zombie. It blocks until
// the child has ended.
void reap(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

std::vector<Outcome> readHere(const QStringList& files, const CalendarFileReader::ReadOne& readOne)
{
    std::vector<Outcome> outcomes;
    outcomes.reserve(size_t(files.size()));
    for (const QString& path : files)
        outcomes.push_back(readOne(path));
    return outcomes;
}

// The child: each file's outcome in turn, then out without running any exit handler of
// the parent's (its threads are not here).
[[noreturn]] void runChild(int fd, const QStringList& files, qsizetype first,
                           const CalendarFileReader::ReadOne& readOne)
{
    g_isReaderChild = true;
    for (qsizetype i = first; i < files.size(); ++i) {
        // Each outcome is sent before the next file is begun: the parent times files by the
        // arrival of frames.
        if (!writeAll(fd, CalendarFileReader::encode(i, readOne(files[i]))))
            ::_exit(1);
    }
    ::_exit(0);
}

} // namespace

bool CalendarFileReader::isChild()
{
    return g_isReaderChild;
}

QByteArray CalendarFileReader::encode(qint64 index, const Outcome& outcome)
{
    QByteArray payload;
    {
        // The inner scope ends the stream's use of `payload` before its size is taken below.
        QDataStream out(&payload, QIODevice::WriteOnly);
        // Both ends fix the same stream version, which decides how dates and strings are laid out.
        out.setVersion(QDataStream::Qt_6_0);
        out << index << qint32(outcome.kind) << quint32(outcome.events.size());
        for (const CalendarEvent& event : outcome.events) {
            // A flag goes before the title and the identifier, so an absent value and an empty
            // string stay distinct.
            out << qint32(event.status) << event.title.has_value() << event.title.value_or(QString())
                << event.startDate << event.endDate << event.isAllDay << event.externalIdentifier.has_value()
                << event.externalIdentifier.value_or(QString());
        }
    }
    QByteArray frame;
    QDataStream header(&frame, QIODevice::WriteOnly);
    // The default byte order is big-endian: a payload of 20 bytes gets the header 00 00 00 14.
    header << quint32(payload.size());
    return frame + payload;
}

// Expects the payload without its length header. `index` and `outcome` may already be changed when
// it returns false.
bool CalendarFileReader::decode(const QByteArray& frame, qint64* index, Outcome* outcome)
{
    QDataStream in(frame);
    in.setVersion(QDataStream::Qt_6_0);
    qint32 kind = 0;
    quint32 count = 0;
    in >> *index >> kind >> count;
    // The range test relies on Events being the first enumerator and TimedOut the last.
    if (in.status() != QDataStream::Ok || kind < qint32(Outcome::Kind::Events) ||
        kind > qint32(Outcome::Kind::TimedOut))
        return false;
    outcome->kind = Outcome::Kind(kind);
    outcome->events.clear();
    // `count` comes from the data; stopping at the first failed read keeps a large count from
    // looping on after the bytes run out.
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        CalendarEvent event;
        qint32 status = 0;
        bool hasTitle = false;
        bool hasIdentifier = false;
        QString title;
        QString identifier;
        in >> status >> hasTitle >> title >> event.startDate >> event.endDate >> event.isAllDay >>
            hasIdentifier >> identifier;
        if (status < qint32(CalendarEvent::Status::None) || status > qint32(CalendarEvent::Status::Canceled))
            return false;
        event.status = CalendarEvent::Status(status);
        if (hasTitle)
            event.title = title;
        if (hasIdentifier)
            event.externalIdentifier = identifier;
        outcome->events.push_back(std::move(event));
    }
    // Bytes left over after the last event also make the payload invalid.
    return in.status() == QDataStream::Ok && in.atEnd();
}

std::vector<Outcome> CalendarFileReader::readIsolated(const QStringList& files, const ReadOne& readOne,
                                                      std::chrono::milliseconds limit)
{
    // Slots start as Unreadable, the default kind, and are replaced as frames arrive.
    std::vector<Outcome> outcomes(size_t(files.size()));
    // The first file that has no outcome yet. With five files and a child that hangs on file 2,
    // file 2 is marked TimedOut and `next` becomes 3.
    qsizetype next = 0;
    while (next < files.size()) {
        int fds[2];
        // O_CLOEXEC keeps the pipe ends out of programs started by other threads meanwhile.
        if (::pipe2(fds, O_CLOEXEC) != 0)
            break;
        const pid_t pid = ::fork();
        if (pid < 0) {
            ::close(fds[0]);
            ::close(fds[1]);
            break;
        }
        if (pid == 0) {
            ::close(fds[0]);
            runChild(fds[1], files, next, readOne);
        }
        ::close(fds[1]);

        // The file the child works on, and when it must be done with it.
        qsizetype current = next;
        ReaderClock::time_point deadline = ReaderClock::now() + limit;
        QByteArray buffer;
        bool killed = false;
        bool garbled = false;
        char chunk[65536];
        while (true) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - ReaderClock::now());
            if (left.count() <= 0) {
                ::kill(pid, SIGKILL);
                killed = true;
                break;
            }
            pollfd watch{fds[0], POLLIN, 0};
            // Waits at most a second at a time, then works out the rest again: 2500 ms left gives
            // waits of about 1000, 1000 and 500.
            const int ready = ::poll(&watch, 1, int(std::min<qint64>(left.count(), 1000)));
            if (ready < 0 && errno != EINTR)
                break;
            if (ready <= 0)
                continue;
            const ssize_t n = ::read(fds[0], chunk, sizeof chunk);
            if (n < 0 && errno == EINTR)
                continue;
            // End of input can be seen because the parent closed its own write end after the fork;
            // with that end open, the loop would run on to the deadline.
            if (n <= 0)
                break; // the child is done, or died
            buffer.append(chunk, n);
            // One read may bring several frames or part of one, so whole frames are taken off the
            // front and the remainder waits for more bytes.
            while (buffer.size() >= lengthBytes) {
                quint32 length = 0;
                QDataStream(buffer.left(lengthBytes)) >> length;
                if (length > maxFrameBytes) {
                    garbled = true;
                    break;
                }
                if (buffer.size() < lengthBytes + qsizetype(length))
                    break;
                qint64 index = -1;
                Outcome outcome;
                // Frames must come in file order, so an index other than `current` means the
                // stream can no longer be relied on.
                if (!decode(buffer.mid(lengthBytes, length), &index, &outcome) || index != current) {
                    garbled = true;
                    break;
                }
                buffer.remove(0, lengthBytes + length);
                outcomes[size_t(current)] = std::move(outcome);
                ++current;
                deadline = ReaderClock::now() + limit;
            }
            if (garbled) {
                ::kill(pid, SIGKILL);
                break;
            }
        }
        ::close(fds[0]);
        reap(pid);
        // With every outcome received, it does not matter how the child ended.
        if (current >= files.size())
            return outcomes;
        // The child stopped on `current`: killed at the limit, or it died on that file.
        outcomes[size_t(current)].kind = killed ? Outcome::Kind::TimedOut : Outcome::Kind::Unreadable;
        outcomes[size_t(current)].events.clear();
        // At least one file is settled per child, so the loop ends after at most one fork per
        // file.
        next = current + 1;
    }
    // No child could be started: the rest is read here.
    std::vector<Outcome> rest = readHere(files.mid(next), readOne);
    // After a loop that ran to its end, `rest` is empty and nothing is moved.
    std::move(rest.begin(), rest.end(), outcomes.begin() + next);
    return outcomes;
}

} // namespace marbletray
