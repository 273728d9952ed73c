#pragma once

#include "platform/calendar/CalendarSource.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#include <chrono>
#include <functional>
#include <vector>

namespace marbletray {

/// Reads calendar files in a child process, so that no file can cost more than a bounded
/// time: libical expands some repeating rules for hours inside one call that cannot be
/// interrupted. The child reads the files one after the other and hands each result back;
/// when one file takes more processor time than the limit (or stays blocked for long) the
/// child is killed, that file is reported as timed out and a new child goes on with the
/// files after it; a file whose reading runs out of the child's address space is reported
/// as out of memory, and a new child goes on likewise. The child ends with the program,
/// even one held still before it ran a line. Called on a worker thread.
///
/// The child is this program started afresh, never a bare fork: a fork of a program with
/// threads holds copies of every lock another thread held at that moment (the allocator's,
/// Qt's time-zone cache), and a reading that needs one of them never ends. So every program
/// that reads calendars hands its arguments to `serveIfChild` first thing in `main`; one
/// that does not reads its files in-process, with only the reading's own budget.
class CalendarFileReader final
{
public:
    /// What became of one file.
    struct Outcome
    {
        enum class Kind
        {
            Events,     ///< read: `events` holds what overlaps the range
            Unreadable, ///< not iCalendar, or the reader died on it
            TooCostly,  ///< the reading gave up on its own budget
            TimedOut,   ///< killed at the limit
            OutOfMemory ///< the reading ran out of the address space the child may use
        };
        Kind kind = Kind::Unreadable;
        std::vector<CalendarEvent> events;
    };
    /// Reads one file, given the request the parent sent with the files (the range, the
    /// zone, the budget); in the child, and here when no child can be started. The path is
    /// the file system's bytes (`NativePath`), which need not be UTF-8.
    using ReadOne = std::function<Outcome(const QByteArray& request, const QByteArray& path)>;

    /// Makes `readOne` known under `name` to this program's children. Called during static
    /// initialisation, so that a child knows every reading its parent may ask for.
    static bool addReading(const QByteArray& name, ReadOne readOne);

    /// How long one file may keep a child that spends no processor time (blocked, or held
    /// still) before it is killed: far longer than any regular file takes.
    static constexpr std::chrono::milliseconds defaultBlockedLimit{30000};

    /// The address space a child may use: the largest file read (16 MiB, some 80,000
    /// events in the week shown) peaks near 330 MiB with the program's own libraries, while
    /// an event every second expanded over a week takes more.
    static constexpr quint64 defaultAddressSpace = 512ull * 1024 * 1024;

    /// Whether this build limits the child's address space. AddressSanitizer (and the
    /// thread and memory sanitizers) reserve terabytes of address space when the program
    /// starts, before any allocation, so no limit that means anything would let the child
    /// start: there the child reads without one.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    static constexpr bool limitsAddressSpace = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
    static constexpr bool limitsAddressSpace = false;
#else
    static constexpr bool limitsAddressSpace = true;
#endif
#else
    static constexpr bool limitsAddressSpace = true;
#endif

    /// What a child may spend on the files it reads.
    struct Limits
    {
        /// The processor time one file may take in the child before the child is killed.
        std::chrono::milliseconds processorTime;
        /// The time on the clock one file may keep the child neither running nor waiting
        /// for a processor (asleep or stopped) before the child is killed.
        std::chrono::milliseconds blocked = defaultBlockedLimit;
        /// The child's address space (where `limitsAddressSpace`), in bytes.
        quint64 addressSpace = defaultAddressSpace;
    };

    /// One outcome per file of `files` (paths as the file system's bytes, handed to the
    /// child as they are), in order, as the reading `name` gives them for `request`, within
    /// `limits`; the first file of each child also gets the child's start.
    static std::vector<Outcome> readIsolated(const QByteArray& name, const QByteArray& request,
                                             const QList<QByteArray>& files, const Limits& limits);

    /// In a reading child (started by `readIsolated` with `childArgument`), reads the files
    /// it was sent and ends the process; otherwise notes that this program can serve as
    /// one, and returns.
    static void serveIfChild(int argc, char** argv);
    static constexpr const char* childArgument = "--calendar-reader-child";

    /// True in the reading child: it writes its results to its standard output, so it does
    /// not log.
    static bool isChild();

    /// The frame of one outcome as the child writes it, and its reading back (for tests
    /// and the fuzz corpus: a frame is trusted only from our own child).
    static QByteArray encode(qint64 index, const Outcome& outcome);
    static bool decode(const QByteArray& frame, qint64* index, Outcome* outcome);
};

} // namespace marbletray
