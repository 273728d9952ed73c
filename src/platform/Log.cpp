/*
 * Formats printf-style messages from typed arguments, hiding private ones, and delivers them to
 * the systemd journal, optionally to stderr and to a test sink. write() formats first, passes the
 * line to the sink, and only then drops debug lines nobody asked for. format() pairs conversions
 * with arguments from left to right and uses the helpers above it to turn each value into text.
 * Because arguments carry their own type, a conversion that does not match is converted instead of
 * misread.
 */
#include "platform/Log.h"

#include <QByteArrayList>

#include <syslog.h>
#include <systemd/sd-journal.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace marbletray {
namespace {

// Stored with release and loaded with acquire, so a thread that sees the pointer also sees what
// was set up before it was installed.
std::atomic<Log::Sink> g_testSink{nullptr};

bool mirrorToStderr()
{
    // Read once, at the first line that gets this far; later changes to the environment have no
    // effect.
    static const bool mirror = qEnvironmentVariable("MARBLETRAY_LOG_STDERR") == QLatin1String("1");
    return mirror;
}

int priorityFor(Log::Level level)
{
    switch (level) {
    case Log::Level::Debug:
        return LOG_DEBUG;
    case Log::Level::Info:
        return LOG_INFO;
    case Log::Level::Default:
        return LOG_NOTICE;
    case Log::Level::Error:
        return LOG_ERR;
    }
    // Reached only by a value outside the enumeration, which is then treated as Default.
    return LOG_NOTICE;
}

// Converts the argument to the family the conversion letter asks for, then lets asprintf apply
// flags, width and precision. With spec "03" and 'd', the value 7 is formatted by "%03lld" and
// gives "007". A string passed to a numeric conversion comes back unchanged.
QString numberText(const LogArg::Value& value, const QByteArray& spec, char conversion)
{
    // Rebuild a printf conversion of our own with a 64-bit length, so that the argument
    // type always matches what asprintf reads.
    switch (conversion) {
    case 'd':
    case 'i':
    case 'u':
    case 'x':
    case 'X':
    case 'o':
    case 'c': {
        // One signed 64-bit carrier serves all integer conversions. A large unsigned value
        // survives the round trip through it, as it is cast back for u, x, X and o. A negative int
        // is widened first: -1 under %x prints sixteen f's, not eight.
        qint64 n = 0;
        if (const auto* i = std::get_if<qint64>(&value)) {
            n = *i;
        } else if (const auto* u = std::get_if<quint64>(&value)) {
            n = static_cast<qint64>(*u);
        } else if (const auto* b = std::get_if<bool>(&value)) {
            n = *b ? 1 : 0;
        } else if (const auto* d = std::get_if<double>(&value)) {
            n = static_cast<qint64>(*d);
        } else {
            return std::get<QString>(value);
        }
        if (conversion == 'c') {
            return QString(QChar(static_cast<char32_t>(n)));
        }
        const QByteArray fmt = "%" + spec + "ll" + conversion;
        if (conversion == 'd' || conversion == 'i') {
            return QString::asprintf(fmt.constData(), static_cast<long long>(n));
        }
        return QString::asprintf(fmt.constData(), static_cast<unsigned long long>(n));
    }
    // Integers are accepted here as well: 3 under "%.2f" gives "3.00".
    default: { // floating point
        double d = 0;
        if (const auto* f = std::get_if<double>(&value)) {
            d = *f;
        } else if (const auto* i = std::get_if<qint64>(&value)) {
            d = static_cast<double>(*i);
        } else if (const auto* u = std::get_if<quint64>(&value)) {
            d = static_cast<double>(*u);
        } else if (const auto* b = std::get_if<bool>(&value)) {
            d = *b ? 1 : 0;
        } else {
            return std::get<QString>(value);
        }
        const QByteArray fmt = "%" + spec + conversion;
        return QString::asprintf(fmt.constData(), d);
    }
    }
}

// Takes no spec, so a width or precision given for a string, as in %10s, has no effect.
QString plainText(const LogArg::Value& value)
{
    if (const auto* s = std::get_if<QString>(&value)) {
        return *s;
    }
    if (const auto* b = std::get_if<bool>(&value)) {
        return *b ? QStringLiteral("true") : QStringLiteral("false");
    }
    if (const auto* i = std::get_if<qint64>(&value)) {
        return QString::number(*i);
    }
    if (const auto* u = std::get_if<quint64>(&value)) {
        return QString::number(*u);
    }
    return QString::number(std::get<double>(value));
}

bool truthOf(const LogArg::Value& value)
{
    if (const auto* b = std::get_if<bool>(&value)) {
        return *b;
    }
    if (const auto* i = std::get_if<qint64>(&value)) {
        return *i != 0;
    }
    if (const auto* u = std::get_if<quint64>(&value)) {
        return *u != 0;
    }
    if (const auto* d = std::get_if<double>(&value)) {
        return *d != 0;
    }
    return !std::get<QString>(value).isEmpty();
}

} // namespace

