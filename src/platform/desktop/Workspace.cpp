/*
 * Opens URLs, starts programs and reveals files, using GIO for launches and D-Bus to reach the
 * file manager. An open travels as one heap-allocated OpenRequest whose ownership passes from
 * openUrl through launch, then through GIO callbacks or a pool thread, to finishOpen or failOpen,
 * which consume it and queue the caller's callbacks. launch chooses between GIO's asynchronous
 * call on the main thread and its blocking call on a worker. Opening through the file manager and
 * revealing an item both fall back to this same path when their direct attempt fails.
 */
#include "platform/desktop/Workspace.h"

#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/desktop/GLibPointers.h"
#include "platform/desktop/GioFailure.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <memory>

namespace marbletray {
namespace {

const Log workspaceLog("MenuBarManager");

using Launcher = DesktopWorkspace::Launcher;

/// The name a log line gives a URL: its last path component; the host for an address
/// without a path.
QString lastPathComponent(const QUrl& url)
{
    QString path = url.path();
    // Trailing slashes are dropped but a lone "/" stays: "/srv/music/" becomes "/srv/music" and is
    // named "music".
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    QString name = path == QLatin1String("/") ? path : path.section(QLatin1Char('/'), -1);
    // A root path gives way to the host when there is one; the local root folder has none and
    // keeps "/".
    if (name.isEmpty() || (name == QLatin1String("/") && !url.host().isEmpty()))
        name = url.host();
    if (name.isEmpty())
        name = url.scheme();
    return name;
}

QString appName(GAppInfo* app)
{
    const char* name = app ? g_app_info_get_display_name(app) : nullptr;
    return name && *name ? QString::fromUtf8(name) : QStringLiteral("?");
}

/// The default application for `url` (a blocking query for files: it reads the type), or
/// null; a new reference.
GAppInfo* defaultHandler(const QUrl& url)
{
    // Query errors are discarded, so null stands both for no handler and for a failed lookup.
    if (url.isLocalFile()) {
        // GIO parses a URI, so the URL goes in percent-encoded: a "#" in a file name must arrive
        // as "%23" or it would start a fragment.
        GObjectPtr<GFile> file(g_file_new_for_uri(url.toString(QUrl::FullyEncoded).toUtf8().constData()));
        return g_file_query_default_handler(file.p, nullptr, nullptr);
    }
    return g_app_info_get_default_for_uri_scheme(url.scheme().toUtf8().constData());
}

QString defaultHandlerName(const QUrl& url)
{
    GObjectPtr<GAppInfo> app(defaultHandler(url));
    return appName(app.p);
}

/// One open in flight.
struct OpenRequest
{
    QUrl url;
    QString name;
    // Runs after success and failure alike; may be empty.
    std::function<void()> completion;
    // Runs on failure only, and is queued before the completion; may be empty.
    Workspace::OpenFailed failed;
    /// Why the launch failed, kept while its handler is looked up.
    std::shared_ptr<GError> launchError;
};

/// Whether telling the cause of `error` needs the application that was to open the item
/// (GIO's plain "failed" is a missing terminal only for an entry that needs one).
bool causeNeedsHandler(const GError* error)
{
    // Error codes are numbered separately in each domain, so the code means nothing without the
    // domain check.
    return error != nullptr && error->domain == G_IO_ERROR && error->code == G_IO_ERROR_FAILED;
}

// Ends a successful open and frees its request. This may run on a pool thread, so the completion
// is handed to the application object instead of being called here.
void finishOpen(std::unique_ptr<OpenRequest> request, const QString& handler)
{
    workspaceLog.info("openAsync %{public}s OK → %{public}s", request->name, handler);
    if (request->completion)
        Dispatch::later(QCoreApplication::instance(), std::move(request->completion));
}

/// Reports the failed open; `handler`, when known, is the application that was to open it.
void failOpen(std::unique_ptr<OpenRequest> request, const GError* error, GAppInfo* handler)
{
    const QString message = error != nullptr ? QString::fromUtf8(error->message) : QStringLiteral("?");
    workspaceLog.error("openAsync %{public}s : %{public}s", request->name, message);
    if (request->failed) {
        // Filled in by value while the error and handler are still alive, because the queued
        // callback runs after both may be gone.
        OpenFailure failure;
        failure.cause = gioFailureCause(error, handler);
        failure.url = request->url;
        if (handler != nullptr)
            failure.application = appName(handler);
        failure.reason = message;
        Dispatch::later(QCoreApplication::instance(),
                        [failed = std::move(request->failed), failure] { failed(failure); });
    }
    if (request->completion)
        Dispatch::later(QCoreApplication::instance(), std::move(request->completion));
}

/// `failOpen` once the handler is known where the cause depends on it (blocking for files).
void failOpenFindingHandler(std::unique_ptr<OpenRequest> request, const GError* error)
{
    // Skipping the lookup where the cause does not depend on it spares a file read. onLaunched
    // never brings a local file here that needs one, so the main loop is not blocked.
    GObjectPtr<GAppInfo> handler(causeNeedsHandler(error) ? defaultHandler(request->url) : nullptr);
    failOpen(std::move(request), error, handler.p);
}

// Second step for local files, after the launch itself has ended. A stored launchError marks the
// open as failed; without it the open succeeded, and a handler that cannot be found merely logs as
// "?".
void onHandlerQueried(GObject* source, GAsyncResult* result, gpointer data)
{
    std::unique_ptr<OpenRequest> request(static_cast<OpenRequest*>(data));
    GObjectPtr<GAppInfo> app(g_file_query_default_handler_finish(G_FILE(source), result, nullptr));
    if (request->launchError) {
        // Held on its own because request may already be empty when the call's other arguments are
        // evaluated.
        const std::shared_ptr<GError> error = request->launchError;
        failOpen(std::move(request), error.get(), app.p);
        return;
    }
    finishOpen(std::move(request), appName(app.p));
}

void onLaunched(GObject*, GAsyncResult* result, gpointer data)
{
    // Takes back the ownership that launch released to GIO, so the early returns free the request
    // too.
    std::unique_ptr<OpenRequest> request(static_cast<OpenRequest*>(data));
    GErrorPtr error;
    const bool launched = g_app_info_launch_default_for_uri_finish(result, &error.p);
    // A failed local file whose cause depends on the handler skips this branch and goes to the
    // asynchronous lookup below.
    if (!launched && !(causeNeedsHandler(error.p) && request->url.isLocalFile())) {
        failOpenFindingHandler(std::move(request), error.p);
        return;
    }
    if (request->url.isLocalFile()) {
        // The lookup ends after this function has returned, so the request carries its own copy of
        // the error.
        if (!launched)
            request->launchError.reset(g_error_copy(error.p), g_error_free);
        // Finding a file's handler reads the file's type: ask without blocking the loop.
        GObjectPtr<GFile> file(
            g_file_new_for_uri(request->url.toString(QUrl::FullyEncoded).toUtf8().constData()));
        // Ownership passes to onHandlerQueried, which must wrap the pointer again.
        g_file_query_default_handler_async(file.p, G_PRIORITY_DEFAULT, nullptr, onHandlerQueried,
                                           request.release());
        return;
    }
    // Only URLs that are not local files get here, so the lookup goes by scheme and reads no file
    // on the main thread. It is a separate statement because the move in the next call empties
    // request.
    const QString handler = defaultHandlerName(request->url);
    finishOpen(std::move(request), handler);
}

// GIO delivers asynchronous results through a GLib main context. Unless Qt's event loop runs on
// GLib, nothing here iterates that context and the callback would not arrive. The check by class
// name accepts derived dispatchers as well.
bool qtRunsOnGlib()
{
    QCoreApplication* app = QCoreApplication::instance();
    QAbstractEventDispatcher* dispatcher = app ? QAbstractEventDispatcher::instance(app->thread()) : nullptr;
    return dispatcher && dispatcher->inherits("QEventDispatcherGlib");
}

bool onMainThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void launch(Launcher launcher, std::unique_ptr<OpenRequest> request)
{
    // Resolved before the branches, so a launch that is passed on to the main thread carries a
    // definite choice.
    if (launcher == Launcher::Automatic)
        launcher = qtRunsOnGlib() ? Launcher::MainContext : Launcher::Worker;

    // Built before the request is moved or released; the worker's lambda keeps its own copy.
    const QByteArray uri = request->url.toString(QUrl::FullyEncoded).toUtf8();
    if (launcher == Launcher::MainContext) {
        if (!onMainThread()) {
            // The callback comes on the context of the thread that starts the launch.
            auto shared = std::make_shared<std::unique_ptr<OpenRequest>>(std::move(request));
            // The shared_ptr around the unique_ptr keeps the lambda copyable. Its content is moved
            // out when it runs, so it must run once.
            Dispatch::later(QCoreApplication::instance(),
                            [shared] { launch(Launcher::MainContext, std::move(*shared)); });
            return;
        }
        // From here the request belongs to onLaunched, which is called with the result whether or
        // not the launch worked.
        g_app_info_launch_default_for_uri_async(uri.constData(), nullptr, nullptr, onLaunched,
                                                request.release());
        return;
    }

    std::shared_ptr<OpenRequest> shared(request.release());
    Dispatch::backgroundPool().start([shared, uri] {
        // The request is moved out of the shared holder, because finishOpen and failOpen take sole
        // ownership. The holder is left empty, so this task cannot be run twice.
        auto request = std::make_unique<OpenRequest>(std::move(*shared));
        GErrorPtr error;
        // The blocking launch and the handler lookups after it may read files, which is acceptable
        // on a pool thread.
        if (!g_app_info_launch_default_for_uri(uri.constData(), nullptr, &error.p)) {
            failOpenFindingHandler(std::move(request), error.p);
            return;
        }
        const QString handler = defaultHandlerName(request->url);
        finishOpen(std::move(request), handler);
    });
}

void openUrl(Launcher launcher, const QUrl& url, std::function<void()> completion,
             Workspace::OpenFailed failed = {})
{
    auto request = std::make_unique<OpenRequest>();
    request->url = url;
    request->name = lastPathComponent(url);
    request->completion = std::move(completion);
    request->failed = std::move(failed);
    launch(launcher, std::move(request));
}

} // namespace

// The base class starts nothing and only logs; a workspace that can run programs overrides this,
// as DesktopWorkspace does.
void Workspace::runProgram(const QString& path)
{
    workspaceLog.error("runProgram %{public}s : no way to run programs here", QFileInfo(path).fileName());
}

// The base version drops the failure callback, so a caller hears of failures only from a subclass
// that overrides this.
void Workspace::openAsyncReporting(const QUrl& url, OpenFailed)
{
    openAsync(url);
}

void Workspace::openViaFinderReporting(const QUrl& url, OpenFailed)
{
    openViaFinder(url);
}

void DesktopWorkspace::openAsyncReporting(const QUrl& url, OpenFailed failed)
{
    openUrl(m_launcher, url, {}, std::move(failed));
}

DesktopWorkspace::DesktopWorkspace(Launcher launcher)
    : m_launcher(launcher)
{}

// No failure callback is passed on: a failed open is logged and the completion still runs.
void DesktopWorkspace::openAsync(const QUrl& url, std::function<void()> completion)
{
    openUrl(m_launcher, url, std::move(completion));
}

void DesktopWorkspace::openViaFinder(const QUrl& url)
{
    openViaFinderReporting(url, {});
}

// The type query and the launch run synchronously on the calling thread. If either fails, the item
// goes through openUrl, and the failure callback is used only there: a first attempt that the
// fallback makes good is not reported to the caller.
void DesktopWorkspace::openViaFinderReporting(const QUrl& url, OpenFailed failed)
{
    // The file manager's "open" is the default application of the item's type (for a
    // folder, the handler of inode/directory: the file manager itself).
    const QString name = lastPathComponent(url);
    GObjectPtr<GFile> file(g_file_new_for_uri(url.toString(QUrl::FullyEncoded).toUtf8().constData()));
    GErrorPtr error;
    GObjectPtr<GAppInfo> app(g_file_query_default_handler(file.p, nullptr, &error.p));
    if (app) {
        // A one-element list on the stack is enough, since g_app_info_launch neither keeps nor
        // frees it.
        GList files{file.p, nullptr, nullptr};
        // GLib wants an unset error here; it still is, because the query sets one only when it
        // returns no application.
        if (g_app_info_launch(app.p, &files, nullptr, &error.p)) {
            workspaceLog.info("openViaFinder %{public}s : AE envoyé", name);
            return;
        }
    }
    workspaceLog.error("openViaFinder %{public}s : %{public}s — fallback openAsync", name, error.message());
    openUrl(m_launcher, url, {}, std::move(failed));
}

void DesktopWorkspace::runProgram(const QString& path)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    // A relative path would depend on the working directory or on a search of PATH, so it is
    // refused.
    if (!info.isAbsolute()) {
        workspaceLog.error("runProgram %{public}s : not an absolute path", name);
        return;
    }
    if (path.endsWith(QLatin1String(".desktop"), Qt::CaseInsensitive)) {
        // The entry's own Exec line, as an argument list (GIO never uses a shell for it).
        GObjectPtr<GDesktopAppInfo> entry(
            g_desktop_app_info_new_from_filename(QFile::encodeName(path).constData()));
        // Null when the file cannot be loaded as an entry, whether it is missing or malformed.
        if (!entry) {
            workspaceLog.error("runProgram %{public}s : not an application entry", name);
            return;
        }
        GErrorPtr error;
        if (!g_app_info_launch(G_APP_INFO(entry.p), nullptr, nullptr, &error.p)) {
            workspaceLog.error("runProgram %{public}s : %{public}s", name, error.message());
            return;
        }
        workspaceLog.info("runProgram %{public}s OK", name);
        return;
    }
    // The program itself, by its absolute path: its name never reads as an option.
    if (!QProcess::startDetached(path, {}, info.absolutePath())) {
        workspaceLog.error("runProgram %{public}s : could not be started", name);
        return;
    }
    workspaceLog.info("runProgram %{public}s OK", name);
}

