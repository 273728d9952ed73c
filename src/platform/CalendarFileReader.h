#pragma once

#include "platform/CalendarSource.h"

#include <QStringList>

#include <chrono>
#include <functional>
#include <vector>

namespace marbletray {

/// Reads calendar files in a child process, so that no file can cost more than a bounded
/// time: libical expands some repeating rules for hours inside one call that cannot be
/// interrupted. The child reads the files one after the other and hands each result back;
/// when one file takes longer than the limit the child is killed, that file is reported as
/// timed out and a new child goes on with the files after it. Called on a worker thread.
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
    /// Reads one file (in the child): must not log, nor wait on anything the parent's other
    /// threads may hold.
    using ReadOne = std::function<Outcome(const QString& path)>;

    /// One outcome per file of `files`, in order. `limit` is the time one file may take in
    /// the child before it is killed. Without a child (fork refused) the files are read
    /// here, with only the reading's own budget.
    static std::vector<Outcome> readIsolated(const QStringList& files, const ReadOne& readOne,
                                             std::chrono::milliseconds limit);

    /// True in the reading child: it must not log (the log's locks may have been held by
    /// another thread of the parent when it forked).
    static bool isChild();

    /// The frame of one outcome as the child writes it, and its reading back (for tests
    /// and the fuzz corpus: a frame is trusted only from our own child).
    static QByteArray encode(qint64 index, const Outcome& outcome);
    static bool decode(const QByteArray& frame, qint64* index, Outcome* outcome);
};

} // namespace marbletray
