/*
 * Wraps one libpq connection and turns results into Qt strings, reporting failures as returned
 * text instead of throwing. Statements with parameters, single values and role proofs all pass
 * through run(), which also records the SQLSTATE; column() and challenge() talk to libpq directly
 * and leave that state alone. Enabling a role takes two trips on the same connection: fetch a
 * challenge, then send a proof computed from it. No method opens a transaction, so a BEGIN sent by
 * the caller spans the calls that follow. Notices pile up as statements run until the caller takes
 * them.
 */
#pragma once

// A plain libpq session for the server tests: statements as a login or the
// administrator would type them in psql, the server's notices kept.

#include "db/rolechallenge.h"

#include <QString>
#include <QStringList>

#include <libpq-fe.h>

class PgSession
{
public:
    // A failed connection does not throw; check ok() before use. The timeout is appended as a
    // keyword, so connInfo must be in key=value form, not a URI.
    explicit PgSession(const QString &connInfo)
    {
        m_conn =
            PQconnectdb((connInfo + QStringLiteral(" connect_timeout=10")).toUtf8().constData());
        // libpq keeps this pointer for its callback, so the object must stay at one address.
        // Notices raised while connecting come too early to be kept.
        PQsetNoticeProcessor(m_conn, &PgSession::keepNotice, this);
    }
    // PQfinish is due even when the connection attempt failed.
    ~PgSession() { PQfinish(m_conn); }
    PgSession(const PgSession &) = delete;
    PgSession &operator=(const PgSession &) = delete;

    bool ok() const { return PQstatus(m_conn) == CONNECTION_OK; }
    QString connectionError() const { return QString::fromUtf8(PQerrorMessage(m_conn)).trimmed(); }
    int pid() const { return PQbackendPID(m_conn); }

    /// Runs a text (several statements allowed); returns the server's error, or an
    /// empty text. The first value of the last result goes to *value.
    QString run(const QString &sql, QString *value = nullptr, const QStringList &params = {})
    {
        std::vector<QByteArray> bytes;
        // These pointers borrow from bytes, which must live until the call returns. A null QString
        // is sent as SQL NULL, an empty one as an empty text.
        std::vector<const char *> pointers;
        bytes.reserve(size_t(params.size()));
        for (const QString &p : params) {
            bytes.push_back(p.toUtf8());
            pointers.push_back(p.isNull() ? nullptr : bytes.back().constData());
        }
        // PQexec accepts several statements separated by semicolons; PQexecParams accepts only
        // one.
        PGresult *result = params.isEmpty()
                               ? PQexec(m_conn, sql.toUtf8().constData())
                               : PQexecParams(m_conn, sql.toUtf8().constData(), int(params.size()),
                                              nullptr, pointers.data(), nullptr, nullptr, 0);
        const ExecStatusType status = PQresultStatus(result);
        QString error;
        m_state = QStringLiteral("00000");
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK &&
            status != PGRES_EMPTY_QUERY) {
            error = QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
            const char *state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
            m_state = state ? QString::fromLatin1(state) : QStringLiteral("?????");
        }
        // A failure, no rows and SQL NULL all give a null QString here; the returned error tells a
        // failure apart.
        if (value)
            *value =
                status == PGRES_TUPLES_OK && PQntuples(result) > 0 && !PQgetisnull(result, 0, 0)
                    ? QString::fromUtf8(PQgetvalue(result, 0, 0))
                    : QString();
        PQclear(result);
        return error;
    }

    /// The SQLSTATE of the last run(): "00000" when it succeeded.
    QString lastState() const { return m_state; }

    /// Every row's first column.
    QStringList column(const QString &sql)
    {
        // A failed query also gives an empty list, and a NULL becomes an empty text.
        QStringList values;
        PGresult *result = PQexec(m_conn, sql.toUtf8().constData());
        if (PQresultStatus(result) == PGRES_TUPLES_OK)
            for (int r = 0; r < PQntuples(result); ++r)
                values << QString::fromUtf8(PQgetvalue(result, r, 0));
        PQclear(result);
        return values;
    }

    // Drops the error text; lastState() still shows whether the query failed.
    QString value(const QString &sql, const QStringList &params = {})
    {
        QString v;
        run(sql, &v, params);
        return v;
    }

    /// A challenge of KORVA_AUTH.DESAFIO_PAPEL (an empty nonce when it failed: the error
    /// goes to *error).
    db::postgres::RoleChallenge challenge(const QString &role, QString *error = nullptr)
    {
        const QString clientNonce = db::postgres::clientNonce();
        const QByteArray roleBytes = role.toUtf8();
        const QByteArray nonceBytes = clientNonce.toUtf8();
        const char *values[] = {roleBytes.constData(), nonceBytes.constData()};
        PGresult *result = PQexecParams(
            m_conn, "SELECT nonce, sal, iteracoes FROM korva_auth.desafio_papel($1, $2)", 2,
            nullptr, values, nullptr, nullptr, 0);
        db::postgres::RoleChallenge challenge;
        if (PQresultStatus(result) != PGRES_TUPLES_OK) {
            if (error)
                *error = QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
        } else {
            challenge.nonce = QString::fromUtf8(PQgetvalue(result, 0, 0));
            // The salt travels as base64 text and is decoded to raw bytes for the proof.
            challenge.salt = QByteArray::fromBase64(PQgetvalue(result, 0, 1));
            challenge.iterations = QByteArray(PQgetvalue(result, 0, 2)).toInt();
        }
        PQclear(result);
        return challenge;
    }

    /// Enables the role as the module does: challenge, then proof. Returns what
    /// SET_ROLE answered ("t") or the server's error.
    QString enableRole(const QString &role, const QString &password, QString *nonceUsed = nullptr,
                       QString *proofSent = nullptr)
    {
        QString error;
        const db::postgres::RoleChallenge challenge = this->challenge(role, &error);
        // Without a challenge no proof is sent, and nonceUsed and proofSent stay untouched.
        if (challenge.nonce.isEmpty())
            return error;
        // The proof is computed over the upper-case name, while the server receives the role as
        // the caller wrote it.
        const QString proof = db::postgres::roleProof(role.toUpper(), password, challenge);
        if (nonceUsed)
            *nonceUsed = challenge.nonce;
        if (proofSent)
            *proofSent = proof;
        return sendProof(role, challenge.nonce, proof);
    }

    QString sendProof(const QString &role, const QString &nonce, const QString &proof)
    {
        QString answer;
        const QString error = run(QStringLiteral("SELECT korva_auth.set_role($1, $2, $3)"), &answer,
                                  {role, nonce, proof});
        // Goes through run(), so lastState() holds the SQLSTATE of this check.
        return error.isEmpty() ? answer : error;
    }

    // Hands over the notices and empties the store, so calling it before a statement discards
    // older ones.
    QStringList takeNotices()
    {
        QStringList notices;
        notices.swap(m_notices);
        return notices;
    }

private:
    // Static because libpq takes a plain function pointer; self is the session registered in the
    // constructor.
    static void keepNotice(void *self, const char *message)
    {
        static_cast<PgSession *>(self)->m_notices << QString::fromUtf8(message).trimmed();
    }

    PGconn *m_conn = nullptr;
    QStringList m_notices;
    QString m_state;
};
