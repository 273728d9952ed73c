#pragma once

#include "platform/Log.h"

#include <QString>
#include <QStringList>

#include <mutex>
#include <vector>

namespace marbletray::test {

/// Collects the log lines written while it lives (one capture at a time).
class LogCapture
{
public:
    struct Line
    {
        Log::Level level;
        QString category;
        QString message;
    };

    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Line> lines() const;
    /// Messages of one category, in order.
    QStringList messages(const QString& category) const;
    /// Number of lines whose message contains `text`.
    int count(const QString& text) const;
    void clear();

private:
    static void sink(Log::Level level, const char* category, const QString& message);
};

} // namespace marbletray::test
