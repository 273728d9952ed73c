#include "app/StartFailureAlert.h"

#include "platform/Strings.h"
#include "platform/desktop/PlainMessageBox.h"
#include "platform/look/Sentence.h"

namespace marbletray {

namespace {

void show(const QString& text)
{
    auto box = std::make_unique<PlainMessageBox>(
        QMessageBox::Critical, Strings::text(QStringLiteral("start.noPrivateFolderTitle")),
        Strings::text(QStringLiteral("start.noPrivateFolderTitle")), QMessageBox::Ok);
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

} // namespace marbletray
