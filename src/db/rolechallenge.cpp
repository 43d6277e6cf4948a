/*
 * Computes the client's side of a SCRAM-style proof for a role. The nonce from clientNonce() opens
 * the exchange, and the challenge that comes back goes with the password into roleProof(). The two
 * functions share no state.
 */
#include "db/rolechallenge.h"

#include "db/errors.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace db::postgres {

namespace {

// Ten times the default rounds: more would only be a server making the workstation wait.
constexpr int kMaxIterations = 1'200'000;

} // namespace

QString clientNonce()
{
    // Eighteen bytes encode to exactly 24 base64 characters, so there is no "=" padding.
    QByteArray bytes(18, '\0');
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return QString::fromLatin1(bytes.toBase64());
}

QString roleProof(const QString &role, const QString &password, const RoleChallenge &challenge)
{
    // Checked before any hashing, because the rounds set the cost of PBKDF2: 1,200,000 passes,
    // while 0 and 1,200,001 throw.
    if (challenge.iterations < 1 || challenge.iterations > kMaxIterations ||
        challenge.salt.isEmpty() || challenge.nonce.isEmpty())
        throw DatabaseError(
            QStringLiteral("The server's challenge for the role %1 is not valid").arg(role));
    const QByteArray secret = password.toUtf8();
    QByteArray salted(32, '\0');
    if (PKCS5_PBKDF2_HMAC(secret.constData(), int(secret.size()),
                          reinterpret_cast<const unsigned char *>(challenge.salt.constData()),
                          int(challenge.salt.size()), challenge.iterations, EVP_sha256(),
                          int(salted.size()),
                          reinterpret_cast<unsigned char *>(salted.data())) != 1)
        throw DatabaseError(QStringLiteral("PBKDF2 failed"));
    const QByteArray clientKey =
        QMessageAuthenticationCode::hash("Client Key", salted, QCryptographicHash::Sha256);
    const QByteArray storedKey = QCryptographicHash::hash(clientKey, QCryptographicHash::Sha256);
    // A verifier holding only storedKey can recompute this signature, XOR it out of the proof and
    // compare the SHA-256 of the result with storedKey. The role's spelling counts: "app" and
    // "APP" give different proofs.
    const QByteArray signature = QMessageAuthenticationCode::hash(
        (role + u',' + challenge.nonce).toUtf8(), storedKey, QCryptographicHash::Sha256);
    QByteArray proof = clientKey;
    for (int i = 0; i < proof.size(); ++i)
        proof[i] = char(proof[i] ^ signature[i]);
    // A plain memset on a buffer about to die may be optimised away; this call is not.
    OPENSSL_cleanse(salted.data(), size_t(salted.size()));
    return QString::fromLatin1(proof.toBase64());
}

} // namespace db::postgres
