#pragma once

#include <QString>

namespace marbletray {

/// A failure that may come back on every poll, fetch or menu (offline, a service absent, a
/// file not there yet): its line is written when it begins and one more when it ends, never
/// once per attempt in between. The caller writes the lines, at the level they deserve:
///
///     if (m_forecastFailure.begins())
///         weatherLog.error("Weather API error: %{public}s", error);
///     ...
///     if (m_forecastFailure.ends())
///         weatherLog.notice("Weather API answers again");
///
/// One thread (its owner's).
class FailureEpisode
{
public:
    /// The attempt failed: true for the first failure of an episode, and when `what` failed
    /// (a city, a key, a file) is not what failed last: that is news again.
    bool begins(const QString& what = QString())
    {
        const bool news = !m_failing || what != m_what;
        m_failing = true;
        m_what = what;
        return news;
    }
    /// The attempt worked: true only when it ends an episode.
    bool ends()
    {
        const bool ended = m_failing;
        m_failing = false;
        m_what.clear();
        return ended;
    }
    bool isFailing() const { return m_failing; }

private:
    bool m_failing = false;
    QString m_what;
};

} // namespace marbletray