// Text in an argument is never scanned for conversions, so a percent sign in a file name comes out
// as it is. Arguments left over at the end are ignored, and a conversion without one writes
// `<missing>`.
QString Log::format(const char* format, std::initializer_list<LogArg> args)
{
    QString out;
    auto next = args.begin();
    const char* p = format;
    while (*p) {
        const char* percent = std::strchr(p, '%');
        if (!percent) {
            out += QString::fromUtf8(p);
            break;
        }
        out += QString::fromUtf8(p, percent - p);
        p = percent + 1;
        if (*p == '%') {
            out += QLatin1Char('%');
            ++p;
            continue;
        }
        // Qualifiers: %{public}, %{private}, %{bool}, comma-separated.
        bool isPublic = false;
        bool isPrivate = false;
        bool isBool = false;
        if (*p == '{') {
            // With no closing brace, the rest of the template is written out literally from the
            // percent sign on, and no further argument is used.
            const char* close = std::strchr(p, '}');
            if (!close) {
                out += QString::fromUtf8(percent);
                break;
            }
            const QByteArray qualifiers(p + 1, close - p - 1);
            for (const QByteArray& q : qualifiers.split(',')) {
                const QByteArray word = q.trimmed();
                isPublic |= word == "public";
                isPrivate |= word == "private";
                isBool |= word == "bool" || word == "BOOL";
            }
            p = close + 1;
        }
        QByteArray spec;
        while (*p && std::strchr("-+ #0123456789.", *p)) {
            spec += *p++;
        }
        while (*p && std::strchr("hlqLzjt", *p)) {
            ++p; // the argument's own type decides the width
        }
        const char conversion = *p;
        // The template ends inside a conversion: what was built so far is returned and the
        // unfinished piece is dropped.
        if (!conversion) {
            break;
        }
        ++p;
        if (next == args.end()) {
            out += QStringLiteral("<missing>");
            continue;
        }
        // The argument is consumed before deciding whether to show it; otherwise a hidden one
        // would shift all later conversions to the wrong argument.
        const LogArg::Value& value = (next++)->value();
        const bool isString = conversion == 's' || conversion == '@';
        // `public` wins if both qualifiers are given. With neither, %d is shown while %s and %@
        // are hidden.
        const bool shown = isPublic || (!isPrivate && !isString);
        if (!shown) {
            out += QStringLiteral("<private>");
        } else if (isBool) {
            out += truthOf(value) ? QStringLiteral("true") : QStringLiteral("false");
        } else if (isString || conversion == 'p') {
            out += plainText(value);
        } else {
            out += numberText(value, spec, conversion);
        }
    }
    return out;
}

bool Log::debugWritten()
{
    static const bool written = qEnvironmentVariable("MARBLETRAY_LOG_DEBUG") == QLatin1String("1");
    return written;
}

bool Log::hasTestSink()
{
    return g_testSink.load(std::memory_order_acquire) != nullptr;
}

void Log::write(Level level, const char* fmt, std::initializer_list<LogArg> args) const
{
    const QString message = format(fmt, args);
    // Comes before the debug filter, so tests see debug lines that are not written. The pointer is
    // loaded once, so it cannot become null between the test and the call.
    if (Sink sink = g_testSink.load(std::memory_order_acquire)) {
        sink(level, m_category, message);
    }
    // Debug lines are for whoever asked for them (and for the tests' sink).
    if (level == Level::Debug && !debugWritten()) {
        return;
    }
    const QByteArray utf8 = message.toUtf8();
    // The message is passed as an argument to "%s" and not as a format, since its text may contain
    // percent signs. The closing nullptr ends the field list and must stay last.
    sd_journal_send("MESSAGE=%s", utf8.constData(), "PRIORITY=%i", priorityFor(level), "SUBSYSTEM=%s",
                    subsystem, "CATEGORY=%s", m_category, "SYSLOG_IDENTIFIER=marbletray", nullptr);
    if (mirrorToStderr()) {
        static std::mutex stderrMutex;
        std::lock_guard lock(stderrMutex);
        std::fprintf(stderr, "[%s] %s\n", m_category, utf8.constData());
    }
}

void Log::setTestSink(Sink sink)
{
    g_testSink.store(sink, std::memory_order_release);
}

} // namespace marbletray
