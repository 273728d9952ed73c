#include "model/LinkStore.h"
#include "platform/Defaults.h"
#include "platform/FileDialogChooser.h"
#include "platform/Log.h"
#include "platform/Strings.h"
#include "platform/UnixSignals.h"

#include <QApplication>
#include <QSessionManager>

#include <unistd.h>

namespace marbletray {
namespace {
const Log log("Lifecycle");

// A menu at the pointer, the global key and clipboard watching need X11 semantics, so
// the X11 plugin (also under XWayland) is chosen unless the user chose a platform.
void selectPlatform()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
}
} // namespace

int run(int argc, char** argv)
{
    selectPlatform();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("marbletray"));
    QApplication::setApplicationDisplayName(QStringLiteral("marbleTray"));
    QApplication::setApplicationVersion(QStringLiteral(MARBLETRAY_VERSION));
    QApplication::setQuitOnLastWindowClosed(false);
    Strings::install(app);

    log.info("▶︎ Démarrage de l'app (PID %{public}d)", static_cast<int>(::getpid()));

    Defaults& defaults = Defaults::instance();
    if (UnixSignals* signals = UnixSignals::install(&app)) {
        QObject::connect(signals, &UnixSignals::terminationRequested, &app, [] { QApplication::quit(); });
    }
    QObject::connect(&app, &QApplication::aboutToQuit, &app, [&defaults] { defaults.flush(); });
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app,
                     [&defaults](QSessionManager&) { defaults.flush(); });

    FileDialogChooser chooser;
    LinkStore store(defaults);
    store.setFileChooser(&chooser);

    return QApplication::exec();
}

} // namespace marbletray

int main(int argc, char** argv) { return marbletray::run(argc, argv); }
