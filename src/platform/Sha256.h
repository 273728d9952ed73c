#pragma once

#include <QByteArrayView>
#include <QString>

#include <memory>

namespace marbletray {

/// SHA-256 of `bytes` as 64 lower-case hexadecimal digits.
QString sha256Hex(QByteArrayView bytes);

/// A SHA-256 fed in parts, whose digest can be read at any point and fed on: two digests
/// that share a first part (a checksum and a hash of the same text followed by more) hash
/// that part once.
class Sha256 final
{
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void add(QByteArrayView bytes);
    /// The digest of everything added so far, as 64 lower-case hexadecimal digits.
    QString hex() const;

private:
    struct Context;
    std::unique_ptr<Context> m_context;
};

} // namespace marbletray
