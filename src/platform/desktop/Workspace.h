#pragma once

#include "platform/desktop/OpenFailure.h"

#include <QString>
#include <QUrl>

#include <functional>

namespace marbletray {

/// The two ways every component opens a file, folder or address: through the desktop's
/// default handler for the URL's scheme or type, never through a shell.
class Workspace
{
public:
    using OpenFailure = marbletray::OpenFailure;
    using OpenFailed = std::function<void(const OpenFailure&)>;

    virtual ~Workspace() = default;

    /// Hands `url` to the default handler; returns at once. Logs the outcome; runs
    /// `completion` (when given) once, on the main thread, whether the open worked or not.
    virtual void openAsync(const QUrl& url, std::function<void()> completion = {}) = 0;
    /// Opens a file or folder the way the file manager would (its default application;
    /// folders in the file manager). Falls back to `openAsync`.
    virtual void openViaFinder(const QUrl& url) = 0;
    /// Shows `path` selected in the file manager (else opens its folder).
    virtual void reveal(const QString& path) = 0;
    /// Runs the program at `path` (absolute) once the user agreed: an executable file is
    /// started itself, in its folder, with no argument and no shell; a desktop entry starts
    /// its application. Logs the outcome. Here: runs nothing.
    virtual void runProgram(const QString& path);

    /// `openAsync`, and `failed` runs once on the main thread when nothing opened it. Here:
    /// `openAsync`, which says nothing of a failure.
    virtual void openAsyncReporting(const QUrl& url, OpenFailed failed);
    /// `openViaFinder`, and `failed` runs once on the main thread when nothing opened it.
    /// Here: `openViaFinder`.
    virtual void openViaFinderReporting(const QUrl& url, OpenFailed failed);
};

/// The desktop implementation on GIO (default handlers from the XDG MIME associations).
class DesktopWorkspace final : public Workspace
{
public:
    /// Where the asynchronous opens run. GIO reports on GLib's main context, which is the
    /// Qt event loop only when Qt dispatches events through GLib (Debian's Qt does, unless
    /// QT_NO_GLIB is set); otherwise a worker thread opens and reports back.
    enum class Launcher
    {
        Automatic,   ///< the main context when Qt runs on GLib, else a worker
        MainContext, ///< GIO's asynchronous launch on the main thread's GLib context
        Worker,      ///< a blocking launch on a background thread
    };

    explicit DesktopWorkspace(Launcher launcher = Launcher::Automatic);

    void openAsync(const QUrl& url, std::function<void()> completion = {}) override;
    void openViaFinder(const QUrl& url) override;
    void reveal(const QString& path) override;
    void runProgram(const QString& path) override;
    void openAsyncReporting(const QUrl& url, OpenFailed failed) override;
    void openViaFinderReporting(const QUrl& url, OpenFailed failed) override;

private:
    Launcher m_launcher;
};

} // namespace marbletray
