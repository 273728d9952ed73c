#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace marbletray {

/// One event occurrence as a calendar source delivers it (each occurrence of a repeating
/// event is an event of its own).
struct CalendarEvent
{
    enum class Status
    {
        None,
        Confirmed,
        Tentative,
        Canceled
    };

    Status status = Status::None;
    std::optional<QString> title;
    QDateTime startDate;
    QDateTime endDate;
    bool isAllDay = false;
    std::optional<QString> externalIdentifier;
};

/// Where upcoming events come from: events overlapping a time range, and a signal when the
/// underlying calendars change. `events` may block (it reads files) and is safe to call from
/// a worker thread; the object itself lives on the main thread.
class CalendarSource : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~CalendarSource() override = default;

    /// Every event that overlaps [from, to], repeating events expanded.
    virtual std::vector<CalendarEvent> events(const QDateTime& from, const QDateTime& to) const = 0;
    /// Starts watching the calendars for changes (`changed` is emitted for each).
    virtual void startWatching() = 0;
    virtual void stopWatching() = 0;
    /// The places this environment keeps calendars in that exist now (none by default).
    virtual QStringList standardLocations() const { return {}; }
    /// Folders or calendar files the user adds to the standard places (ignored by default).
    virtual void setExtraLocations(const QStringList& locations) { Q_UNUSED(locations) }
    /// Calendar files left out of `events` because reading them took too long or too much
    /// memory; they are read again once they change, or after `readSkippedAgain`. Safe from
    /// any thread.
    virtual QStringList skippedFiles() const { return {}; }
    /// Reads every skipped file again at the next `events`.
    virtual void readSkippedAgain() {}

Q_SIGNALS:
    /// The calendars changed on disk.
    void changed();
};

} // namespace marbletray
