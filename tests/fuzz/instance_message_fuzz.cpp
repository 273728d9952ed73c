// What a later start hands to the running instance: any bytes read as a message's body are
// refused or give a command line that, handed over again, reads back the same; any header
// announces a body within the cap, or is refused. The start request read from that command
// line, handed over again, reads back the same: its files' very bytes (UTF-8 or not), the
// menu and the launch tokens.
#include "app/StartRequest.h"
#include "platform/desktop/InstanceMessage.h"

#include <QByteArrayView>
#include <QtEndian>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

using namespace marbletray;

[[noreturn]] void fault(const char* what)
{
    std::fprintf(stderr, "instance_message: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    const qint64 announced = InstanceMessage::announcedBodySize(bytes);
    if (bytes.size() < InstanceMessage::headerSize) {
        if (announced != -1)
            fault("a body size read from less than a header");
    } else {
        const qint64 written = qFromBigEndian<quint32>(bytes.data());
        if (announced != (written <= InstanceMessage::maxBodySize ? written : -1))
            fault("another body size than the header's, or one over the cap");
    }

    const std::optional<QStringList> arguments = InstanceMessage::decodeBody(bytes);
    if (!arguments)
        return 0;
    const QByteArray again = InstanceMessage::encode(*arguments);
    const QByteArrayView body = QByteArrayView(again).sliced(InstanceMessage::headerSize);
    if (qFromBigEndian<quint32>(again.constData()) != quint32(body.size()))
        fault("the header does not announce the body written");
    if (InstanceMessage::decodeBody(body) != arguments)
        fault("a command line handed over again reads back otherwise");

    const StartRequest request = StartRequest::fromMessage(*arguments);
    for (const QByteArray& file : request.files) {
        if (file.isEmpty())
            fault("a file of no bytes read from a message");
    }
    const std::optional<QStringList> forwarded = InstanceMessage::decodeBody(
        QByteArrayView(InstanceMessage::encode(request.toMessage())).sliced(InstanceMessage::headerSize));
    if (!forwarded)
        fault("a start request's message is refused");
    const StartRequest back = StartRequest::fromMessage(*forwarded);
    if (back.popup != request.popup || back.files != request.files ||
        back.token.startupId != request.token.startupId ||
        back.token.activationToken != request.token.activationToken)
        fault("a start request handed over again reads back otherwise");
    return 0;
}
