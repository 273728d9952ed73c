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

// OpenSSL's context when it can be made, Qt's otherwise (the same digest, slower).
struct Sha256::Context
{
    EVP_MD_CTX* evp = nullptr;
    QCryptographicHash qt{QCryptographicHash::Sha256};

    Context()
    {
        evp = EVP_MD_CTX_new();
        if (evp && EVP_DigestInit_ex(evp, EVP_sha256(), nullptr) != 1) {
            EVP_MD_CTX_free(evp);
            evp = nullptr;
        }
    }
    ~Context() { EVP_MD_CTX_free(evp); }
};

Sha256::Sha256()
    : m_context(std::make_unique<Context>())
{}

Sha256::~Sha256() = default;

void Sha256::add(QByteArrayView bytes)
{
    if (m_context->evp) {
        EVP_DigestUpdate(m_context->evp, bytes.data(), size_t(bytes.size()));
    } else {
        m_context->qt.addData(bytes);
    }
}

QString Sha256::hex() const
{
    if (!m_context->evp) {
        return QString::fromLatin1(m_context->qt.result().toHex());
    }
    // The digest of a copy: this context can be fed on.
    EVP_MD_CTX* copy = EVP_MD_CTX_new();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    const bool done = copy && EVP_MD_CTX_copy_ex(copy, m_context->evp) == 1 &&
                      EVP_DigestFinal_ex(copy, digest, &length) == 1;
    EVP_MD_CTX_free(copy);
    if (!done) {
        return {};
    }
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex());
}

} // namespace marbletray
