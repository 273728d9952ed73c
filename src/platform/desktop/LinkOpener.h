#pragma once

#include "platform/desktop/LinkTarget.h"
#include "platform/desktop/OpenFailure.h"

#include <QString>

class QObject;
class QWidget;

namespace marbletray {

class Workspace;

/// Opens what a link points at, the one way the menu and the links editor do: a document or
/// folder with its default application, an address through the handler of its scheme, and a
/// program (an executable, a launcher, a Windows executable…) only once the user agreed to
/// run it. Text that names nothing openable is refused. When it is refused, or the desktop
/// cannot open it, the user is told where they acted, in words that fit the cause.
class LinkOpener final
{
public:
    explicit LinkOpener(Workspace& workspace);

    /// Opens a file or folder examined by `LinkTarget::ofFile`.
    void openFile(const LinkTarget& target, QWidget* parent = nullptr) const;
    /// Opens the address of a web or network link. A "file:" address is examined first, off
    /// the main thread, and dropped when `context` is gone by then.
    void openAddress(const QString& text, QObject* context, QWidget* parent = nullptr) const;

    /// Asks whether to run `target`, a program: "open.run" or Cancel, the default and
    /// Escape button.
    static bool confirmRun(const LinkTarget& target, QWidget* parent);

    /// Says that `name` could not be opened (or, an application started on its own, could not
    /// be started), what is missing and what to do, over `parent` (the window the user opened
    /// it from) or on its own when the user acted in a menu.
    static void showOpenFailed(const QString& name, const OpenFailure& failure, QWidget* parent);
    /// What the alert of `failure` says beneath its title: the cause and the advice that fits.
    static QString failureAdvice(const OpenFailure& failure);

private:
    Workspace& m_workspace;
};

} // namespace marbletray
