/*
 * Checks how CommandLine::parse turns raw argument bytes and a working folder into an action, a
 * popup flag, absolute file names, a platform name and an error text. A table of cases feeds one
 * parameterised test, which compares these five results even where a case leaves them at their
 * defaults. The tests after it pass bytes directly, for names that are not UTF-8 and for a start
 * without a working folder. The last one looks at the usage and version texts.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace marbletray {
namespace {

struct CommandLineCase
{
    // Becomes the end of the test's name, so googletest wants it unique and made of letters,
    // digits and underscores.
    const char* name;
    QStringList arguments;
    CommandLine::Action action;
    // The fields from here on have defaults, so a case gives only what a plain run would not have.
    // They are compared all the same: a Help case also asserts that no file and no popup is
    // reported.
    bool popup = false;
    QStringList files = {};
    QString platform = {};
    QString error = {};
};

// googletest finds this by its name and prints the case's name in failures instead of the raw
// bytes of the struct.
void PrintTo(const CommandLineCase& c, std::ostream* os)
{
    *os << c.name;
}

class CommandLineTest : public ::testing::TestWithParam<CommandLineCase>
{};

/// Each as the system would hand it over.
QList<QByteArray> encoded(const QStringList& texts)
{
    QList<QByteArray> bytes;
    for (const QString& text : texts)
        bytes << QFile::encodeName(text);
    return bytes;
}

TEST_P(CommandLineTest, ReadsTheCommandLine)
{
    const CommandLineCase& c = GetParam();
    // The folder is put in front of relative names, and dot segments are resolved: a/../b.mtexport
    // becomes /work/dir/b.mtexport.
    const CommandLine::Parsed parsed = CommandLine::parse(encoded(c.arguments), "/work/dir");
    EXPECT_EQ(parsed.action, c.action);
    EXPECT_EQ(parsed.popup, c.popup);
    EXPECT_EQ(parsed.files, encoded(c.files));
    EXPECT_EQ(parsed.platform, c.platform);
    EXPECT_EQ(parsed.error, c.error);
}

using Action = CommandLine::Action;

// The value of a Qt option is skipped with it: in QtOptionsAroundOurs x.mtexport belongs to -name,
// and y.mtexport is the one file. An equals sign is accepted for -style but not for -platform,
// which wants its value as the next argument.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineTest,
    ::testing::Values(
        CommandLineCase{"Nothing", {}, Action::Run}, CommandLineCase{"Help", {"--help"}, Action::Help},
        CommandLineCase{"ShortHelp", {"-h"}, Action::Help},
        CommandLineCase{"Version", {"--version"}, Action::Version},
        CommandLineCase{"ShortVersion", {"-v"}, Action::Version},
        // Whatever comes with them, they answer and start nothing.
        CommandLineCase{"HelpAfterOtherArguments", {"--popup", "a.mtexport", "--help"}, Action::Help},
        CommandLineCase{"HelpBeforeAnUnknownOption", {"--help", "--bogus"}, Action::Help},
        CommandLineCase{
            "UnknownLongOption", {"--bogus"}, Action::Error, false, {}, {}, "unknown option '--bogus'"},
        CommandLineCase{"UnknownShortOption", {"-x"}, Action::Error, false, {}, {}, "unknown option '-x'"},
        CommandLineCase{
            "PopupWithAValue", {"--popup=yes"}, Action::Error, false, {}, {}, "unknown option '--popup=yes'"},
        // Internal modes are no options of the user's.
        CommandLineCase{"CalendarChildOutsideItsParent",
                        {"--calendar-reader-child"},
                        Action::Error,
                        false,
                        {},
                        {},
                        "unknown option '--calendar-reader-child'"},
        CommandLineCase{"Popup", {"--popup"}, Action::Run, true},
        CommandLineCase{"FilesBecomeAbsolute",
                        {"a/../b.mtexport", "/abs/c.mtexport", "file:///abs/d%20e.mtexport"},
                        Action::Run,
                        false,
                        {"/work/dir/b.mtexport", "/abs/c.mtexport", "/abs/d e.mtexport"}},
        CommandLineCase{
            "PopupAndAFile", {"x.mtexport", "--popup"}, Action::Run, true, {"/work/dir/x.mtexport"}},
        CommandLineCase{"AfterTheEndOfOptionsAllAreFiles",
                        {"--", "--help", "-platform"},
                        Action::Run,
                        false,
                        {"/work/dir/--help", "/work/dir/-platform"}},
        // Qt's own options are left to the application object, with their values.
        CommandLineCase{"QtPlatform", {"-platform", "offscreen"}, Action::Run, false, {}, "offscreen"},
        CommandLineCase{"QtPlatformWithTwoDashes", {"--platform", "xcb"}, Action::Run, false, {}, "xcb"},
        CommandLineCase{
            "QtOptionsAroundOurs",
            {"-display", ":1", "--popup", "-reverse", "-style=fusion", "-name", "x.mtexport", "y.mtexport"},
            Action::Run,
            true,
            {"/work/dir/y.mtexport"}},
        CommandLineCase{"QtOptionWithoutItsValue",
                        {"-platform"},
                        Action::Error,
                        false,
                        {},
                        {},
                        "option '-platform' needs a value"},
        CommandLineCase{"QtOptionWithAnEqualsItDoesNotTake",
                        {"-platform=xcb"},
                        Action::Error,
                        false,
                        {},
                        {},
                        "unknown option '-platform=xcb'"}),
    [](const ::testing::TestParamInfo<CommandLineCase>& info) { return std::string(info.param.name); });

// Linux lets a name hold any byte but '/' and NUL: the files keep their bytes, UTF-8 or not,
// given as they are or in a `file:` address, where "%FF" and a raw 0xFF name the same file.
TEST(CommandLineBytesTest, FilesKeepTheirBytes)
{
    // A hex escape takes in every hex digit after it, so each one here is followed by another
    // character, such as a dot or an r. In the second name the single dot goes and the folder
    // starting with x is cancelled by the two dots after it, which leaves the caf name directly in
    // /abs with its bytes untouched.
    const CommandLine::Parsed parsed = CommandLine::parse(
        {"a\xff.mtexport", "/abs/./x\xfe\xff/../caf\xc3\xa9\xe9.mtexport", "file:///abs/b%FF%20c.mtexport",
         "file:///abs/raw\xff.mtexport", "--", "\xef\xbb\xbf-\x80.mtexport"},
        "/work/d\xffr");
    EXPECT_EQ(parsed.action, CommandLine::Action::Run);
    EXPECT_EQ(parsed.files, (QList<QByteArray>{"/work/d\xffr/a\xff.mtexport", "/abs/caf\xc3\xa9\xe9.mtexport",
                                               "/abs/b\xff c.mtexport", "/abs/raw\xff.mtexport",
                                               "/work/d\xffr/\xef\xbb\xbf-\x80.mtexport"}));
}

// Without a working folder (removed since the shell entered it) a relative name cannot be made
// absolute: it is set apart as given, never handed on as a file.
TEST(CommandLineBytesTest, WithoutAWorkingFolderRelativeNamesAreSetApart)
{
    // The empty second argument means no working folder. The action remains Run, as the absolute
    // names can still be opened; -y comes after the two dashes and so is a relative file, not an
    // option.
    const CommandLine::Parsed parsed = CommandLine::parse(
        {"sub/x.mtexport", "/abs/a.mtexport", "file:rel\xff.mtexport", "file:///abs/b.mtexport", "--", "-y"},
        {});
    EXPECT_EQ(parsed.action, CommandLine::Action::Run);
    EXPECT_EQ(parsed.files, (QList<QByteArray>{"/abs/a.mtexport", "/abs/b.mtexport"}));
    EXPECT_EQ(parsed.relativeFiles, (QList<QByteArray>{"sub/x.mtexport", "file:rel\xff.mtexport", "-y"}));
}

TEST(CommandLineBytesTest, AnOptionThatIsNoUtf8IsSaidAsText)
{
    // The byte 0xFF is no valid UTF-8, so the message shows U+FFFD in its place.
    const CommandLine::Parsed parsed = CommandLine::parse({"--pop\xffup"}, "/work/dir");
    EXPECT_EQ(parsed.action, CommandLine::Action::Error);
    EXPECT_EQ(parsed.error, QStringLiteral("unknown option '--pop\uFFFDup'"));
}

TEST(CommandLineTextTest, UsageNamesEveryOptionAndVersionIsOneLine)
{
    const QString usage = CommandLine::usage();
    for (const char* option : {"--popup", "--help", "-h", "--version", "-v", "FILE.mtexport"})
        EXPECT_TRUE(usage.contains(QLatin1String(option))) << option;
    EXPECT_TRUE(usage.startsWith(QLatin1String("Usage: marbletray ")));
    EXPECT_EQ(CommandLine::version(), QStringLiteral("marbletray " MARBLETRAY_VERSION "\n"));
}

} // namespace
} // namespace marbletray
