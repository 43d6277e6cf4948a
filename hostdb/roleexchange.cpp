#include "hostdb/roleexchange.h"

#include "db/connection.h"
#include "db/errors.h"
#include "db/rolechallenge.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <libpq-fe.h>

#include <array>
#include <memory>

namespace hostdb {

namespace {

const QString kStatement = QStringLiteral("SET ROLE ***");

// Longest a role check may wait for a lock, and run, before it gives up with a message:
// no login waits without end for another session's open transaction.
constexpr int kLockTimeoutMs = 3000;
constexpr int kStatementTimeoutMs = 15000;

// Checks overtaken by another session of the same user are asked again, a few times.
constexpr int kAttempts = 3;

struct ResultDeleter
{
    void operator()(PGresult *result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

QString sqlState(const PGresult *result)
{
    const char *state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
    return state ? QString::fromLatin1(state) : QString();
}

QString serverMessage(const PGresult *result)
{
    const char *primary = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
    return QString::fromUtf8(primary ? primary : PQresultErrorMessage(result)).trimmed();
}

PGconn *serverHandle(db::Connection &connection)
{
    // Qt names the handle's type after libpq's struct.
    const QVariant handle = connection.database().driver()->handle();
    if (handle.isValid() &&
        (qstrcmp(handle.typeName(), "PGconn*") == 0 || qstrcmp(handle.typeName(), "pg_conn*") == 0))
        if (PGconn *conn = *static_cast<PGconn *const *>(handle.constData()))
            return conn;
    throw db::DatabaseError(
        QStringLiteral("O driver %1 não deu a conexão libpq da sessão (%2): o papel não pode ser "
                       "habilitado no servidor")
            .arg(connection.backendDriver(), QString::fromLatin1(handle.typeName())),
        kStatement);
}

/// A transaction of the exchange's own, with short waits; rolled back unless committed.
/// The values of the login's statements stay out of the log even where the login asked
/// otherwise for its sessions (log_parameter_max_length_on_error is its to set).
class ExchangeTransaction
{
public:
    explicit ExchangeTransaction(PGconn *conn) : m_conn(conn)
    {
        const QByteArray begin =
            QStringLiteral("BEGIN READ WRITE ISOLATION LEVEL READ COMMITTED; "
                           "SET LOCAL lock_timeout = %1; SET LOCAL statement_timeout = %2; "
                           "SET LOCAL log_parameter_max_length_on_error = 0")
                .arg(kLockTimeoutMs)
                .arg(kStatementTimeoutMs)
                .toUtf8();
        Result result(PQexec(m_conn, begin.constData()));
        if (PQresultStatus(result.get()) != PGRES_COMMAND_OK) {
            rollback();
            throw db::DatabaseError(serverMessage(result.get()), kStatement);
        }
    }
    ~ExchangeTransaction()
    {
        if (!m_done)
            rollback();
    }
    ExchangeTransaction(const ExchangeTransaction &) = delete;
    ExchangeTransaction &operator=(const ExchangeTransaction &) = delete;

    /// A statement with its values bound out of line (the extended protocol).
    Result run(const char *sql, const std::array<QByteArray, 3> &values, int count)
    {
        const char *pointers[3] = {values[0].constData(), values[1].constData(),
                                   values[2].constData()};
        return Result(PQexecParams(m_conn, sql, count, nullptr, pointers, nullptr, nullptr, 0));
    }

    void commit()
    {
        m_done = true;
        Result result(PQexec(m_conn, "COMMIT"));
        if (PQresultStatus(result.get()) != PGRES_COMMAND_OK)
            throw db::DatabaseError(serverMessage(result.get()), kStatement);
    }

    void rollback()
    {
        m_done = true;
        PQclear(PQexec(m_conn, "ROLLBACK"));
    }

private:
    PGconn *m_conn;
    bool m_done = false;
};

// What the operator reads when the exchange failed for something else than the
// password: a wait that ran out says who to wait for.
QString failure(const PGresult *result, const QString &role)
{
    const QString state = sqlState(result);
    const QString message = serverMessage(result);
    if (message.startsWith(QLatin1String("ORA-")))
        return message;
    if (state == QLatin1String("55P03") || state == QLatin1String("57014"))
        return QStringLiteral("O servidor não habilitou o papel %1 em %2 s: outra sessão mantém "
                              "aberta uma transação com o que a habilitação usa (%3). Tente de "
                              "novo; se persistir, o administrador do banco encontra a sessão "
                              "em pg_stat_activity.")
            .arg(role)
            .arg(state == QLatin1String("55P03") ? kLockTimeoutMs / 1000
                                                 : kStatementTimeoutMs / 1000)
            .arg(message);
    return message;
}

} // namespace

void enableRoleOnServer(db::Connection &connection, const QString &role, const QString &password,
                        int minimumRounds)
{
    PGconn *conn = serverHandle(connection);
    // What a statement before this one left unread (the driver reads rows one by one,
    // and leaves the rest when the statement failed or was not read to the end) is
    // discarded first, as the driver itself does before its next statement.
    if (PQtransactionStatus(conn) == PQTRANS_ACTIVE)
        while (PGresult *left = PQgetResult(conn))
            PQclear(left);
    // The exchange commits what it writes: inside the caller's transaction it would
    // commit the caller's work too.
    if (PQtransactionStatus(conn) != PQTRANS_IDLE)
        throw db::DatabaseError(
            QStringLiteral("O papel %1 só é habilitado fora de uma transação aberta na sessão")
                .arg(role),
            kStatement);
    const QByteArray roleBytes = role.toUtf8();
    for (int attempt = 1;; ++attempt) {
        ExchangeTransaction exchange(conn);
        const QString nonce = db::postgres::clientNonce();
        db::postgres::RoleChallenge challenge;
        {
            const Result asked =
                exchange.run("SELECT nonce, sal, iteracoes FROM korva_auth.desafio_papel($1, $2)",
                             {roleBytes, nonce.toUtf8(), {}}, 2);
            if (PQresultStatus(asked.get()) != PGRES_TUPLES_OK)
                throw db::DatabaseError(failure(asked.get(), role), kStatement);
            if (PQntuples(asked.get()) == 1 && PQnfields(asked.get()) == 3) {
                challenge.nonce = QString::fromUtf8(PQgetvalue(asked.get(), 0, 0));
                challenge.salt = QByteArray::fromBase64(PQgetvalue(asked.get(), 0, 1));
                challenge.iterations = QByteArray(PQgetvalue(asked.get(), 0, 2)).toInt();
            }
        }
        // The nonce must be ours, extended by the server, or the proof would answer another's.
        if (!challenge.nonce.startsWith(nonce) || challenge.nonce.size() <= nonce.size())
            throw db::DatabaseError(
                QStringLiteral("O desafio do servidor para o papel %1 não é válido").arg(role),
                kStatement);
        // A server that asks for few rounds (an impostor, or a plant published with weak
        // settings) would get a proof it can test guesses against cheaply.
        if (challenge.iterations < minimumRounds)
            throw db::DatabaseError(
                QStringLiteral("O servidor pediu %1 rodadas de PBKDF2 para o papel %2 e o mínimo "
                               "desta planta é %3 (configurações do módulo, chave "
                               "role/min_rounds): a prova da senha não foi enviada. Confira se "
                               "\"SERVER NAME\" aponta para o servidor da planta.")
                    .arg(challenge.iterations)
                    .arg(role)
                    .arg(minimumRounds),
                kStatement);
        const QString proof = db::postgres::roleProof(role, password, challenge);
        const Result checked =
            exchange.run("SELECT korva_auth.set_role($1, $2, $3)",
                         {roleBytes, challenge.nonce.toUtf8(), proof.toUtf8()}, 3);
        if (PQresultStatus(checked.get()) == PGRES_TUPLES_OK) {
            exchange.commit();
            return;
        }
        // Another session of the same user checked a later challenge first.
        if (sqlState(checked.get()) == QLatin1String("R1001") && attempt < kAttempts)
            continue;
        throw db::DatabaseError(failure(checked.get(), role), kStatement);
    }
}

} // namespace hostdb
