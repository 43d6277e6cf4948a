#include "hostdb/passwordhash.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

namespace hostdb {

namespace {

constexpr int kBlockSize = 64; // SHA-256 block

// HMAC with the key pads prepared once, since PBKDF2 runs it many thousand times with
// the same key.
class HmacSha256
{
public:
    explicit HmacSha256(QByteArray key)
    {
        if (key.size() > kBlockSize)
            key = QCryptographicHash::hash(key, QCryptographicHash::Sha256);
        key.resize(kBlockSize, '\0');
        m_innerPad = key;
        m_outerPad = key;
        for (int i = 0; i < kBlockSize; ++i) {
            m_innerPad[i] = char(m_innerPad[i] ^ 0x36);
            m_outerPad[i] = char(m_outerPad[i] ^ 0x5c);
        }
    }

    QByteArray mac(const QByteArray &message)
    {
        m_hash.reset();
        m_hash.addData(m_innerPad);
        m_hash.addData(message);
        const QByteArray inner = m_hash.result();
        m_hash.reset();
        m_hash.addData(m_outerPad);
        m_hash.addData(inner);
        return m_hash.result();
    }

private:
    QByteArray m_innerPad;
    QByteArray m_outerPad;
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
};

} // namespace

QByteArray pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations,
                        int keyLength)
{
    HmacSha256 hmac(password);
    QByteArray key;
    for (quint32 block = 1; key.size() < keyLength; ++block) {
        QByteArray first = salt;
        first.append(char(block >> 24)).append(char(block >> 16)).append(char(block >> 8))
            .append(char(block));
        QByteArray u = hmac.mac(first);
        QByteArray t = u;
        for (int i = 1; i < iterations; ++i) {
            u = hmac.mac(u);
            for (int j = 0; j < t.size(); ++j)
                t[j] = char(t[j] ^ u[j]);
        }
        key.append(t);
    }
    key.truncate(keyLength);
    return key;
}

PasswordHash PasswordHash::make(const QString &password, int iterations)
{
    PasswordHash stored;
    stored.salt.resize(16);
    QRandomGenerator::system()->generate(stored.salt.begin(), stored.salt.end());
    stored.iterations = iterations;
    stored.hash = pbkdf2Sha256(password.toUtf8(), stored.salt, iterations);
    return stored;
}

bool PasswordHash::matches(const QString &password) const
{
    if (iterations <= 0 || hash.isEmpty())
        return false;
    const QByteArray derived = pbkdf2Sha256(password.toUtf8(), salt, iterations, int(hash.size()));
    unsigned char difference = 0;
    for (int i = 0; i < hash.size(); ++i)
        difference |= static_cast<unsigned char>(derived[i] ^ hash[i]);
    return difference == 0;
}

} // namespace hostdb
