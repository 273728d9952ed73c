/*
 * Turns a session's login start of a program on and off by writing, reading and removing one
 * desktop entry file of the user. Text goes out through two layers of escaping, first the quoting
 * of each argument and then the key-file string, and comes back through their inverses in the
 * opposite order. An Exec line counts as written here only if decoding it and encoding the result
 * gives the same text again, and entries that fail this are not rewritten by replaceExec. The
 * paths come from the environment at each call, and both kinds of new entry and the replaced one
 * end in the same private write.
 */
#include "platform/desktop/Autostart.h"

#include "platform/FileWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>
#include <utility>

namespace marbletray {
namespace {

// Larger entries are not ours and are not read.
constexpr qint64 maxEntrySize = 256 * 1024;

QString configHome()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // The base directory rules ignore an empty or relative value.
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base;
}

// Keeps the order of the list and drops relative folders. The fallback also applies when every
// listed folder was relative, not just when the variable is unset or empty.
QStringList configDirs()
{
    QStringList dirs;
    const QStringList listed =
        qEnvironmentVariable("XDG_CONFIG_DIRS").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString& dir : listed) {
        if (!QDir::isRelativePath(dir))
            dirs << dir;
    }
    if (dirs.isEmpty())
        dirs << QStringLiteral("/etc/xdg");
    return dirs;
}

// The value of `key` in the "Desktop Entry" group as GLib reads a boolean ("true"/"1",
// "false"/"0"); none when absent or not a boolean. The last occurrence wins.
std::optional<bool> booleanValue(const QList<QByteArray>& lines, const QByteArray& key)
{
    std::optional<bool> result;
    bool inEntry = false;
    for (const QByteArray& raw : lines) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        // A group header switches matching on or off, so the same key in another group, such as a
        // desktop action, has no effect.
        if (line.startsWith('[')) {
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (!inEntry || equals < 0 || line.left(equals).trimmed() != key)
            continue;
        // The split is at the first equals sign. A later value that is no boolean clears an
        // earlier one: Hidden=true followed by Hidden=maybe gives none, not true.
        const QByteArray value = line.mid(equals + 1).trimmed();
        if (value == "true" || value == "1")
            result = true;
        else if (value == "false" || value == "0")
            result = false;
        else
            result.reset();
    }
    return result;
}

bool isReserved(QChar c)
{
    // The Desktop Entry rules' reserved characters.
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    return reserved.contains(c);
}

// The percent sign is not reserved, so 100% becomes 100%% without quotes, while an empty argument
// needs quotes to remain an argument at all. Within quotes only the four characters tested below
// get a backslash; the other reserved ones are covered by the quotes.
QString quoted(const QString& argument)
{
    bool needsQuotes = argument.isEmpty();
    for (const QChar c : argument)
        needsQuotes = needsQuotes || isReserved(c);
    QString result;
    if (!needsQuotes) {
        result = argument;
    } else {
        result += QLatin1Char('"');
        for (const QChar c : argument) {
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
                c == QLatin1Char('\\'))
                result += QLatin1Char('\\');
            result += c;
        }
        result += QLatin1Char('"');
    }
    // Field codes: a literal percent sign is doubled, inside quotes too.
    return result.replace(QLatin1Char('%'), QStringLiteral("%%"));
}

// Escapes a value as a key-file string.
QString keyFileEscaped(const QString& value)
{
    // Line breaks must be escaped, or a value could end its line and start another key. A space is
    // escaped only in first place, where a reader would strip it as padding after the equals sign.
    QString result;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == QLatin1Char('\\'))
            result += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            result += QStringLiteral("\\n");
        else if (c == QLatin1Char('\t'))
            result += QStringLiteral("\\t");
        else if (c == QLatin1Char('\r'))
            result += QStringLiteral("\\r");
        else if (c == QLatin1Char(' ') && i == 0)
            result += QStringLiteral("\\s");
        else
            result += c;
    }
    return result;
}

