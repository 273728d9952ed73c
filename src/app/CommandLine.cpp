/*
 * Sorts the arguments in one left-to-right pass into files, the popup flag and options of Qt to
 * step over; help, version or a wrong option ends the pass at once. File arguments keep their
 * bytes, and only options become text. The tables of Qt names decide whether an option is known
 * and whether the next argument belongs to it. Nothing is printed or started here: the texts are
 * returned as strings, and no state is kept between calls.
 */
#include "app/CommandLine.h"

#include "platform/files/NativePath.h"

#include <QUrl>

#include <optional>

namespace marbletray {
namespace {

// Qt's own options, which the application object takes out of the command line: those of
// QGuiApplication, QApplication and the X11 platform, as Qt documents them. Qt reads
// "--name" as "-name" too.
struct QtOption
{
    QLatin1String name;
    // The argument after the option is its value. Without this, "fusion" in "-style fusion" would
    // be taken for a file.
    bool takesValue;
};

constexpr QtOption qtOptions[] = {
    {QLatin1String("platform"), true},
    {QLatin1String("platformpluginpath"), true},
    {QLatin1String("platformtheme"), true},
    {QLatin1String("plugin"), true},
    {QLatin1String("qwindowgeometry"), true},
    {QLatin1String("qwindowicon"), true},
    {QLatin1String("qwindowtitle"), true},
    {QLatin1String("reverse"), false},
    {QLatin1String("session"), true},
    {QLatin1String("style"), true},
    {QLatin1String("stylesheet"), true},
    {QLatin1String("widgetcount"), false},
    {QLatin1String("testability"), false},
    {QLatin1String("display"), true},
    {QLatin1String("geometry"), true},
    {QLatin1String("title"), true},
    {QLatin1String("icon"), true},
    {QLatin1String("name"), true},
    {QLatin1String("visual"), true},
    {QLatin1String("nograb"), false},
    {QLatin1String("dograb"), false},
};

// Those Qt also takes as "-name=value" in one argument.
constexpr QLatin1String qtOptionsWithEquals[] = {
    QLatin1String("style"),
    QLatin1String("stylesheet"),
    QLatin1String("qmljsdebugger"),
};

// Expects the name without its dashes and matches it whole and case-sensitively. An empty result
// means an unknown option, which differs from a known one that takes no value.
std::optional<QtOption> qtOption(QStringView name)
{
    for (const QtOption& option : qtOptions) {
        if (name == option.name)
            return option;
    }
    return std::nullopt;
}

// Compares only what stands before the first '=': "style=fusion" matches "style", while
// "platform=xcb" does not and ends up as an unknown option.
bool isQtOptionWithEquals(QStringView argument)
{
    const qsizetype equals = argument.indexOf(QLatin1Char('='));
    if (equals < 0)
        return false;
    for (const QLatin1String name : qtOptionsWithEquals) {
        if (argument.left(equals) == name)
            return true;
    }
    return false;
}

// A file argument's path, its bytes kept: a name need not be UTF-8. The bytes of a `file:`
// address beyond ASCII are taken as written (percent-encoded for the URL, which then gives
// them back), as is every "%XX" of it.
QByteArray absoluteFileArgument(const QByteArray& argument, const QByteArray& base)
{
    if (!argument.startsWith("file:"))
        return NativePath::absolute(argument, base);
    QByteArray encoded;
    encoded.reserve(argument.size());
    for (const char c : argument) {
        // The cast matters where char is signed: byte 0xE9 would be negative there and fail the
        // test. As written it becomes "%E9"; values from 0x80 up always give two hex digits.
        if (uchar(c) >= 0x80)
            encoded += '%' + QByteArray::number(uchar(c), 16).toUpper();
        else
            encoded += c;
    }
    const QByteArray path = NativePath::fromUrl(QUrl::fromEncoded(encoded, QUrl::TolerantMode));
    return path.isEmpty() || path.startsWith('/') ? path : NativePath::absolute(path, base);
}

// Help and version answer alone, whatever else the command line holds.
CommandLine::Parsed answerAlone(CommandLine::Action action)
{
    CommandLine::Parsed parsed;
    parsed.action = action;
    return parsed;
}

// Starts from a fresh result, so files and flags gathered before the error are dropped.
CommandLine::Parsed parseFailure(const QString& error)
{
    CommandLine::Parsed parsed = answerAlone(CommandLine::Action::Error);
    parsed.error = error;
    return parsed;
}

} // namespace

CommandLine::Parsed CommandLine::parse(const QList<QByteArray>& arguments, const QByteArray& workingDirectory)
{
    Parsed parsed;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QByteArray& bytes = arguments.at(i);
        // A lone "-" counts as a file name, and so does everything after "--", even "--help".
        if (optionsEnded || !bytes.startsWith('-') || bytes == "-") {
            if (bytes.isEmpty())
                continue;
            const QByteArray file = absoluteFileArgument(bytes, workingDirectory);
            // A path still relative here could not be completed from the working folder, so the
            // argument is kept as it was given.
            if (file.isEmpty() || file.startsWith('/'))
                parsed.files << file;
            else
                parsed.relativeFiles << bytes;
            continue;
        }
        // An option, as text: ours and Qt's are ASCII, and a wrong one is said as text.
        const QString argument = NativePath::display(bytes);
        if (argument == QLatin1String("--")) {
            optionsEnded = true;
        } else if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            return answerAlone(Action::Help);
        } else if (argument == QLatin1String("--version") || argument == QLatin1String("-v")) {
            return answerAlone(Action::Version);
        } else if (argument == QLatin1String("--popup")) {
            parsed.popup = true;
        } else {
            // One or two dashes are stripped, so "-style" and "--style" find the same entry. The
            // program's own long options were compared with their dashes, so "-popup" is unknown.
            const QStringView name =
                QStringView(argument).mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
            if (isQtOptionWithEquals(name))
                continue;
            const std::optional<QtOption> option = qtOption(name);
            if (!option)
                return parseFailure(QStringLiteral("unknown option '%1'").arg(argument));
            if (!option->takesValue)
                continue;
            if (i + 1 >= arguments.size())
                return parseFailure(QStringLiteral("option '%1' needs a value").arg(argument));
            // Steps over the value whatever it looks like: in "-platform --popup", "--popup" is
            // the platform and the popup flag stays false.
            ++i;
            // Only this value is kept; if the option is repeated, the last one wins.
            if (name == QLatin1String("platform"))
                parsed.platform = QString::fromLocal8Bit(arguments.at(i));
        }
    }
    return parsed;
}

QString CommandLine::usage()
{
    return QStringLiteral(
        "Usage: marbletray [--popup] [FILE.mtexport]\n"
        "\n"
        "marbleTray keeps your files, folders, addresses and notes one click away in the\n"
        "system tray. It runs once per session: a later start hands its command line to the\n"
        "running one and exits; without arguments, it brings the settings window forward.\n"
        "\n"
        "  --popup         pop the links menu up at the pointer (bind it to a key where no\n"
        "                  global shortcut can be grabbed)\n"
        "  FILE.mtexport   offer an export or sync file for import\n"
        "  -h, --help      print this help and exit\n"
        "  -v, --version   print the version and exit\n"
        "\n"
        "Qt's own options (-platform, -display, -style...) are accepted too.\n");
}

QString CommandLine::version()
{
    // The version macro must expand to a string literal, as it is joined to its neighbours at
    // compile time.
    return QStringLiteral("marbletray " MARBLETRAY_VERSION "\n");
}

QString CommandLine::tryHelp()
{
    return QStringLiteral("Try 'marbletray --help' for more information.\n");
}

} // namespace marbletray
