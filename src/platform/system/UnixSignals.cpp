/*
 * Carries SIGTERM and SIGINT from a signal handler into the Qt event loop. The handler writes the
 * signal's number as one byte into a socket pair, which wakes a QSocketNotifier, and onReadable()
 * then emits terminationRequested for each byte. Signal handlers belong to the whole process, so
 * the state is global and one instance exists at a time. install() opens the sockets before it
 * sets the handlers, and the destructor takes the handlers away before it closes the sockets.
 */
#include "platform/system/UnixSignals.h"

#include "platform/Log.h"

#include <QPointer>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>

#include <sys/socket.h>
#include <unistd.h>

namespace marbletray {
namespace {

static const Log unixSignalsLog("UnixSignals");

constexpr int kSignals[] = {SIGTERM, SIGINT};

// The handler reads only these: an atomic int is safe to read from a signal handler.
std::atomic<int> g_writeFd{-1};
static_assert(std::atomic<int>::is_always_lock_free);

// Used only outside the handler, so it needs no atomic.
int g_readFd = -1;
UnixSignals* g_installed = nullptr;
// The handlers found at install, by the same index as kSignals, to be put back later.
struct sigaction g_previous[std::size(kSignals)];

extern "C" void handleSignal(int signalNumber)
{
    // Only async-signal-safe calls here: write(2), and errno kept for the code we interrupted.
    const int savedErrno = errno;
    const int fd = g_writeFd.load(std::memory_order_relaxed);
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(signalNumber);
        // The result is ignored on purpose: if the socket is full the byte is lost, but those
        // already waiting will wake the reader.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

// Restores the first `count` signals only. If setting SIGINT at index 1 fails, install() passes 1
// and just SIGTERM is put back.
void restoreHandlers(size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        ::sigaction(kSignals[i], &g_previous[i], nullptr);
    }
}

void closeSockets()
{
    // Takes the descriptor out before closing it, so that a handler starting afterwards sees -1
    // and writes nothing.
    const int writeFd = g_writeFd.exchange(-1);
    if (writeFd >= 0) {
        ::close(writeFd);
    }
    if (g_readFd >= 0) {
        ::close(g_readFd);
        g_readFd = -1;
    }
}

} // namespace

UnixSignals* UnixSignals::install(QObject* parent)
{
    if (g_installed) {
        unixSignalsLog.error("Signal handlers are already installed");
        return nullptr;
    }

    int fds[2];
    // Non-blocking both ways: the handler must never block, the reader drains until empty.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) == -1) {
        unixSignalsLog.error("Could not create the signal socket pair: %{public}s", std::strerror(errno));
        return nullptr;
    }
    g_readFd = fds[0];
    // Set before the handlers, so that the very first signal has somewhere to go.
    g_writeFd.store(fds[1]);

    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_handler = handleSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(kSignals); ++i) {
        if (::sigaction(kSignals[i], &action, &g_previous[i]) == -1) {
            // The clean-up calls below may overwrite errno.
            const int error = errno;
            restoreHandlers(i);
            closeSockets();
            unixSignalsLog.error("Could not install the handler of signal %d: %{public}s", kSignals[i],
                                 std::strerror(error));
            return nullptr;
        }
    }

    // A signal that arrives before the notifier exists waits in the socket and is delivered once
    // the event loop runs.
    auto* signals = new UnixSignals(parent);
    g_installed = signals;
    return signals;
}

UnixSignals::UnixSignals(QObject* parent)
    : QObject(parent)
{
    m_notifier = new QSocketNotifier(g_readFd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &UnixSignals::onReadable);
}

UnixSignals::~UnixSignals()
{
    // Handlers first, so that no signal writes to a socket being closed.
    restoreHandlers(std::size(kSignals));
    // The notifier must stop watching before its descriptor is closed.
    m_notifier->setEnabled(false);
    closeSockets();
    g_installed = nullptr;
}

void UnixSignals::onReadable()
{
    // A slot may delete this object during the emit; the pointer then turns null and the loop
    // leaves without touching a member.
    const QPointer<UnixSignals> alive(this);
    unsigned char buffer[64];
    for (;;) {
        const ssize_t n = ::read(g_readFd, buffer, sizeof(buffer));
        if (n > 0) {
            for (ssize_t i = 0; i < n; ++i) {
                unixSignalsLog.notice("Received signal %d", static_cast<int>(buffer[i]));
                Q_EMIT terminationRequested(static_cast<int>(buffer[i]));
                if (!alive) {
                    return;
                }
            }
            continue;
        }
        if (n == -1 && errno == EINTR) {
            continue;
        }
        // An empty socket (EAGAIN) is the normal end of the loop. After a real failure the
        // notifier is turned off, or it could keep firing on the broken socket.
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
            unixSignalsLog.error("Could not read the signal socket: %{public}s",
                                 n == 0 ? "closed" : std::strerror(errno));
            m_notifier->setEnabled(false);
        }
        return;
    }
}

} // namespace marbletray
