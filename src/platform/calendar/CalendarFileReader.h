#pragma once

#include "platform/calendar/CalendarSource.h"

#include <QByteArray>
#include <QStringList>

#include <chrono>
#include <functional>
#include <vector>

namespace marbletray {

/// Reads calendar files in a child process, so that no file can cost more than a bounded
/// time: libical expands some repeating rules for hours inside one call that cannot be
/// interrupted. The child reads the files one after the other and hands each result back;
/// when one file takes more processor time than the limit (or stays blocked for long) the
/// child is killed, that file is reported as timed out and a new child goes on with the
/// files after it. The child ends with the program, even one held still before it ran a
/// line. Called on a worker thread.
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
            TimedOut    ///< killed at the limit
        };
        Kind kind = Kind::Unreadable;
        std::vector<CalendarEvent> events;
    };
    /// Reads one file, given the request the parent sent with the files (the range, the
    /// zone, the budget); in the child, and here when no child can be started.
    using ReadOne = std::function<Outcome(const QByteArray& request, const QString& path)>;

    /// Makes `readOne` known under `name` to this program's children. Called during static
    /// initialisation, so that a child knows every reading its parent may ask for.
    static bool addReading(const QByteArray& name, ReadOne readOne);

    /// How long one file may keep a child that spends no processor time (blocked, or held
    /// still) before it is killed: far longer than any regular file takes.
    static constexpr std::chrono::milliseconds defaultBlockedLimit{30000};

    /// One outcome per file of `files`, in order, as the reading `name` gives them for
    /// `request`. `limit` is the processor time one file may take in the child before it is
    /// killed, `blockedLimit` the time on the clock the child may spend neither running nor
    /// waiting for a processor (asleep or stopped); the first file of each child also gets
    /// the child's start.
    static std::vector<Outcome> readIsolated(const QByteArray& name, const QByteArray& request,
                                             const QStringList& files, std::chrono::milliseconds limit,
                                             std::chrono::milliseconds blockedLimit = defaultBlockedLimit);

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