// Returns before the file manager has answered. Without a session bus, or on an error reply, the
// containing folder is opened instead.
void DesktopWorkspace::reveal(const QString& path)
{
    const QUrl fileUrl = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    // For a folder this is its parent: "/srv/music" gives "/srv".
    const QUrl folderUrl = QUrl::fromLocalFile(QFileInfo(path).absolutePath());
    // Copied so that the reply handler does not capture this; the workspace may be gone when the
    // answer comes.
    const Launcher launcher = m_launcher;

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        workspaceLog.info("reveal %{public}s : no session bus, opening the folder",
                          lastPathComponent(fileUrl));
        openUrl(launcher, folderUrl, {});
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes a list of URIs and a startup id; the second argument must be present for the
    // call to match its signature.
    call << QStringList{fileUrl.toString(QUrl::FullyEncoded)} << QString();
    // Owned by the application, not by the workspace, so the fallback still happens if the
    // workspace is destroyed while the call is pending.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [watcher, launcher, fileUrl, folderUrl] {
                         watcher->deleteLater();
                         const QDBusPendingReply<> reply = *watcher;
                         if (!reply.isError()) {
                             workspaceLog.info("reveal %{public}s OK", lastPathComponent(fileUrl));
                             return;
                         }
                         // No file manager implements the interface: its folder is the next best thing.
                         workspaceLog.info("reveal %{public}s : %{public}s, opening the folder",
                                           lastPathComponent(fileUrl), reply.error().message());
                         openUrl(launcher, folderUrl, {});
                     });
}

} // namespace marbletray
