/*
 * Passes links on to the workspace and tells the user when one can't be opened. Typed text enters
 * through openAddress(), which sends an address to its handler, or has a local file examined in
 * the background and continues in openFile(). There a program has to get past confirmRun() before
 * it is started. Refusals made here and failures the workspace reports through the callback from
 * reportTo() both end in showOpenFailed().
 */
#include "platform/desktop/LinkOpener.h"

#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/Strings.h"
#include "platform/desktop/PlainMessageBox.h"
#include "platform/desktop/Workspace.h"
#include "platform/look/Sentence.h"

#include <QFileInfo>
#include <QPointer>

namespace marbletray {
namespace {
const Log linkOpenerLog("MenuBarManager");

/// The failure report of one open: the alert goes over `parent` while it lives.
Workspace::OpenFailed reportTo(const QString& name, QWidget* parent, bool folder = false)
{
    // The name is copied and the widget held by QPointer because the report may come after the
    // caller has returned and the window is destroyed; the pointer then reads as null.
    return [name, owner = QPointer<QWidget>(parent), hadOwner = parent != nullptr,
            folder](const Workspace::OpenFailure& reported) {
        // A window closed meanwhile: the alert stands on its own rather than being lost.
        QWidget* over = hadOwner && owner ? owner->window() : nullptr;
        // The report is const, so the folder flag goes onto a copy. failureAdvice() needs it to
        // speak of a file manager.
        OpenFailure failure = reported;
        failure.folder = folder;
        LinkOpener::showOpenFailed(name, failure, over);
    };
}

/// A link that names nothing we open is told like any other that cannot be opened.
void refuse(const QString& name, const LinkTarget& target, QWidget* parent)
{
    linkOpenerLog.error("Link not opened: %{public}s", target.reason);
    OpenFailure failure;
    // A refused address may have no URL. This cause keeps showOpenFailed() from taking that for an
    // application that failed to start.
    failure.cause = OpenFailure::Cause::InvalidAddress;
    failure.url = target.url;
    failure.reason = target.reason;
    LinkOpener::showOpenFailed(name, failure, parent ? parent->window() : nullptr);
}

QString shownName(const LinkTarget& target)
{
    if (!target.path.isEmpty())
        return QFileInfo(target.path).fileName();
    // User info, query and fragment are cut because they can hold passwords or session keys, which
    // don't belong in an alert.
    return target.url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
}
} // namespace

LinkOpener::LinkOpener(Workspace& workspace)
    : m_workspace(workspace)
{}

void LinkOpener::openFile(const LinkTarget& target, QWidget* parent) const
{
    switch (target.kind) {
    case LinkTarget::Kind::Document:
    case LinkTarget::Kind::Folder:
        m_workspace.openViaFinderReporting(
            target.url, reportTo(shownName(target), parent, target.kind == LinkTarget::Kind::Folder));
        return;
    case LinkTarget::Kind::Program:
        // The question comes before the choice of how to start, so both ways below need the user's
        // yes.
        if (!confirmRun(target, parent)) {
            linkOpenerLog.info("%{public}s not run: the user said no", QFileInfo(target.path).fileName());
            return;
        }
        // A program for another loader goes to its default application as a URL; the other kinds
        // are started by their path.
        if (target.program == LinkTarget::Program::ByHandler) {
            m_workspace.openViaFinderReporting(target.url, reportTo(shownName(target), parent));
        } else {
            m_workspace.runProgram(target.path);
        }
        return;
    case LinkTarget::Kind::Address:
    case LinkTarget::Kind::LocalFile:
    case LinkTarget::Kind::Refused:
        break;
    }
    // An address handed in here by mistake carries no reason, yet the log and the alert both quote
    // one, so a copy gets a general one.
    LinkTarget refused = target;
    if (refused.reason.isEmpty())
        refused.reason = QStringLiteral("not a file");
    refuse(shownName(target), refused, parent);
}

void LinkOpener::openAddress(const QString& text, QObject* context, QWidget* parent) const
{
    const LinkTarget target = LinkTarget::ofAddress(text);
    switch (target.kind) {
    case LinkTarget::Kind::Address:
        m_workspace.openAsyncReporting(target.url, reportTo(shownName(target), parent));
        return;
    case LinkTarget::Kind::LocalFile: {
        // The same rules as a file link: a program is not run unasked.
        Workspace* workspace = &m_workspace;
        // The callback holds the workspace and not this object, so the LinkOpener may be gone by
        // then, but the workspace must still exist. If the window was closed, openFile() gets a
        // null parent.
        QPointer<QWidget> owner(parent);
        Dispatch::background(
            context, [path = target.path] { return LinkTarget::ofFile(path); },
            [workspace, owner](const LinkTarget& file) { LinkOpener(*workspace).openFile(file, owner); });
        return;
    }
    case LinkTarget::Kind::Document:
    case LinkTarget::Kind::Folder:
    case LinkTarget::Kind::Program:
    case LinkTarget::Kind::Refused:
        break;
    }
    // A refusal from ofAddress() has a reason but no URL, so the typed text itself serves as the
    // name.
    refuse(text.trimmed(), target, parent);
}

QString LinkOpener::failureAdvice(const OpenFailure& failure)
{
    switch (failure.cause) {
    case OpenFailure::Cause::NoApplication: {
        // Folders open in a file manager: where there is none, "Open With…" in one is no advice.
        if (failure.folder)
            return Strings::text(QStringLiteral("open.failedNoFileManager"));
        // Without a URL there is no scheme to name, so that case shares the advice for local
        // files.
        if (failure.url.isEmpty() || failure.url.isLocalFile())
            return Strings::text(QStringLiteral("open.failedNoApplication"));
        const QString scheme = failure.url.scheme().toLower();
        if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
            return Strings::text(QStringLiteral("open.failedNoBrowser"));
        // The scheme is put into the sentence, so a mail link names "mailto".
        return Sentence::text("open.failedNoHandler %@", scheme);
    }
    case OpenFailure::Cause::NeedsTerminal:
        if (failure.application.isEmpty())
            return Strings::text(QStringLiteral("open.failedNeedsTerminal"));
        return Sentence::text("open.failedNeedsTerminal %@", failure.application);
    case OpenFailure::Cause::Gone:
        // Started on its own, it is an application whose entry is gone.
        return Strings::text(failure.url.isEmpty() ? QStringLiteral("open.failedApplicationGone")
                                                   : QStringLiteral("open.failedGone"));
    case OpenFailure::Cause::Refused:
        return Strings::text(QStringLiteral("open.failedRefused"));
    case OpenFailure::Cause::InvalidAddress:
        return Sentence::text("open.failedInvalidAddress %@", failure.reason);
    case OpenFailure::Cause::Other:
        break;
    }
    // The cause is unknown from here on, so the reason is quoted. An empty URL stands for an
    // application started on its own.
    if (failure.url.isEmpty())
        return Sentence::text("open.failedStartOther %@", failure.reason);
    return Sentence::text("open.failedOther %@", failure.reason);
}

void LinkOpener::showOpenFailed(const QString& name, const OpenFailure& failure, QWidget* parent)
{
    // The title must agree with failureAdvice(). Gone without a URL speaks of an application that
    // could not start; InvalidAddress without a URL still speaks of opening.
    const QString title = failure.url.isEmpty() && failure.cause != OpenFailure::Cause::Refused &&
                                  failure.cause != OpenFailure::Cause::InvalidAddress
                              ? Sentence::text("open.failedStartTitle %@", name)
                              : Sentence::text("open.failedTitle %@", name);
    auto* box = new PlainMessageBox(QMessageBox::Warning, title, title, QMessageBox::Ok, parent);
    box->setObjectName(QStringLiteral("openFailedMessageBox"));
    // show() returns at once, so the box outlives this function and has to delete itself when
    // closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setInformativeText(failureAdvice(failure));
    // Blocks just the window the user acted in. Without a parent there is no window to block.
    if (parent != nullptr)
        box->setWindowModality(Qt::WindowModal);
    box->show();
    box->raise();
    box->activateWindow();
}

bool LinkOpener::confirmRun(const LinkTarget& target, QWidget* parent)
{
    const QString name = QFileInfo(target.path).fileName();
    // Built without buttons: the label and object name of the one that acts are passed to
    // askToAct(), which also takes ownership, so the box must not be used after the move.
    auto box = std::make_unique<PlainMessageBox>(
        QMessageBox::Warning, Strings::text(QStringLiteral("open.programTitle")),
        Strings::text(QStringLiteral("open.programTitle")), QMessageBox::NoButton, parent);
    box->setObjectName(QStringLiteral("runProgramMessageBox"));
    // The full path stands below the name so that files of the same name in different folders can
    // be told apart.
    box->setInformativeText(Sentence::text("open.programMessage %@", name) + QStringLiteral("\n\n") +
                            Sentence::lines({target.path}));
    // Running is the one answer that acts: never what a key does.
    return PlainMessageBox::askToAct(std::move(box), Strings::text(QStringLiteral("open.run")),
                                     QStringLiteral("runPushButton"));
}

} // namespace marbletray
