#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <initializer_list>
#include <type_traits>
#include <variant>

namespace marbletray {

/// One argument of a log message.
class LogArg
{
public:
    using Value = std::variant<qint64, quint64, double, bool, QString>;

    template <typename T>
    requires(std::is_integral_v<T>&& std::is_signed_v<T> && !std::is_same_v<T, bool>) LogArg(T v)
        : m_value(static_cast<qint64>(v))
    {}
    template <typename T>
    requires(std::is_integral_v<T>&& std::is_unsigned_v<T> && !std::is_same_v<T, bool>) LogArg(T v)
        : m_value(static_cast<quint64>(v))
    {}
    LogArg(bool v)
        : m_value(v)
    {}
    LogArg(double v)
        : m_value(v)
    {}
    LogArg(float v)
        : m_value(static_cast<double>(v))
    {}
    LogArg(const QString& v)
        : m_value(v)
    {}
    LogArg(const char* v)
        : m_value(QString::fromUtf8(v))
    {}
    LogArg(const QByteArray& v)
        : m_value(QString::fromUtf8(v))
    {}

    const Value& value() const { return m_value; }

private:
    Value m_value;
};

/// The unified log: one logger per source file, subsystem "com.fernak.marbletray" and a
/// category per component. Messages are printf-style with the unified log's privacy
/// qualifiers: `%{public}s` shows its argument, `%{private}s` never does; without a
/// qualifier, strings are private and numbers are shown, as in the unified log.
/// `%{bool}d` writes "true" or "false". Private arguments are written `<private>`.
///
/// Lines go to the systemd journal (fields SUBSYSTEM, CATEGORY, PRIORITY) and, when
/// MARBLETRAY_LOG_STDERR=1, to stderr as `[<category>] <message>`. Debug lines, the routine
/// of every menu and poll, are written only when MARBLETRAY_LOG_DEBUG=1, as the unified log
/// keeps its debug level to itself unless asked. Thread-safe.
class Log
{
public:
    /// In rising order; every level from `Info` up is written by default.
    enum class Level
    {
        Debug,
        Info,
        Default,
        Error
    };

    explicit constexpr Log(const char* category)
        : m_category(category)
    {}

    const char* category() const { return m_category; }

    template <typename... A> void debug(const char* format, const A&... args) const
    {
        if (debugWritten() || hasTestSink())
            write(Level::Debug, format, {LogArg(args)...});
    }
    template <typename... A> void info(const char* format, const A&... args) const
    {
        write(Level::Info, format, {LogArg(args)...});
    }
    template <typename... A> void notice(const char* format, const A&... args) const
    {
        write(Level::Default, format, {LogArg(args)...});
    }
    template <typename... A> void error(const char* format, const A&... args) const
    {
        write(Level::Error, format, {LogArg(args)...});
    }

    void write(Level level, const char* format, std::initializer_list<LogArg> args) const;

    /// Formats a message as it is written (privacy applied); exposed for tests.
    static QString format(const char* format, std::initializer_list<LogArg> args);

    /// Receives every line, after formatting, in addition to the journal; debug lines too,
    /// written or not; for tests. Pass nullptr to remove. Not thread-safe to change while logging.
    using Sink = void (*)(Level level, const char* category, const QString& message);
    static void setTestSink(Sink sink);

    /// Whether debug lines reach the journal and stderr (MARBLETRAY_LOG_DEBUG=1).
    static bool debugWritten();

    static constexpr const char* subsystem = "com.fernak.marbletray";

private:
    static bool hasTestSink();

    const char* m_category;
};

} // namespace marbletray
