/*
 * Frames a command line as a length-prefixed JSON message and takes it apart in two steps, so that
 * a reader can judge the announced length before it reads the body.
 */
#include "platform/desktop/InstanceMessage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QtEndian>

namespace marbletray::InstanceMessage {

QByteArray encode(const QStringList& arguments)
{
    const QByteArray body =
        QJsonDocument(QJsonArray::fromStringList(arguments)).toJson(QJsonDocument::Compact);
    QByteArray message(headerSize, '\0');
    qToBigEndian<quint32>(quint32(body.size()), message.data());
    return message + body;
}

qint64 announcedBodySize(QByteArrayView header)
{
    if (header.size() < headerSize)
        return -1;
    // Widened to 64 bits before the comparison: FF FF FF FF counts as 4294967295, over the limit
    // of 65536.
    const qint64 size = qFromBigEndian<quint32>(header.data());
    return size <= maxBodySize ? size : -1;
}

std::optional<QStringList> decodeBody(QByteArrayView body)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QStringList arguments;
    for (const QJsonValue& value : document.array()) {
        // One element of another type voids the whole list, as toString() would turn a number into
        // an empty argument.
        if (!value.isString())
            return std::nullopt;
        arguments << value.toString();
    }
    return arguments;
}

} // namespace marbletray::InstanceMessage
