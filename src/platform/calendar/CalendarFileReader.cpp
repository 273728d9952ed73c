#include "platform/calendar/CalendarFileReader.h"

#include <QDataStream>
#include <QHash>
#include <QIODevice>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <exception>
#include <new>
#include <optional>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace marbletray {
namespace {

using ReaderClock = std::chrono::steady_clock;
using Outcome = CalendarFileReader::Outcome;

bool g_isReaderChild = false;
// Set once main handed its arguments over: only then can this program be its own child.
std::atomic<bool> g_canServe{false};

// A frame: its length (4 bytes, big-endian) then the payload.
constexpr qsizetype lengthBytes = 4;
// Far above what one capped file can give; anything larger is not our child's.
constexpr quint32 maxFrameBytes = 256u * 1024u * 1024u;
// A fresh child loads its libraries before it reads: the processor time it may take for that.
constexpr std::chrono::milliseconds startAllowance{2000};
// How often the parent looks at the processor time of its child.
constexpr std::chrono::milliseconds lookInterval{50};

// Whether the child is running or waiting for a processor ('R' in /proc/<pid>/stat). A
// child that waits for a processor on a busy machine is not blocked; one asleep on a read,
// stopped or unreadable here counts as blocked.
bool isRunnable(pid_t pid)
{
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char text[512];
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0)
        return false;
    text[n] = '\0';
    // The name in brackets may hold anything: the state follows the last ')'.
    const char* end = std::strrchr(text, ')');
    return end != nullptr && end[1] == ' ' && end[2] == 'R';
}

QHash<QByteArray, CalendarFileReader::ReadOne>& readings()
{
    static QHash<QByteArray, CalendarFileReader::ReadOne> table;
    return table;
}

bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        // A socket, so that a child gone early is an error here, never a SIGPIPE.
        const ssize_t n = ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Waits for the child to end; its status.
int reap(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

std::vector<Outcome> readHere(const CalendarFileReader::ReadOne& readOne, const QByteArray& request,
                              const QList<QByteArray>& files)
{
    std::vector<Outcome> outcomes;
    outcomes.reserve(size_t(files.size()));
    for (const QByteArray& path : files)
        outcomes.push_back(readOne ? readOne(request, path) : Outcome{});
    return outcomes;
}

// The exit status of a child that ran out of the address space it may use.
constexpr int outOfMemoryExit = 12;
// The exit status of a child that never ran this program (as a shell says it).
constexpr int notStartedExit = 127;

// Makes `socket` the child's descriptor `target`, open across the exec.
bool handTo(int socket, int target)
{
    if (socket == target)
        return ::fcntl(target, F_SETFD, 0) == 0;
    return ::dup2(socket, target) == target;
}

// Starts this program as a reading child with `socket` as its standard input and output,
// with `addressSpace` bytes of address space at most (where the build limits it).
pid_t startChild(int socket, quint64 addressSpace)
{
    char program[] = "/proc/self/exe";
    std::string argument(CalendarFileReader::childArgument);
    char* const arguments[] = {program, argument.data(), nullptr};
    const pid_t parent = ::getpid();
    // No handler of this program may run in the child before the exec: signals wait until
    // the child has set every handler back.
    sigset_t all;
    sigset_t before;
    ::sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &before);
    const pid_t pid = ::fork();
    if (pid != 0) {
        ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
        return pid;
    }
    // The child, a copy of a program with threads: system calls only until the exec.
    // It ends with the thread that started it (which waits for it), set here rather than
    // once the child runs: one held still before then would outlive the program. If the
    // parent is already gone, nobody waits for it.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent)
        ::_exit(notStartedExit);
    if constexpr (CalendarFileReader::limitsAddressSpace) {
        const rlimit space{rlim_t(addressSpace), rlim_t(addressSpace)};
        if (::setrlimit(RLIMIT_AS, &space) != 0)
            ::_exit(notStartedExit);
    }
    if (!handTo(socket, STDIN_FILENO) || !handTo(socket, STDOUT_FILENO))
        ::_exit(notStartedExit);
    for (int signal = 1; signal < NSIG; ++signal) {
        struct sigaction action = {};
        if (::sigaction(signal, nullptr, &action) == 0 && action.sa_handler != SIG_DFL &&
            action.sa_handler != SIG_IGN) {
            struct sigaction fallback = {};
            fallback.sa_handler = SIG_DFL;
            ::sigaction(signal, &fallback, nullptr);
        }
    }
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    ::execve(program, arguments, environ);
    ::_exit(notStartedExit);
}