// The index of the one `Exec` line of the "Desktop Entry" group; none when there is none
// or more than one.
std::optional<qsizetype> execLine(const QList<QByteArray>& lines)
{
    std::optional<qsizetype> found;
    bool inEntry = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        if (line.startsWith('[')) {
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (!inEntry || line.startsWith('#') || equals < 0 || line.left(equals).trimmed() != "Exec")
            continue;
        // With two Exec lines it would be unclear which one to read or replace, so the second one
        // found ends the search without a result.
        if (found)
            return std::nullopt;
        found = i;
    }
    return found;
}

// Undoes `keyFileEscaped`.
QString keyFileUnescaped(const QString& value)
{
    QString result;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            result += c;
            continue;
        }
        const QChar next = value.at(++i);
        if (next == QLatin1Char('s'))
            result += QLatin1Char(' ');
        else if (next == QLatin1Char('n'))
            result += QLatin1Char('\n');
        else if (next == QLatin1Char('t'))
            result += QLatin1Char('\t');
        else if (next == QLatin1Char('r'))
            result += QLatin1Char('\r');
        else
            result += next;
    }
    return result;
}

// Undoes `quoted` for one argument; what it makes of any other text is checked by quoting
// it again.
QString unquoted(const QString& value)
{
    // Percent signs are halved first because quoting doubles them last. Text without a quote at
    // both ends is returned with no further change.
    QString text = value;
    text.replace(QStringLiteral("%%"), QStringLiteral("%"));
    if (text.size() < 2 || !text.startsWith(QLatin1Char('"')) || !text.endsWith(QLatin1Char('"')))
        return text;
    QString result;
    // Walks between the outer quotes. The bound keeps a backslash just before the closing quote
    // from taking that quote as its escaped character.
    for (qsizetype i = 1; i < text.size() - 1; ++i) {
        if (text.at(i) == QLatin1Char('\\') && i + 1 < text.size() - 1)
            ++i;
        result += text.at(i);
    }
    return result;
}

// Ends in a line break and stays inside the group, so callers can append further keys directly.
QByteArray entryHeader(const QString& name, const QString& icon)
{
    return "[Desktop Entry]\nType=Application\nName=" + keyFileEscaped(name).toUtf8() +
           "\nIcon=" + keyFileEscaped(icon).toUtf8() + '\n';
}

} // namespace

Autostart::Autostart(QString fileName, QString name, QString icon)
    : m_fileName(std::move(fileName))
    , m_name(std::move(name))
    , m_icon(std::move(icon))
{}

QString Autostart::userEntryPath() const
{
    return QDir::cleanPath(configHome() + QStringLiteral("/autostart/") + m_fileName);
}

bool Autostart::hasSystemEntry() const
{
    const QStringList dirs = configDirs();
    for (const QString& dir : dirs) {
        // Only the presence of the file counts; its contents are not read, so an entry that is
        // itself hidden is reported too.
        if (QFileInfo(QDir::cleanPath(dir + QStringLiteral("/autostart/") + m_fileName)).isFile())
            return true;
    }
    return false;
}

std::optional<QByteArray> Autostart::readEntry() const
{
    QFile file(userEntryPath());
    if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Reading one byte past the limit tells a file of exactly 262144 bytes, which is accepted,
    // from a larger one, which is refused rather than cut short.
    const QByteArray contents = file.read(maxEntrySize + 1);
    if (contents.size() > maxEntrySize)
        return std::nullopt;
    return contents;
}

bool Autostart::isEnabled() const
{
    const std::optional<QByteArray> contents = readEntry();
    if (!contents)
        return false;
    const QList<QByteArray> lines = contents->split('\n');
    // A key that is absent or no boolean differs from both values compared here, so an entry with
    // neither key is enabled.
    return booleanValue(lines, "Hidden") != std::optional<bool>(true) &&
           booleanValue(lines, "X-GNOME-Autostart-enabled") != std::optional<bool>(false);
}

