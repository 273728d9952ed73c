/*
 * Gathers log lines through a static sink, which has no object to write to, so the lines live in
 * globals under a mutex.
 */
#include "support/LogCapture.h"

namespace marbletray::test {
namespace {
std::mutex g_mutex;
std::vector<LogCapture::Line> g_lines;
} // namespace

LogCapture::LogCapture()
{
    // Drops what an earlier capture left behind, as the destructor only detaches the sink.
    clear();
    Log::setTestSink(&LogCapture::sink);
}

LogCapture::~LogCapture()
{
    Log::setTestSink(nullptr);
}

void LogCapture::sink(Log::Level level, const char* category, const QString& message)
{
    std::lock_guard lock(g_mutex);
    g_lines.push_back({level, QString::fromUtf8(category), message});
}

std::vector<LogCapture::Line> LogCapture::lines() const
{
    // Returns a copy made under the lock, so messages and count can loop without holding it.
    std::lock_guard lock(g_mutex);
    return g_lines;
}

QStringList LogCapture::messages(const QString& category) const
{
    QStringList out;
    for (const Line& line : lines()) {
        if (line.category == category) {
            out << line.message;
        }
    }
    return out;
}

int LogCapture::count(const QString& text) const
{
    int n = 0;
    for (const Line& line : lines()) {
        // A line counts once, however often the text occurs in it.
        n += line.message.contains(text) ? 1 : 0;
    }
    return n;
}

void LogCapture::clear()
{
    std::lock_guard lock(g_mutex);
    g_lines.clear();
}

} // namespace marbletray::test
