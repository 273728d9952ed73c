#include "app/AppDelegate.h"
#include "app/CommandLine.h"
#include "app/StartFailureAlert.h"
#include "app/StartRequest.h"
#include "platform/Dispatch.h"
#include "platform/Strings.h"
#include "platform/calendar/CalendarFileReader.h"
#include "platform/desktop/FileDialogChooser.h"
#include "platform/desktop/LaunchToken.h"
#include "platform/desktop/SingleInstance.h"
#include "platform/desktop/Workspace.h"
#include "platform/desktop/XcbHotKey.h"
#include "platform/files/FileCoordinator.h"
#include "platform/files/NativePath.h"
#include "platform/settings/Defaults.h"
#include "platform/system/UnixSignals.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace marbletray {
namespace {
// A menu at the pointer, the global key and clipboard watching need X11 semantics, so
// the X11 plugin (also under XWayland) is chosen unless the user chose a platform.
void selectPlatform()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
}

// Without a display Qt aborts with advice about reinstalling; say plainly what is missing.
// Platforms that need no display (offscreen, minimal…) are the user's explicit choice, by
// `-platform` or by QT_QPA_PLATFORM (the option wins, as in Qt).
bool hasGraphicalSession(const QString& platformOption)
{
    const QByteArray chosen =
        platformOption.isEmpty() ? qgetenv("QT_QPA_PLATFORM") : platformOption.toLocal8Bit();
    const QByteArray platform = chosen.split(';').constFirst().split(':').constFirst();
    const bool hasX11 = !qEnvironmentVariableIsEmpty("DISPLAY");
    const bool hasWayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    if (platform.isEmpty()) {
        return hasX11 || hasWayland;
    }
    if (platform == "xcb") {
        return hasX11;
    }
    if (platform.startsWith("wayland")) {
        return hasWayland;
    }
    return true;
}
} // namespace

int run(int argc, char** argv)
{
    // As the system hands them over: a file's name need not be UTF-8, and text would lose
    // the bytes that are not.
    QList<QByteArray> arguments;
    for (int i = 1; i < argc; ++i) {
        arguments << QByteArray(argv[i]);
    }
    // Before a display or the running instance is needed: `--help` works anywhere and
    // starts nothing. File names travel absolute: the running instance has another working
    // folder.
    const CommandLine::Parsed command = CommandLine::parse(arguments, NativePath::workingFolder());
    switch (command.action) {
    case CommandLine::Action::Help:
        std::fputs(qUtf8Printable(CommandLine::usage()), stdout);
        return EXIT_SUCCESS;
    case CommandLine::Action::Version:
        std::fputs(qUtf8Printable(CommandLine::version()), stdout);
        return EXIT_SUCCESS;
    case CommandLine::Action::Error:
        std::fprintf(stderr, "marbletray: %s\n%s", qUtf8Printable(command.error),
                     qUtf8Printable(CommandLine::tryHelp()));
        return CommandLine::usageError;
    case CommandLine::Action::Run:
        break;
    }
    if (!hasGraphicalSession(command.platform)) {
        std::fputs("marbleTray needs a graphical session: a display (DISPLAY or WAYLAND_DISPLAY), and a "
                   "system tray or `marbletray --popup` bound to a key.\n",
                   stderr);
        return 1;
    }
    selectPlatform();
    // The desktop's proof that the user asked for this start, for the running instance's
    // window; read before the application object, whose platform plugin takes it.
    const LaunchToken launchToken = LaunchToken::fromEnvironment();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("marbletray"));
    QApplication::setApplicationDisplayName(QStringLiteral("marbleTray"));
    QApplication::setApplicationVersion(QStringLiteral(MARBLETRAY_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("marbletray"));
    QApplication::setQuitOnLastWindowClosed(false);

    if (!command.relativeFiles.isEmpty()) {
        // The working folder is gone: these names cannot be made absolute, and read anywhere
        // else (the running instance has another working folder) they would name another file.
        QStringList names;
        for (const QByteArray& file : command.relativeFiles) {
            names << NativePath::display(file);
        }
        std::fprintf(stderr,
                     "marbletray: not started: the working folder cannot be found, so these relative names "
                     "say no file to open: %s\n",
                     qUtf8Printable(names.join(QStringLiteral(", "))));
        Strings::install(app);
        StartFailureAlert::relativeFileNames(names);
        return EXIT_FAILURE;
    }

    const StartRequest request{command.popup, command.files, {}};
    StartRequest forwarded = request;
    forwarded.token = launchToken;
    SingleInstance instance;
    switch (instance.start(forwarded.toMessage())) {
    case SingleInstance::Role::Forwarded:
        return 0;
    case SingleInstance::Role::Failed:
        // A second copy would write its own settings over the running one's: never run.
        std::fprintf(stderr, "marbletray: not started: %s\n", qUtf8Printable(instance.failureReason()));
        // Nothing the user did can be at fault here, and no later start would do better.
        // Started from a menu or at login, nobody reads the standard error: said in a window.
        if (instance.lacksAPrivateFolder()) {
            Strings::install(app);
            StartFailureAlert::noPrivateFolder(instance.failureReason());
        } else if (instance.lockFileUnusable()) {
            Strings::install(app);
            StartFailureAlert::lockFileUnusable(instance.failureReason());
        }
        return EXIT_FAILURE;
    case SingleInstance::Role::Primary:
        // The settings document writes once more as the process ends.
        instance.keepLockUntilExit();
        break;
    }

    Strings::install(app);
    Defaults& defaults = Defaults::instance();
    DesktopWorkspace workspace;
    XcbHotKey hotKey;
    FileDialogChooser chooser;
    AppDelegate delegate(defaults, workspace, &hotKey, &chooser);

    // SIGTERM and SIGINT quit without asking. They are no power-off (logind announces
    // that): the quit is logged as a termination, and the settings are flushed on the way out.
    if (UnixSignals* signals = UnixSignals::install(&app)) {
        QObject::connect(signals, &UnixSignals::terminationRequested, &app, [] { QApplication::quit(); });
    }
    QObject::connect(&instance, &SingleInstance::argumentsReceived, &delegate,
                     &AppDelegate::handleLaterStart);

    delegate.applicationDidFinishLaunching();
    delegate.handleStart(request);
    const int status = QApplication::exec();
    // Background work must not outlive the application object it reports to; a file check
    // stuck on a dead network share is not waited for long.
    Dispatch::backgroundPool().waitForDone(2000);
    // A sync-file write under way is let finish (it is atomic either way).
    FileCoordinator::worker().waitForDone(10000);
    return status;
}

} // namespace marbletray

int main(int argc, char** argv)
{
    // Before anything else: this program is also the calendar files' reading child.
    marbletray::CalendarFileReader::serveIfChild(argc, argv);
    return marbletray::run(argc, argv);
}