Autostart::Result Autostart::writeEntry(const QStringList& command) const
{
    return write(entryHeader(m_name, m_icon) + "Exec=" + execValue(command).toUtf8() + '\n');
}

Autostart::Result Autostart::writeHidden() const
{
    // There is no Exec line in this entry, so entryProgram finds no program in it and replaceExec
    // fails on it.
    return write(entryHeader(m_name, m_icon) + "Hidden=true\n");
}

Autostart::Result Autostart::removeEntry() const
{
    const QString path = userEntryPath();
    const QFileInfo info(path);
    // A symbolic link to a missing target does not "exist" for Qt, yet it still occupies the path;
    // the second test lets it be removed.
    if (!info.exists() && !info.isSymLink())
        return {};
    QFile file(path);
    if (!file.remove())
        return {false, QStringLiteral("Could not remove %1: %2").arg(path, file.errorString())};
    return {};
}

std::optional<QString> Autostart::entryProgram() const
{
    const std::optional<QByteArray> contents = readEntry();
    return contents ? programOf(*contents) : std::nullopt;
}

Autostart::Result Autostart::replaceExec(const QStringList& command) const
{
    const std::optional<QByteArray> contents = readEntry();
    const std::optional<QByteArray> replaced = contents ? withExec(*contents, command) : std::nullopt;
    if (!replaced)
        return {false, QStringLiteral("%1 has no Exec line of ours to replace").arg(userEntryPath())};
    return write(*replaced);
}

std::optional<QString> Autostart::programOf(const QByteArray& entry)
{
    const QList<QByteArray> lines = entry.split('\n');
    const std::optional<qsizetype> index = execLine(lines);
    if (!index)
        return std::nullopt;
    const QByteArray line = lines.at(*index).trimmed();
    const QString value = QString::fromUtf8(line.mid(line.indexOf('=') + 1).trimmed());
    // For a\b the file holds "a\\\\b" in quotes: the key-file step leaves two backslashes, the
    // unquoting one. The empty check is needed because a quoted empty argument would survive the
    // comparison below. A line like app %u fails it, since encoding would add quotes and double
    // the percent sign.
    const QString program = unquoted(keyFileUnescaped(value));
    // Only what `writeEntry` would write: anything else is the user's.
    if (program.isEmpty() || execValue({program}) != value)
        return std::nullopt;
    return program;
}

std::optional<QByteArray> Autostart::withExec(const QByteArray& entry, const QStringList& command)
{
    if (!programOf(entry))
        return std::nullopt;
    QList<QByteArray> lines = entry.split('\n');
    // The index is certain to be there, because programOf has just found it in the same contents.
    // The remaining lines are split and joined as bytes and so stay unchanged.
    lines[*execLine(lines)] = "Exec=" + execValue(command).toUtf8();
    return lines.join('\n');
}

QString Autostart::execValue(const QStringList& command)
{
    QStringList arguments;
    for (const QString& argument : command)
        arguments << quoted(argument);
    // The joining spaces are added after quoting, so they separate arguments while spaces inside
    // an argument stay within its quotes.
    return keyFileEscaped(arguments.join(QLatin1Char(' ')));
}

Autostart::Result Autostart::write(const QByteArray& contents) const
{
    const QString path = userEntryPath();
    const QString folder = QFileInfo(path).absolutePath();
    // Succeeds too when the folder is already there.
    if (!QDir().mkpath(folder))
        return {false, QStringLiteral("Could not create the folder %1").arg(folder)};
    // For the user alone, like every file of ours: the desktop reads it as this user.
    const FileWriter::Result written = FileWriter::write(path, contents);
    if (!written.ok())
        return {false, QStringLiteral("Could not write %1: %2").arg(path, written.reason)};
    return {};
}

} // namespace marbletray