// What the parent sends: the reading's name, its request, the files and the first to read.
QByteArray encodeJob(const QByteArray& name, const QByteArray& request, const QList<QByteArray>& files,
                     qint64 first)
{
    QByteArray job;
    QDataStream out(&job, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << name << request << files << first;
    return job;
}

// Ends the child as out of memory if the exception in flight is a failed allocation.
void endIfOutOfMemory()
{
    if (const std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::bad_alloc&) {
            ::_exit(outOfMemoryExit);
        } catch (...) {
        }
    }
}

// The child: each file's outcome in turn, then out without running any exit handler. A
// reading that runs out of the address space ends the child, which says so with its
// status: the parent goes on with a new child, whose memory is whole again.
[[noreturn]] void runChild()
{
    // Also a failed allocation that meets a frame that may not throw.
    std::set_terminate([] {
        endIfOutOfMemory();
        std::abort();
    });
    QByteArray job;
    char chunk[65536];
    while (true) {
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ::_exit(1);
        if (n == 0)
            break;
        job.append(chunk, n);
    }
    QDataStream in(job);
    in.setVersion(QDataStream::Qt_6_0);
    QByteArray name;
    QByteArray request;
    QList<QByteArray> files;
    qint64 first = 0;
    in >> name >> request >> files >> first;
    const CalendarFileReader::ReadOne readOne = readings().value(name);
    if (in.status() != QDataStream::Ok || !readOne || first < 0)
        ::_exit(2);
    for (qsizetype i = first; i < files.size(); ++i) {
        QByteArray frame;
        try {
            frame = CalendarFileReader::encode(i, readOne(request, files[i]));
        } catch (const std::bad_alloc&) {
            ::_exit(outOfMemoryExit);
        }
        if (!writeAll(STDOUT_FILENO, frame))
            ::_exit(1);
    }
    ::_exit(0);
}

} // namespace

bool CalendarFileReader::addReading(const QByteArray& name, ReadOne readOne)
{
    readings().insert(name, std::move(readOne));
    return true;
}

void CalendarFileReader::serveIfChild(int argc, char** argv)
{
    struct stat input;
    // Only as our own child: its input is the socket the parent hands it.
    if (argc == 2 && std::strcmp(argv[1], childArgument) == 0 && ::fstat(STDIN_FILENO, &input) == 0 &&
        S_ISSOCK(input.st_mode)) {
        g_isReaderChild = true;
        // Our own child got its parent-death signal before the exec. One started some
        // other way serves only the process that made its socket, when that is its parent
        // still: one whose parent is gone has nobody to read for.
        ucred maker{};
        socklen_t size = sizeof maker;
        if (::getsockopt(STDIN_FILENO, SOL_SOCKET, SO_PEERCRED, &maker, &size) != 0 ||
            maker.pid != ::getppid())
            ::_exit(4);
        runChild();
    }
    g_canServe = true;
}

bool CalendarFileReader::isChild()
{
    return g_isReaderChild;
}

QByteArray CalendarFileReader::encode(qint64 index, const Outcome& outcome)
{
    QByteArray payload;
    {
        QDataStream out(&payload, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_0);
        out << index << qint32(outcome.kind) << quint32(outcome.events.size());
        for (const CalendarEvent& event : outcome.events) {
            out << qint32(event.status) << event.title.has_value() << event.title.value_or(QString())
                << event.startDate << event.endDate << event.isAllDay << event.externalIdentifier.has_value()
                << event.externalIdentifier.value_or(QString());
        }
    }
    QByteArray frame;
    QDataStream header(&frame, QIODevice::WriteOnly);
    header << quint32(payload.size());
    return frame + payload;
}

bool CalendarFileReader::decode(const QByteArray& frame, qint64* index, Outcome* outcome)
{
    QDataStream in(frame);
    in.setVersion(QDataStream::Qt_6_0);
    qint32 kind = 0;
    quint32 count = 0;
    in >> *index >> kind >> count;
    if (in.status() != QDataStream::Ok || kind < qint32(Outcome::Kind::Events) ||
        kind > qint32(Outcome::Kind::OutOfMemory))
        return false;
    outcome->kind = Outcome::Kind(kind);
    outcome->events.clear();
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
    return in.status() == QDataStream::Ok && in.atEnd();
}

