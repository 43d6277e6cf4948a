#pragma once

#include <QByteArray>
#include <QString>

namespace hostdb {

/// PBKDF2 with HMAC-SHA256 (RFC 8018), the key derivation behind stored passwords
/// (OpenSSL's PKCS5_PBKDF2_HMAC).
QByteArray pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations,
                        int keyLength = 32);

/// A stored password: random salt, rounds and the derived key.
struct PasswordHash
{
    QByteArray salt;
    int iterations = 0;
    QByteArray hash;

    static PasswordHash make(const QString &password, int iterations);
    /// Compares in constant time with respect to the stored key.
    bool matches(const QString &password) const;
};

} // namespace hostdb
