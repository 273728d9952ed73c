/*
 * Converts a start request to and from the list of strings sent to the running instance.
 * `toMessage` and `fromMessage` are counterparts: both use the same entry prefixes, so a change to
 * one needs the same change in the other. File names stay raw bytes in the struct and become text
 * or percent-encoded entries only in the message.
 */
#include "app/StartRequest.h"

#include "platform/files/NativePath.h"

#include <QFile>

namespace marbletray {
namespace {

const QString popupEntry = QStringLiteral("--popup");
const QString fileBytesEntry = QStringLiteral("--file-bytes=");
const QString startupIdEntry = QStringLiteral("--desktop-startup-id=");
const QString activationTokenEntry = QStringLiteral("--xdg-activation-token=");

} // namespace

QList<QUrl> StartRequest::fileUrls() const
{
    QList<QUrl> urls;
    urls.reserve(files.size());
    for (const QByteArray& file : files)
        urls << NativePath::toUrl(file);
    return urls;
}

QStringList StartRequest::toMessage() const
{
    QStringList message;
    if (popup)
        message << popupEntry;
    for (const QByteArray& file : files) {
        if (file.isEmpty())
            continue;
        // A plain entry is a file only when it is no option (an absolute path never is).
        const QString text = NativePath::display(file);
        // A relative file named "--popup" would read back as the option, so it goes out as
        // "--file-bytes=--popup". A name with the lone byte E9 becomes "%E9" there, while slashes
        // stay readable.
        if (NativePath::survivesText(file) && !text.startsWith(QLatin1String("--")))
            message << text;
        else
            message << fileBytesEntry + QString::fromLatin1(file.toPercentEncoding("/"));
    }
    if (!token.startupId.isEmpty())
        message << startupIdEntry + token.startupId;
    if (!token.activationToken.isEmpty())
        message << activationTokenEntry + token.activationToken;
    return message;
}

StartRequest StartRequest::fromMessage(const QStringList& message)
{
    StartRequest request;
    // Files add up in message order, whereas a repeated token entry overwrites the earlier one.
    // The general "--" test must stay last, since the known entries begin with "--" too.
    for (const QString& entry : message) {
        if (entry == popupEntry) {
            request.popup = true;
        } else if (entry.startsWith(fileBytesEntry)) {
            const QByteArray file =
                QByteArray::fromPercentEncoding(QStringView(entry).mid(fileBytesEntry.size()).toUtf8());
            if (!file.isEmpty())
                request.files << file;
        } else if (entry.startsWith(startupIdEntry)) {
            request.token.startupId = LaunchToken::accepted(entry.mid(startupIdEntry.size()));
        } else if (entry.startsWith(activationTokenEntry)) {
            request.token.activationToken = LaunchToken::accepted(entry.mid(activationTokenEntry.size()));
        } else if (!entry.startsWith(QLatin1String("--")) && !entry.isEmpty()) {
            request.files << QFile::encodeName(entry);
        }
    }
    return request;
}

} // namespace marbletray
