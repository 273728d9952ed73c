#pragma once

#include "platform/FailureEpisode.h"
#include "platform/calendar/CalendarFileReader.h"
#include "platform/calendar/CalendarSource.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFileSystemWatcher>
#include <QHash>
#include <QSet>
#include <QStringList>

#include <chrono>
#include <memory>
#include <mutex>

namespace marbletray {

/// Calendar events read from the user's iCalendar data with libical: `.ics` files and vdir
/// folders (one event per file). By default Evolution's local calendars
/// (`$XDG_DATA_HOME/evolution/calendar/*/calendar.ics`) and the vdir tree
/// `$XDG_DATA_HOME/calendars/`, plus folders or files the user adds. Repeating events are
/// expanded over the range with their EXDATE and RECURRENCE-ID exceptions; time zones come
/// from the file's VTIMEZONE or the system's zone database. A file that cannot be read or
/// parsed is skipped and the others are still read. The files are read in a child process
/// (`CalendarFileReader`), so that no file costs more than a bounded time and memory.
class ICalendarSource final : public CalendarSource
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ICalendarSource)

public:
    /// Files larger than this are not parsed.
    static constexpr qint64 maxFileBytes = 16 * 1024 * 1024;
    /// At most this many files are read per query.
    static constexpr int maxFiles = 20000;
    /// The processor time one file may take to read and expand (not the time that passes,
    /// which a busy machine stretches); a file that takes longer is skipped (and not read
    /// again until it changes or the user asks).
    static constexpr std::chrono::milliseconds defaultFileBudget{3000};
    /// How much longer than its budget the reading of one file may run before it is killed
    /// (expansions inside libical cannot be interrupted, only ended with their process).
    static constexpr std::chrono::milliseconds killGrace{1000};

    /// `readerAddressSpace` is the address space of the process that reads the files: a
    /// file that needs more is skipped like one that takes too long.
    explicit ICalendarSource(std::chrono::milliseconds fileBudget = defaultFileBudget,
                             quint64 readerAddressSpace = CalendarFileReader::defaultAddressSpace,
                             QObject* parent = nullptr);
    ~ICalendarSource() override;

    /// Folders or `.ics` files the user added to the default locations.
    void setExtraLocations(const QStringList& locations) override;
    /// The default locations of this environment.
    static QStringList defaultLocations();
    /// The default locations that exist now.
    QStringList standardLocations() const override;
    /// Every location read: the defaults and the user's.
    QStringList locations() const;
    /// The `.ics` files found in `locations` (a file itself, the files of a folder and of its
    /// direct subfolders), as the file system's bytes (`NativePath`): a file whose name is
    /// no UTF-8 is found and read like any other.
    static QList<QByteArray> calendarFiles(const QList<QByteArray>& locations);

    std::vector<CalendarEvent> events(const QDateTime& from, const QDateTime& to) const override;
    QStringList skippedFiles() const override;
    void readSkippedAgain() override;
    void startWatching() override;
    void stopWatching() override;

    /// The events of one iCalendar text overlapping [from, to]; none for text that is not
    /// iCalendar. Floating and all-day times are taken in `localZone`. Rules that can never
    /// match are not expanded, no expansion walks past the range, and reading stops once
    /// the calling thread has spent `budget` of processor time on it (`exhausted` then says
    /// that the events are not all there).
    static std::optional<std::vector<CalendarEvent>>
    eventsFromText(QByteArrayView ics, const QDateTime& from, const QDateTime& to, const QTimeZone& localZone,
                   std::chrono::milliseconds budget = defaultFileBudget, bool* exhausted = nullptr);

private:
    void rewatch();
    /// `locations()` as the file system's bytes: the default ones as they are found there.
    QList<QByteArray> nativeLocations() const;

    const std::chrono::milliseconds m_fileBudget;
    const quint64 m_readerAddressSpace;
    mutable std::mutex m_mutex;
    QStringList m_extraLocations;
    /// Files that took all their time or memory, by path (`NativePath`): the version (size,
    /// time of change) skipped.
    mutable QHash<QByteArray, QString> m_skipped;
    /// How often each version of a file was killed at the limit.
    mutable QHash<QByteArray, int> m_timeOuts;
    /// Files found unreadable, by path (`NativePath`), until they are read again.
    mutable QHash<QByteArray, FailureEpisode> m_unreadable;
    std::unique_ptr<QFileSystemWatcher> m_watcher;
};

} // namespace marbletray
