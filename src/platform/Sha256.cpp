#include "platform/Sha256.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <openssl/evp.h>

namespace marbletray {

QString sha256Hex(QByteArrayView bytes)
{
    // OpenSSL's digest, not Qt's: it uses the processor's SHA instructions, about ten
    // times faster on the megabytes of a sync file or a copied image.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), size_t(bytes.size()), digest, &length, EVP_sha256(), nullptr) != 1) {
        return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    }
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex());
}

} // namespace marbletray
