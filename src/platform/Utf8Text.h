#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

namespace marbletray {

/// Text read from outside (files, peers, web answers, the clipboard) as UTF-8.
namespace Utf8Text {

/// The text of UTF-8 bytes exactly as written. `QString::fromUtf8` takes a U+FEFF at the
/// start for a byte order mark and drops it; in a name, a path or an identifier it is a
/// character like any other, and dropping it would change the text, or make one link's
/// identity another's. Ill-formed bytes become U+FFFD, as with `fromUtf8`.
inline QString decode(QByteArrayView bytes)
{
    if (!bytes.startsWith("\xEF\xBB\xBF")) {
        return QString::fromUtf8(bytes);
    }
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::ConvertInitialBom | QStringDecoder::Flag::Stateless);
    return decoder.decode(bytes);
}

} // namespace Utf8Text
} // namespace marbletray
