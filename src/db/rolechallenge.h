#pragma once

#include <QByteArray>
#include <QString>

namespace db::postgres {

/// What the server hands out before it enables the application role: a one-time nonce
/// (the client's part first), the role's salt and the PBKDF2 rounds.
struct RoleChallenge
{
    QString nonce;
    QByteArray salt;
    int iterations = 0;
};

/// A fresh client nonce (random, base64).
QString clientNonce();

/// The proof that the session knows the role's password, without the password or
/// anything that gives it back crossing the wire (SCRAM-SHA-256's client proof over
/// "ROLE,nonce"). Throws DatabaseError when the challenge is not one a plant server
/// sends (rounds out of range, no salt).
QString roleProof(const QString &role, const QString &password, const RoleChallenge &challenge);

} // namespace db::postgres