std::vector<Outcome> CalendarFileReader::readIsolated(const QByteArray& name, const QByteArray& request,
                                                      const QList<QByteArray>& files, const Limits& limits)
{
    const ReadOne readOne = readings().value(name);
    if (!g_canServe)
        return readHere(readOne, request, files);
    std::vector<Outcome> outcomes(size_t(files.size()));
    qsizetype next = 0;
    while (next < files.size()) {
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
            break;
        const pid_t pid = startChild(fds[1], limits.addressSpace);
        ::close(fds[1]);
        if (pid < 0) {
            ::close(fds[0]);
            break;
        }
        // The job, then the end of it: the child reads everything before it answers.
        const bool sent = writeAll(fds[0], encodeJob(name, request, files, next));
        ::shutdown(fds[0], SHUT_WR);

        // The budget is the processor time the child spends on a file, not the time that
        // passes: on a busy machine a child waits for a processor, and one held still (a
        // debugger, SIGSTOP) spends nothing. Only a child that stays blocked (asleep or
        // stopped, not waiting for a processor) for long is ended by the clock on the wall.
        clockid_t childClock = 0;
        const bool hasChildClock = ::clock_getcpuclockid(pid, &childClock) == 0;
        const auto processorTime = [&]() -> std::optional<std::chrono::nanoseconds> {
            timespec spent{};
            if (!hasChildClock || ::clock_gettime(childClock, &spent) != 0)
                return std::nullopt;
            return std::chrono::seconds(spent.tv_sec) + std::chrono::nanoseconds(spent.tv_nsec);
        };

        // The file the child works on, what it may spend on it, and from when.
        qsizetype current = next;
        std::chrono::nanoseconds spentBefore{0};
        std::chrono::nanoseconds allowed = startAllowance + limits.processorTime;
        ReaderClock::time_point began = ReaderClock::now();
        // The time the child spent not runnable, counted at each look.
        ReaderClock::time_point looked = began;
        std::chrono::nanoseconds blocked{0};
        std::chrono::nanoseconds blockedAllowed = startAllowance + limits.blocked;
        QByteArray buffer;
        bool killed = false;
        bool garbled = false;
        char chunk[65536];
        while (sent) {
            const ReaderClock::time_point now = ReaderClock::now();
            // Without the child's clock (never on Linux), the time that passed stands for it.
            const std::chrono::nanoseconds spent =
                processorTime().value_or(spentBefore + (now - began)) - spentBefore;
            if (!isRunnable(pid))
                blocked += now - looked;
            looked = now;
            if (spent > allowed || blocked >= blockedAllowed) {
                ::kill(pid, SIGKILL);
                killed = true;
                break;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(blockedAllowed - blocked);
            pollfd watch{fds[0], POLLIN, 0};
            const int ready =
                ::poll(&watch, 1, int(std::max<qint64>(1, std::min(left, lookInterval).count())));
            if (ready < 0 && errno != EINTR)
                break;
            if (ready <= 0)
                continue;
            const ssize_t n = ::read(fds[0], chunk, sizeof chunk);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break; // the child is done, or died
            buffer.append(chunk, n);
            bool answered = false;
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
                if (!decode(buffer.mid(lengthBytes, length), &index, &outcome) || index != current) {
                    garbled = true;
                    break;
                }
                buffer.remove(0, lengthBytes + length);
                outcomes[size_t(current)] = std::move(outcome);
                ++current;
                answered = true;
            }
            if (garbled)
                break;
            if (answered) {
                // The next file starts now, with a budget of its own.
                began = ReaderClock::now();
                spentBefore = processorTime().value_or(spentBefore);
                allowed = limits.processorTime;
                looked = began;
                blocked = std::chrono::nanoseconds{0};
                blockedAllowed = limits.blocked;
            }
        }
        if (!sent || garbled)
            ::kill(pid, SIGKILL);
        ::close(fds[0]);
        const int status = reap(pid);
        if (current >= files.size())
            return outcomes;
        const auto exitedWith = [status](int code) {
            return WIFEXITED(status) && WEXITSTATUS(status) == code;
        };
        // This program could not be started again: the rest is read here.
        if (current == next && exitedWith(notStartedExit))
            break;
        // The child stopped on `current`: killed at the limit, out of memory, or it died on
        // that file. A SIGKILL that is not ours is the kernel's, when the machine ran out of
        // memory.
        const bool killedHere = killed || !sent || garbled;
        Outcome::Kind kind = Outcome::Kind::Unreadable;
        if (killed)
            kind = Outcome::Kind::TimedOut;
        else if (exitedWith(outOfMemoryExit) ||
                 (!killedHere && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL))
            kind = Outcome::Kind::OutOfMemory;
        outcomes[size_t(current)].kind = kind;
        outcomes[size_t(current)].events.clear();
        next = current + 1;
    }
    // No child could be started: the rest is read here.
    std::vector<Outcome> rest = readHere(readOne, request, files.mid(next));
    std::move(rest.begin(), rest.end(), outcomes.begin() + next);
    return outcomes;
}

} // namespace marbletray
