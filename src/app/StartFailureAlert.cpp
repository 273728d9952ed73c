/*
 * Each public method composes the text for one reason the program cannot start and passes it to
 * `show`, which puts it in a critical message box with an OK button. Texts are looked up by key,
 * so `main` installs `Strings` before calling in here.
 */
#include "app/StartFailureAlert.h"

#include "platform/Strings.h"
#include "platform/desktop/PlainMessageBox.h"
#include "platform/look/Sentence.h"

namespace marbletray {

namespace {

void show(const QString& text, const QString& titleKey = QStringLiteral("start.noPrivateFolderTitle"))
{
    auto box = std::make_unique<PlainMessageBox>(QMessageBox::Critical, Strings::text(titleKey),
                                                 Strings::text(titleKey), QMessageBox::Ok);
    box->setObjectName(QStringLiteral("startFailureMessageBox"));
    box->setInformativeText(text);
    PlainMessageBox::ask(std::move(box));
}

} // namespace

void StartFailureAlert::noPrivateFolder(const QString& reason)
{
    show(Sentence::text("start.noPrivateFolderMessage %@", reason));
}

void StartFailureAlert::lockFileUnusable(const QString& reason)
{
    show(Sentence::text("start.lockFileMessage %@", reason));
}

void StartFailureAlert::relativeFileNames(const QStringList& names)
{
    // The names follow the message after a blank line, and this case replaces the default title
    // with its own.
    show(Strings::text(QStringLiteral("start.relativeNamesMessage")) + QStringLiteral("\n\n") +
             Sentence::lines(names),
         QStringLiteral("start.relativeNamesTitle"));
}

} // namespace marbletray
