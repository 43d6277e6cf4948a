/*
 * Derives and checks the salted keys that stand in for stored passwords. Both making and matching
 * encode the password as UTF-8 and run the same derivation, so a change to either side would
 * invalidate the stored hashes.
 */
#include "hostdb/passwordhash.h"

#include "hostdb/plantbuilder.h"

#include <QRandomGenerator>
#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace hostdb {

QByteArray pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations,
                        int keyLength)
{
    QByteArray key(keyLength, '\0');
    if (PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()),
                          reinterpret_cast<const unsigned char *>(salt.constData()),
                          int(salt.size()), iterations, EVP_sha256(), keyLength,
                          reinterpret_cast<unsigned char *>(key.data())) != 1)
        throw PlantError(QStringLiteral("O PBKDF2 falhou"));
    return key;
}

PasswordHash PasswordHash::make(const QString &password, int iterations)
{
    PasswordHash stored;
    stored.salt.resize(16);
    // A fresh salt gives equal passwords different hashes.
    QRandomGenerator::system()->generate(stored.salt.begin(), stored.salt.end());
    stored.iterations = iterations;
    stored.hash = pbkdf2Sha256(password.toUtf8(), stored.salt, iterations);
    return stored;
}

bool PasswordHash::matches(const QString &password) const
{
    // A default-constructed hash matches no password.
    if (iterations <= 0 || hash.isEmpty())
        return false;
    // The derived key takes the stored key's length, so the comparison below reads equal sizes.
    const QByteArray derived = pbkdf2Sha256(password.toUtf8(), salt, iterations, int(hash.size()));
    return CRYPTO_memcmp(derived.constData(), hash.constData(), size_t(hash.size())) == 0;
}

} // namespace hostdb
