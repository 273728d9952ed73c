#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>

#include <optional>

namespace marbletray {

/// What a later start hands to the running instance: its command line without the program
/// name (export files to open, `--popup`…), as a 4-byte big-endian length and a body of
/// that many bytes, a compact UTF-8 JSON array of strings. The running instance answers
/// with one acknowledgement byte once it has the whole message.
namespace InstanceMessage {

/// Bytes of the length in front of the body.
constexpr qint64 headerSize = 4;
/// The longest body taken; a longer one is refused before it is read.
constexpr qint64 maxBodySize = 64 * 1024;
/// The running instance's answer to a message it took.
constexpr char acknowledgement = '\x06';

/// The message that hands `arguments` over.
QByteArray encode(const QStringList& arguments);

/// The body length announced by `header` (its first `headerSize` bytes); -1 when it is
/// over `maxBodySize` or `header` is shorter.
qint64 announcedBodySize(QByteArrayView header);

/// The command line in `body`; none unless it is a JSON array of strings.
std::optional<QStringList> decodeBody(QByteArrayView body);

} // namespace InstanceMessage
} // namespace marbletray
