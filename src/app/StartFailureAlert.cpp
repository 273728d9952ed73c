#include "app/StartFailureAlert.h"

#include "platform/Strings.h"
#include "platform/desktop/PlainMessageBox.h"
#include "platform/look/Sentence.h"

namespace marbletray {

void StartFailureAlert::noPrivateFolder(const QString& reason)
{
    auto box = std::make_unique<PlainMessageBox>(
        QMessageBox::Critical, Strings::text(QStringLiteral("start.noPrivateFolderTitle")),
        Strings::text(QStringLiteral("start.noPrivateFolderTitle")), QMessageBox::Ok);
    box->setObjectName(QStringLiteral("startFailureMessageBox"));
    box->setInformativeText(Sentence::text("start.noPrivateFolderMessage %@", reason));
    PlainMessageBox::ask(std::move(box));
}

} // namespace marbletray
