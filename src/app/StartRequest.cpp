#include "app/StartRequest.h"

namespace marbletray {
namespace {

const QString popupEntry = QStringLiteral("--popup");
const QString startupIdEntry = QStringLiteral("--desktop-startup-id=");
const QString activationTokenEntry = QStringLiteral("--xdg-activation-token=");

} // namespace

QStringList StartRequest::toMessage() const
{
    QStringList message;
    if (popup)
        message << popupEntry;
    message << files;
    if (!token.startupId.isEmpty())
        message << startupIdEntry + token.startupId;
    if (!token.activationToken.isEmpty())
        message << activationTokenEntry + token.activationToken;
    return message;
}

StartRequest StartRequest::fromMessage(const QStringList& message)
{
    StartRequest request;
    for (const QString& entry : message) {
        if (entry == popupEntry) {
            request.popup = true;
        } else if (entry.startsWith(startupIdEntry)) {
            request.token.startupId = LaunchToken::accepted(entry.mid(startupIdEntry.size()));
        } else if (entry.startsWith(activationTokenEntry)) {
            request.token.activationToken = LaunchToken::accepted(entry.mid(activationTokenEntry.size()));
        } else if (!entry.startsWith(QLatin1String("--")) && !entry.isEmpty()) {
            request.files << entry;
        }
    }
    return request;
}

} // namespace marbletray
