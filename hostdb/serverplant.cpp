#include "hostdb/serverplant.h"

#include "db/connection.h"
#include "db/oracleadapter.h"
#include "hostdb/demogenerator.h"
#include "hostdb/plantsession.h"
#include "hostdb/schema.h"
#include "hostdb/sqlitestatement.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRegularExpression>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <memory>

namespace hostdb {

namespace {

const char *const kRole = "KORVA_USER";

/// One administrator's connection to the server. Errors throw PlantError with the
/// server's message.
class AdminSession
{
public:
    explicit AdminSession(const QString &connInfo)
    {
        QString info = connInfo;
        if (!info.contains(QLatin1String("connect_timeout")))
            info += QStringLiteral(" connect_timeout=10");
        m_conn = PQconnectdb(info.toUtf8().constData());
        if (PQstatus(m_conn) != CONNECTION_OK) {
            const QString message = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
            PQfinish(m_conn);
            throw PlantError(QStringLiteral("Cannot connect to the server: %1").arg(message));
        }
        exec(QStringLiteral("SET client_min_messages = warning"));
    }
    ~AdminSession() { PQfinish(m_conn); }
    AdminSession(const AdminSession &) = delete;
    AdminSession &operator=(const AdminSession &) = delete;

    void exec(const QString &sql, const QStringList &values = {})
    {
        // A null text is SQL's NULL. The vector does not grow after reserve(), so the
        // pointers into its texts stay valid.
        std::vector<QByteArray> bytes;
        bytes.reserve(size_t(values.size()));
        std::vector<const char *> pointers;
        for (const QString &v : values) {
            bytes.push_back(v.toUtf8());
            pointers.push_back(v.isNull() ? nullptr : bytes.back().constData());
        }
        PGresult *result = values.isEmpty()
                               ? PQexec(m_conn, sql.toUtf8().constData())
                               : PQexecParams(m_conn, sql.toUtf8().constData(), int(values.size()),
                                              nullptr, pointers.data(), nullptr, nullptr, 0);
        check(result, sql);
        PQclear(result);
    }

    QString scalar(const QString &sql)
    {
        PGresult *result = PQexec(m_conn, sql.toUtf8().constData());
        check(result, sql);
        const QString value = PQntuples(result) > 0 && !PQgetisnull(result, 0, 0)
                                  ? QString::fromUtf8(PQgetvalue(result, 0, 0))
                                  : QString();
        PQclear(result);
        return value;
    }

    /// COPY table (columns) FROM STDIN in text format, one line per row.
    void copy(const QString &table, const QStringList &columns,
              const std::function<bool(QByteArray &)> &nextLine)
    {
        const QString sql = QStringLiteral("COPY %1 (%2) FROM STDIN")
                                .arg(table, columns.join(QStringLiteral(", ")));
        PGresult *result = PQexec(m_conn, sql.toUtf8().constData());
        if (PQresultStatus(result) != PGRES_COPY_IN) {
            check(result, sql);
            PQclear(result);
            throw PlantError(QStringLiteral("COPY did not start: %1").arg(sql));
        }
        PQclear(result);
        QByteArray buffer;
        QByteArray line;
        bool more = true;
        while (more) {
            line.clear();
            more = nextLine(line);
            if (more)
                buffer += line;
            if (buffer.size() > (1 << 20) || (!more && !buffer.isEmpty())) {
                if (PQputCopyData(m_conn, buffer.constData(), int(buffer.size())) != 1)
                    throw PlantError(QString::fromUtf8(PQerrorMessage(m_conn)).trimmed());
                buffer.clear();
            }
        }
        if (PQputCopyEnd(m_conn, nullptr) != 1)
            throw PlantError(QString::fromUtf8(PQerrorMessage(m_conn)).trimmed());
        result = PQgetResult(m_conn);
        check(result, sql);
        PQclear(result);
        while ((result = PQgetResult(m_conn)))
            PQclear(result);
    }

private:
    void check(PGresult *result, const QString &sql)
    {
        const ExecStatusType status = PQresultStatus(result);
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_EMPTY_QUERY)
            return;
        const QString message = QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
        PQclear(result);
        throw PlantError(QStringLiteral("%1 (in: %2)").arg(message, sql.left(200)));
    }

    PGconn *m_conn = nullptr;
};

QString quoteIdentifier(const QString &name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString quoteLiteral(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return u'\'' + quoted + u'\'';
}

// A value of the COPY text format.
void appendCopyValue(QByteArray &line, sqlite3_stmt *row, int column)
{
    switch (sqlite3_column_type(row, column)) {
    case SQLITE_NULL:
        line += "\\N";
        return;
    case SQLITE_INTEGER:
        line += QByteArray::number(sqlite3_column_int64(row, column));
        return;
    case SQLITE_FLOAT:
        line += QByteArray::number(sqlite3_column_double(row, column), 'g', 15);
        return;
    case SQLITE_BLOB: {
        const QByteArray blob(static_cast<const char *>(sqlite3_column_blob(row, column)),
                              sqlite3_column_bytes(row, column));
        line += "\\\\x" + blob.toHex();
        return;
    }
    default: {
        const QByteArray text(reinterpret_cast<const char *>(sqlite3_column_text(row, column)),
                              sqlite3_column_bytes(row, column));
        for (char c : text) {
            switch (c) {
            case '\\':
                line += "\\\\";
                break;
            case '\t':
                line += "\\t";
                break;
            case '\n':
                line += "\\n";
                break;
            case '\r':
                line += "\\r";
                break;
            default:
                line += c;
                break;
            }
        }
    }
    }
}

// The stored password hash (PBKDF2-HMAC-SHA256) as the server's SCRAM verifier: SCRAM's
// salted password is exactly that key, so the server checks the same password without
// ever having seen it.
QString scramVerifier(const QByteArray &salt, int iterations, const QByteArray &saltedPassword)
{
    const QByteArray clientKey =
        QMessageAuthenticationCode::hash("Client Key", saltedPassword, QCryptographicHash::Sha256);
    const QByteArray storedKey = QCryptographicHash::hash(clientKey, QCryptographicHash::Sha256);
    const QByteArray serverKey =
        QMessageAuthenticationCode::hash("Server Key", saltedPassword, QCryptographicHash::Sha256);
    return QStringLiteral("SCRAM-SHA-256$%1:%2$%3:%4")
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(storedKey.toBase64()),
             QString::fromLatin1(serverKey.toBase64()));
}

// Where the rows of a plant schema are kept; the schema itself holds views of them that
// only a session with the application role can read.
QString dataSchema(const QString &schemaName)
{
    return schemaName + QStringLiteral("_DADOS");
}

// Whether this session passed KORVA_AUTH.SET_ROLE: its row names the backend and the
// session's mark (a temporary table), so a later session that gets the same process id
// does not inherit it. Backend start time would tell the same, but reading it
// (pg_stat_get_activity) costs some 20 microseconds, and the per-row programs of a report
// check once per call.
const char *const kSessionHasRole =
    "EXISTS (SELECT 1 FROM korva_auth.sessao_papel s WHERE s.pid = pg_backend_pid() "
    "AND s.marca = to_regclass('pg_temp.korva_sessao'))";

// The server's programs. Those that read the plant run with their owner's rights on the
// data schemas (as Oracle's definer-rights packages do) after checking the role gate.
// The two a report calls for every row keep their statements' plans for the session
// (the database plans the module's statements anew on each run, which here would cost
// more than the call).
const char *const kFunctions = R"SQL(
CREATE FUNCTION KORVA_AUTH.PBKDF2_CONFERE(SENHA TEXT, SAL BYTEA, ITERACOES INTEGER, CHAVE BYTEA)
RETURNS BOOLEAN LANGUAGE plpgsql IMMUTABLE STRICT SET search_path = pg_catalog, korva_auth AS $$
DECLARE
  k BYTEA := convert_to(senha, 'UTF8');
  u BYTEA;
  t BIT(256);
BEGIN
  IF length(chave) <> 32 THEN RETURN FALSE; END IF;
  u := hmac(sal || '\x00000001'::BYTEA, k, 'sha256');
  t := ('x' || encode(u, 'hex'))::BIT(256);
  FOR i IN 2..iteracoes LOOP
    u := hmac(u, k, 'sha256');
    t := t # ('x' || encode(u, 'hex'))::BIT(256);
  END LOOP;
  RETURN t = ('x' || encode(chave, 'hex'))::BIT(256);
END $$;

CREATE FUNCTION KORVA_AUTH.SET_ROLE(PAPEL_PEDIDO TEXT, SENHA TEXT) RETURNS VOID
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, korva_auth AS $$
DECLARE
  nome_papel TEXT := upper(btrim(papel_pedido));
  p korva_auth.papel%ROWTYPE;
BEGIN
  SELECT pp.* INTO p FROM korva_auth.papel pp
    JOIN korva_auth.papel_usuario pu ON pu.papel = pp.nome
   WHERE pp.nome = nome_papel AND pu.usuario = session_user::TEXT;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'ORA-01924: role ''%'' not granted or does not exist', nome_papel;
  END IF;
  IF senha IS NULL OR NOT korva_auth.pbkdf2_confere(senha, p.salt, p.iteracoes, p.hash) THEN
    RAISE EXCEPTION 'ORA-01979: missing or invalid password for role ''%''', nome_papel;
  END IF;
  -- The session's own mark: a temporary table lives and dies with its session, and no
  -- other session's table gets its object number until the server's counter wraps.
  IF to_regclass('pg_temp.korva_sessao') IS NULL THEN
    CREATE TEMP TABLE korva_sessao ();
  END IF;
  DELETE FROM korva_auth.sessao_papel s
   WHERE s.pid = pg_backend_pid()
      OR NOT EXISTS (SELECT 1 FROM pg_stat_activity a WHERE a.pid = s.pid AND a.backend_start = s.inicio);
  INSERT INTO korva_auth.sessao_papel (pid, inicio, marca, papel)
  SELECT pg_backend_pid(), a.backend_start, to_regclass('pg_temp.korva_sessao'), nome_papel
    FROM pg_stat_get_activity(pg_backend_pid()) a;
END $$;

CREATE FUNCTION KORVA_AUTH.PAPEL_ATIVO() RETURNS BOOLEAN
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, korva_auth AS $$
BEGIN
  IF {SESSAO_COM_PAPEL} THEN
    RETURN TRUE;
  END IF;
  RAISE EXCEPTION 'ORA-01031: insufficient privileges';
END $$;

CREATE FUNCTION KORVA_AUTH.LADO(LADO TEXT) RETURNS TEXT LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE l TEXT := upper(btrim(coalesce(lado, 'AB')));
BEGIN
  IF l IN ('A', 'B', 'AB') THEN RETURN l; END IF;
  RAISE EXCEPTION 'ORA-20001: lado inválido: %', lado;
END $$;

CREATE FUNCTION KORVA.SET_NLS_PARAMETERS() RETURNS VOID LANGUAGE plpgsql AS $$
BEGIN
  PERFORM korva_auth.papel_ativo();
  -- Day before month when a text is read as a date, as NLS_DATE_FORMAT DD/MM/YYYY.
  PERFORM set_config('datestyle', 'ISO, DMY', false);
  PERFORM set_config('r10.nls_date_format', 'DD/MM/YYYY', false);
END $$;

CREATE FUNCTION KORVA.PKG_KORVA__SET_EMPRESA(CODIGO NUMERIC) RETURNS VOID LANGUAGE plpgsql AS $$
BEGIN
  PERFORM korva_auth.papel_ativo();
  PERFORM set_config('r10.empresa', coalesce(codigo::TEXT, ''), false);
END $$;

CREATE FUNCTION KORVA.PKG_KORVA__GET_EMPRESA() RETURNS NUMERIC LANGUAGE sql STABLE AS $$
  SELECT CASE WHEN korva_auth.papel_ativo() THEN NULLIF(current_setting('r10.empresa', true), '')::NUMERIC END
$$;

CREATE FUNCTION KORVA.PERMISSAO_EMPRESA(CODIGO NUMERIC) RETURNS INTEGER LANGUAGE sql STABLE
SECURITY DEFINER SET search_path = pg_catalog AS $$
  SELECT CASE WHEN korva_auth.papel_ativo() AND EXISTS (SELECT 1 FROM korva_dados.usuario_empresa ue
                            WHERE ue.usuario = session_user::TEXT AND ue.codigo_empresa = codigo)
              THEN 1 ELSE 0 END
$$;

CREATE FUNCTION KORVA_PEC.PKG_DESTINO_ABATE__CONCATENA_DESTINO(REGISTRO NUMERIC, LADO TEXT DEFAULT 'AB')
RETURNS VARCHAR LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog
SET plan_cache_mode = force_generic_plan AS $$
DECLARE
  l TEXT := korva_auth.lado(lado);
  autorizada BOOLEAN;
  resultado VARCHAR;
BEGIN
  -- Called for every row of a report: the role check and the list are one statement.
  SELECT {SESSAO_COM_PAPEL},
         (SELECT string_agg(d.sigla, '/' ORDER BY d.prioridade NULLS FIRST, d.sigla COLLATE "C")
    FROM korva_pec_dados.registro_abate r
    JOIN korva_pec_dados.destino_abate d ON d.ativo = 1 AND d.tipo_destino = 'P'
    LEFT JOIN korva_pec_dados.tipificacao_gado t ON t.id_tipificacao_gado = r.id_tipificacao
   WHERE r.id_registro_abate = registro
     AND coalesce(t.graxaria, 0) <> 1
     AND (coalesce(d.classificacao_rastreabilidade, 'N') <> 'S' OR r.id_dia IS NOT NULL)
     AND NOT EXISTS (SELECT 1 FROM korva_pec_dados.historico_anomalia ha
                       JOIN korva_pec_dados.motivo_desclassificacao_destino md
                         ON md.id_motivo_desclassificacao = ha.id_motivo_desclassificacao
                      WHERE ha.id_registro_abate = r.id_registro_abate
                        AND md.id_destino_abate = d.id_destino_abate
                        AND (l = 'AB' OR ha.banda IS NULL OR ha.banda = l)))
    INTO autorizada, resultado;
  IF NOT autorizada THEN
    RAISE EXCEPTION 'ORA-01031: insufficient privileges';
  END IF;
  RETURN resultado;
END $$;

CREATE FUNCTION KORVA_PEC.PKG_HISTORICO_ANOMALIA__CONCATENA_ANOMALIAS_PONTO_CTRL(
  REGISTRO NUMERIC, PONTO TEXT, MOTIVO NUMERIC, DISTINTO NUMERIC, LADO TEXT)
RETURNS VARCHAR LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog
SET plan_cache_mode = force_generic_plan AS $$
DECLARE
  l TEXT := korva_auth.lado(lado);
  autorizada BOOLEAN;
  anotada BOOLEAN;
  resultado VARCHAR;
BEGIN
  -- Called for every row of a report, and most carcasses have no anomaly: the role
  -- check and that look-up are one statement, the ordered list runs only for the rest.
  SELECT {SESSAO_COM_PAPEL},
         EXISTS (SELECT 1 FROM korva_pec_dados.historico_anomalia ha WHERE ha.id_registro_abate = registro)
    INTO autorizada, anotada;
  IF NOT autorizada THEN
    RAISE EXCEPTION 'ORA-01031: insufficient privileges';
  END IF;
  IF NOT anotada THEN
    RETURN NULL;
  END IF;
  SELECT string_agg(x.codigo::TEXT, ',' ORDER BY x.ordem) INTO resultado
    FROM (SELECT md.codigo,
                 row_number() OVER (ORDER BY ha.data_hora NULLS FIRST, ha.id_historico_anomalia) ordem,
                 row_number() OVER (PARTITION BY md.codigo
                                    ORDER BY ha.data_hora NULLS FIRST, ha.id_historico_anomalia) vez
            FROM korva_pec_dados.historico_anomalia ha
            JOIN korva_pec_dados.ponto_controle pc ON pc.id_ponto_controle = ha.id_ponto_controle
            JOIN korva_pec_dados.motivo_desclassificacao md
              ON md.id_motivo_desclassificacao = ha.id_motivo_desclassificacao
           WHERE ha.id_registro_abate = registro AND pc.sigla = upper(btrim(ponto))
             AND (coalesce(motivo, 0) = 0 OR ha.id_motivo_desclassificacao = motivo)
             AND (l = 'AB' OR ha.banda IS NULL OR ha.banda = l)) x
   WHERE coalesce(distinto, 0) <> 1 OR x.vez = 1;
  RETURN resultado;
END $$;

CREATE FUNCTION KORVA_PEC.PKG_LOTE_ABATE__NOME_PECUARISTA_LOTE(LOTE NUMERIC) RETURNS VARCHAR
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
  SELECT p.nome FROM korva_pec_dados.lote_abate l
    JOIN korva_pec_dados.ordem_compra_gado o ON o.id_ordem_compra_gado = l.id_ordem_compra_gado
    JOIN korva_pec_dados.pecuarista p ON p.id_pecuarista = o.id_pecuarista
   WHERE korva_auth.papel_ativo() AND l.id_lote_abate = lote LIMIT 1
$$;

CREATE FUNCTION KORVA_PEC.PKG_LOTE_ABATE__PROPRIEDADE_RURAL_LOTE(LOTE NUMERIC) RETURNS VARCHAR
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
  SELECT p.nome FROM korva_pec_dados.lote_abate l
    JOIN korva_pec_dados.ordem_compra_gado o ON o.id_ordem_compra_gado = l.id_ordem_compra_gado
    JOIN korva_pec_dados.propriedade_rural p ON p.id_propriedade_rural = o.id_propriedade_rural
   WHERE korva_auth.papel_ativo() AND l.id_lote_abate = lote LIMIT 1
$$;
)SQL";

// Oracle's meaning of the built-ins the adapter cannot spell with the server's own
// (one expression each, so the planner inlines them).
const char *const kOracleFunctions = R"SQL(
CREATE FUNCTION R10_ORA.POSICAO(T TEXT, INICIO NUMERIC) RETURNS INTEGER LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN trunc(inicio) = 0 THEN 1
              WHEN inicio < 0 THEN length(t) + trunc(inicio)::INTEGER + 1
              ELSE trunc(inicio)::INTEGER END
$$;
CREATE FUNCTION R10_ORA.SUBSTR(T TEXT, INICIO NUMERIC) RETURNS TEXT LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN r10_ora.posicao(t, inicio) < 1 THEN NULL
              ELSE NULLIF(substr(t, r10_ora.posicao(t, inicio)), '') END
$$;
CREATE FUNCTION R10_ORA.SUBSTR(T TEXT, INICIO NUMERIC, TAMANHO NUMERIC) RETURNS TEXT LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN trunc(tamanho) < 1 OR r10_ora.posicao(t, inicio) < 1 THEN NULL
              ELSE NULLIF(substr(t, r10_ora.posicao(t, inicio), trunc(tamanho)::INTEGER), '') END
$$;
CREATE FUNCTION R10_ORA.TO_CHAR(N NUMERIC) RETURNS TEXT LANGUAGE sql IMMUTABLE AS $$
  SELECT regexp_replace(trim_scale(n)::TEXT, '^(-?)0\.', '\1.')
$$;
CREATE FUNCTION R10_ORA.TO_CHAR(N DOUBLE PRECISION) RETURNS TEXT LANGUAGE sql IMMUTABLE AS $$
  SELECT r10_ora.to_char(n::NUMERIC)
$$;
CREATE FUNCTION R10_ORA.TO_CHAR(D TIMESTAMP) RETURNS TEXT LANGUAGE sql IMMUTABLE AS $$
  SELECT to_char(d, 'DD/MM/YYYY')
$$;
CREATE FUNCTION R10_ORA.TO_CHAR(T TEXT) RETURNS TEXT LANGUAGE sql IMMUTABLE AS $$ SELECT t $$;
CREATE FUNCTION R10_ORA.TO_DATE(T TEXT, FORMATO TEXT) RETURNS TIMESTAMP(0) LANGUAGE sql STABLE AS $$
  SELECT CASE WHEN NULLIF(btrim(t), '') IS NULL THEN NULL
              WHEN t ~ '^\d{4}-\d{2}-\d{2}' THEN t::TIMESTAMP(0)
              ELSE to_timestamp(t, formato)::TIMESTAMP(0) END
$$;
CREATE FUNCTION R10_ORA.TO_DATE(T TEXT) RETURNS TIMESTAMP(0) LANGUAGE sql STABLE AS $$
  SELECT r10_ora.to_date(t, 'DD/MM/YYYY')
$$;
CREATE FUNCTION R10_ORA.TO_DATE(D TIMESTAMP, FORMATO TEXT) RETURNS TIMESTAMP(0) LANGUAGE sql IMMUTABLE AS $$
  SELECT d::TIMESTAMP(0)
$$;
CREATE FUNCTION R10_ORA.TO_NUMBER(T TEXT) RETURNS NUMERIC LANGUAGE sql IMMUTABLE AS $$
  SELECT NULLIF(btrim(t), '')::NUMERIC
$$;
CREATE FUNCTION R10_ORA.TO_NUMBER(N NUMERIC) RETURNS NUMERIC LANGUAGE sql IMMUTABLE AS $$ SELECT n $$;
CREATE FUNCTION R10_ORA.TRIM(T TEXT) RETURNS TEXT LANGUAGE sql IMMUTABLE AS $$ SELECT NULLIF(btrim(t), '') $$;
CREATE FUNCTION R10_ORA.TRIM(N NUMERIC) RETURNS TEXT LANGUAGE sql IMMUTABLE AS $$ SELECT r10_ora.to_char(n) $$;
-- UPPER and LOWER of a number or a date read its text, as in Oracle.
CREATE FUNCTION R10_ORA.UPPER(T TEXT) RETURNS TEXT LANGUAGE sql IMMUTABLE AS $$ SELECT upper(t) $$;
CREATE FUNCTION R10_ORA.UPPER(N NUMERIC) RETURNS TEXT LANGUAGE sql IMMUTABLE AS $$ SELECT r10_ora.to_char(n) $$;
CREATE FUNCTION R10_ORA.UPPER(D TIMESTAMP) RETURNS TEXT LANGUAGE sql IMMUTABLE AS $$ SELECT r10_ora.to_char(d) $$;
CREATE FUNCTION R10_ORA.LOWER(T TEXT) RETURNS TEXT LANGUAGE sql IMMUTABLE AS $$ SELECT lower(t) $$;
CREATE FUNCTION R10_ORA.LOWER(N NUMERIC) RETURNS TEXT LANGUAGE sql IMMUTABLE AS $$ SELECT r10_ora.to_char(n) $$;
CREATE FUNCTION R10_ORA.LOWER(D TIMESTAMP) RETURNS TEXT LANGUAGE sql IMMUTABLE AS $$ SELECT r10_ora.to_char(d) $$;
-- Oracle compares a text with a number as numbers.
CREATE FUNCTION R10_ORA.TEXTO_IGUAL(T TEXT, N NUMERIC) RETURNS BOOLEAN LANGUAGE sql IMMUTABLE AS $$
  SELECT r10_ora.to_number(t) = n
$$;
CREATE FUNCTION R10_ORA.TEXTO_IGUAL(N NUMERIC, T TEXT) RETURNS BOOLEAN LANGUAGE sql IMMUTABLE AS $$
  SELECT r10_ora.to_number(t) = n
$$;
CREATE FUNCTION R10_ORA.TEXTO_DIFERENTE(T TEXT, N NUMERIC) RETURNS BOOLEAN LANGUAGE sql IMMUTABLE AS $$
  SELECT r10_ora.to_number(t) <> n
$$;
CREATE FUNCTION R10_ORA.TEXTO_DIFERENTE(N NUMERIC, T TEXT) RETURNS BOOLEAN LANGUAGE sql IMMUTABLE AS $$
  SELECT r10_ora.to_number(t) <> n
$$;
CREATE OPERATOR R10_ORA.= (LEFTARG = TEXT, RIGHTARG = NUMERIC, FUNCTION = R10_ORA.TEXTO_IGUAL);
CREATE OPERATOR R10_ORA.= (LEFTARG = NUMERIC, RIGHTARG = TEXT, FUNCTION = R10_ORA.TEXTO_IGUAL);
CREATE OPERATOR R10_ORA.<> (LEFTARG = TEXT, RIGHTARG = NUMERIC, FUNCTION = R10_ORA.TEXTO_DIFERENTE);
CREATE OPERATOR R10_ORA.<> (LEFTARG = NUMERIC, RIGHTARG = TEXT, FUNCTION = R10_ORA.TEXTO_DIFERENTE);
-- Oracle's view of the session's language parameters, open to every session: the
-- server's defaults until KORVA.SET_NLS_PARAMETERS has run in the session.
CREATE VIEW R10_ORA.NLS_SESSION_PARAMETERS (PARAMETER, VALUE) AS
  SELECT p.parametro, CASE WHEN current_setting('r10.nls_date_format', true) = 'DD/MM/YYYY'
                           THEN p.da_planta ELSE p.do_servidor END
    FROM (VALUES ('NLS_DATE_FORMAT', 'DD-MON-RR', 'DD/MM/YYYY'),
                 ('NLS_DATE_LANGUAGE', 'AMERICAN', 'BRAZILIAN PORTUGUESE'),
                 ('NLS_LANGUAGE', 'AMERICAN', 'BRAZILIAN PORTUGUESE'),
                 ('NLS_TERRITORY', 'AMERICA', 'BRAZIL'),
                 ('NLS_NUMERIC_CHARACTERS', '.,', ',.')) AS p(parametro, do_servidor, da_planta);
GRANT SELECT ON R10_ORA.NLS_SESSION_PARAMETERS TO PUBLIC;
)SQL";

QString sessionListTable()
{
    return serverDdl(schema::sessionListTableDdl());
}

} // namespace

QString serverDdl(const QString &oracleDdl)
{
    QString ddl = oracleDdl;
    static const QRegularExpression number(QStringLiteral(R"(\bNUMBER\b)"));
    static const QRegularExpression varchar(QStringLiteral(R"(\bVARCHAR2\b)"));
    static const QRegularExpression date(QStringLiteral(R"(\bDATE\b)"));
    static const QRegularExpression blob(QStringLiteral(R"(\bBLOB\b)"));
    static const QRegularExpression temp(QStringLiteral(R"(\btemp\.)"));
    ddl.replace(number, QStringLiteral("NUMERIC"));
    ddl.replace(varchar, QStringLiteral("VARCHAR"));
    ddl.replace(date, QStringLiteral("TIMESTAMP(0)"));
    ddl.replace(blob, QStringLiteral("BYTEA"));
    ddl.replace(temp, QString());
    return ddl;
}

void ServerPlant::publish(PlantBuilder &plant, const QString &adminConnInfo, bool replace)
{
    AdminSession server(adminConnInfo);
    const QStringList schemas = schemaNames();
    QStringList ownSchemas =
        schemas + QStringList{QStringLiteral("KORVA_AUTH"), QStringLiteral("R10_ORA")};
    for (const QString &schemaName : schemas)
        ownSchemas << dataSchema(schemaName);
    for (const QString &schemaName : ownSchemas) {
        const bool exists =
            !server
                 .scalar(QStringLiteral("SELECT 1 FROM pg_namespace WHERE nspname = lower(%1)")
                             .arg(quoteLiteral(schemaName)))
                 .isEmpty();
        if (exists && !replace)
            throw PlantError(QStringLiteral("The server database already holds a plant (schema %1)")
                                 .arg(schemaName));
    }

    server.exec(QStringLiteral("BEGIN"));
    for (const QString &schemaName : ownSchemas)
        server.exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(schemaName));
    server.exec(QStringLiteral("CREATE SCHEMA KORVA_AUTH; CREATE SCHEMA R10_ORA"));
    server.exec(QStringLiteral("CREATE EXTENSION IF NOT EXISTS pgcrypto WITH SCHEMA KORVA_AUTH"));
    server.exec(QStringLiteral(
        "CREATE TABLE KORVA_AUTH.PAPEL (NOME VARCHAR(30) PRIMARY KEY, SALT BYTEA NOT NULL, "
        "ITERACOES INTEGER NOT NULL, HASH BYTEA NOT NULL);"
        "CREATE TABLE KORVA_AUTH.PAPEL_USUARIO (USUARIO VARCHAR(30), PAPEL VARCHAR(30), PRIMARY "
        "KEY (USUARIO, PAPEL));"
        "CREATE TABLE KORVA_AUTH.SESSAO_PAPEL (PID INTEGER PRIMARY KEY, INICIO TIMESTAMPTZ NOT "
        "NULL, MARCA OID NOT NULL, PAPEL VARCHAR(30) NOT NULL)"));

    // Tables, then rows (from the file, so both backends hold the same plant), then indexes.
    QStringList indexes;
    for (const QString &schemaName : schemas) {
        const QString data = dataSchema(schemaName);
        server.exec(QStringLiteral("CREATE SCHEMA %1; CREATE SCHEMA %2").arg(schemaName, data));
        server.exec(QStringLiteral("SET search_path = %1").arg(data));
        for (const QString &statement : schema::schemaDdl(schemaName)) {
            if (statement.startsWith(QLatin1String("CREATE INDEX")))
                indexes
                    << QStringLiteral("SET search_path = %1; %2").arg(data, serverDdl(statement));
            else
                server.exec(serverDdl(statement));
        }
        server.exec(QStringLiteral("RESET search_path"));
        SqliteStatement tables(
            plant.handle(), QStringLiteral("SELECT name FROM %1.sqlite_master WHERE type = 'table' "
                                           "AND name NOT LIKE 'sqlite_%' ORDER BY name")
                                .arg(schemaName));
        while (tables.step()) {
            const QString table = tables.textValue(0);
            SqliteStatement rows(plant.handle(),
                                 QStringLiteral("SELECT * FROM %1.%2").arg(schemaName, table));
            QStringList columns;
            for (int c = 0; c < sqlite3_column_count(rows.get()); ++c)
                columns << QString::fromUtf8(sqlite3_column_name(rows.get(), c));
            server.copy(data + QLatin1Char('.') + table, columns, [&](QByteArray &line) {
                if (!rows.step())
                    return false;
                for (int c = 0; c < columns.size(); ++c) {
                    if (c)
                        line += '\t';
                    appendCopyValue(line, rows.get(), c);
                }
                line += '\n';
                return true;
            });
        }
    }
    for (const QString &index : indexes)
        server.exec(index);
    server.exec(QStringLiteral("RESET search_path"));

    // The application role: one server role holds the read grants on the views; whether
    // a session may read through them is decided per session by KORVA_AUTH.SET_ROLE (the
    // password) and checked by each view's condition, which the planner evaluates once,
    // before any row is read. (A row-level policy would do the same but keeps the
    // server from using the indexes on NUMERIC columns, whose comparison is not leakproof.)
    const QString role = quoteIdentifier(QLatin1String(kRole));
    server.exec(QStringLiteral(
                    "DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = '%1') THEN "
                    "CREATE ROLE %2 NOLOGIN; END IF; END $$")
                    .arg(QLatin1String(kRole), role));
    server.exec(
        QString::fromUtf8(kFunctions)
            .replace(QStringLiteral("{SESSAO_COM_PAPEL}"), QString::fromUtf8(kSessionHasRole)));
    server.exec(QString::fromUtf8(kOracleFunctions));
    server.exec(QStringLiteral(
        "REVOKE ALL ON ALL FUNCTIONS IN SCHEMA KORVA_AUTH FROM PUBLIC; "
        "GRANT USAGE ON SCHEMA KORVA_AUTH, R10_ORA TO PUBLIC; "
        "GRANT EXECUTE ON FUNCTION KORVA_AUTH.SET_ROLE(TEXT, TEXT), KORVA_AUTH.PAPEL_ATIVO(), "
        "KORVA_AUTH.LADO(TEXT) TO PUBLIC"));
    for (const QString &schemaName : schemas) {
        server.exec(
            QStringLiteral(
                "DO $$ DECLARE t RECORD; BEGIN "
                "FOR t IN SELECT tablename FROM pg_tables WHERE schemaname = lower('%2') LOOP "
                "EXECUTE format('CREATE VIEW %1.%I AS SELECT * FROM %2.%I "
                "WHERE (SELECT korva_auth.papel_ativo())', t.tablename, t.tablename); "
                "END LOOP; END $$")
                .arg(schemaName, dataSchema(schemaName)));
        server.exec(
            QStringLiteral(
                "GRANT USAGE ON SCHEMA %1 TO %2; GRANT SELECT ON ALL TABLES IN SCHEMA %1 TO %2")
                .arg(schemaName, role));
    }

    // Users: login roles with the file's password hashes as SCRAM verifiers.
    const QString database = server.scalar(QStringLiteral("SELECT current_database()"));
    server.exec(
        QStringLiteral("REVOKE ALL ON DATABASE %1 FROM PUBLIC").arg(quoteIdentifier(database)));
    // The outer-joined report queries reach the server as JOIN chains in the order they
    // name their tables, the table that the opening's key selects first. Their
    // statements are prepared once and run for every opening with a plan made without
    // the values: the filter switches ("(:F = 1 AND ...) OR :F = 0") then look so
    // selective that a reordering planner starts from a whole table (a lot table scan
    // and 35,000 weighings for 80 readings). Keeping the written order gives the plan
    // that starts from the opening, and plans an eleven-table chain in a few
    // milliseconds instead of hundreds. Comma-separated FROM lists are still ordered
    // by the planner.
    // A plan made without the values is never the better one for these statements: the
    // report's header query, run a sixth time in a session, took seconds instead of
    // milliseconds with it. Each run plans with its values (a few milliseconds).
    server.exec(QStringLiteral("ALTER DATABASE %1 SET join_collapse_limit = 1; "
                               "ALTER DATABASE %1 SET plan_cache_mode = force_custom_plan; "
                               // A day's rows are read from memory: an index probe per
                               // carcass costs less than hashing the whole slaughter
                               // table (the header query of a day: 116 ms instead of 215).
                               "ALTER DATABASE %1 SET random_page_cost = 1.0; "
                               "ALTER DATABASE %1 SET cpu_tuple_cost = 0.03; "
                               "ALTER DATABASE %1 SET effective_cache_size = '4GB'; "
                               // The comparison operators of R10_ORA apply without a schema.
                               "ALTER DATABASE %1 SET search_path = \"$user\", public, r10_ora")
                    .arg(quoteIdentifier(database)));
    {
        SqliteStatement roles(plant.handle(),
                              QStringLiteral("SELECT NOME, SALT, ITERACOES, HASH FROM main.PAPEL"));
        while (roles.step())
            server.exec(
                QStringLiteral("INSERT INTO KORVA_AUTH.PAPEL (NOME, SALT, ITERACOES, HASH) "
                               "VALUES ($1, decode($2, 'hex'), $3::INTEGER, decode($4, 'hex'))"),
                {roles.textValue(0), QString::fromLatin1(roles.blobValue(1).toHex()),
                 QString::number(roles.intValue(2)),
                 QString::fromLatin1(roles.blobValue(3).toHex())});
        SqliteStatement members(plant.handle(),
                                QStringLiteral("SELECT USUARIO, PAPEL FROM main.PAPEL_USUARIO"));
        while (members.step())
            server.exec(
                QStringLiteral(
                    "INSERT INTO KORVA_AUTH.PAPEL_USUARIO (USUARIO, PAPEL) VALUES ($1, $2)"),
                {members.textValue(0), members.textValue(1)});
    }
    SqliteStatement users(plant.handle(),
                          QStringLiteral("SELECT U.NOME, U.SALT, U.ITERACOES, U.HASH, "
                                         "EXISTS (SELECT 1 FROM main.PAPEL_USUARIO P "
                                         "WHERE P.USUARIO = U.NOME AND P.PAPEL = '%1') "
                                         "FROM main.USUARIO U ORDER BY U.NOME")
                              .arg(QLatin1String(kRole)));
    while (users.step()) {
        const QString name = users.textValue(0);
        const QString verifier =
            scramVerifier(users.blobValue(1), int(users.intValue(2)), users.blobValue(3));
        // Roles belong to the whole server: a user already there gets the file's password.
        server.exec(
            QStringLiteral(
                "DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = %1) THEN "
                "CREATE ROLE %2 LOGIN; END IF; END $$")
                .arg(quoteLiteral(name), quoteIdentifier(name)));
        server.exec(QStringLiteral("ALTER ROLE %1 LOGIN PASSWORD %2")
                        .arg(quoteIdentifier(name), quoteLiteral(verifier)));
        server.exec(QStringLiteral("GRANT CONNECT, TEMPORARY ON DATABASE %1 TO %2")
                        .arg(quoteIdentifier(database), quoteIdentifier(name)));
        if (users.intValue(4))
            server.exec(QStringLiteral("GRANT %1 TO %2").arg(role, quoteIdentifier(name)));
        // QPSQL sends bound values inside EXECUTE texts: a failing SET_ROLE must not
        // write the attempted password into the server log. Needs a superuser; others
        // keep the server's own setting.
        server.exec(QStringLiteral(
                        "DO $$ BEGIN EXECUTE 'ALTER ROLE %1 SET log_min_error_statement = panic'; "
                        "EXCEPTION WHEN insufficient_privilege THEN NULL; END $$")
                        .arg(QString(quoteIdentifier(name))
                                 .replace(QLatin1Char('\''), QStringLiteral("''"))));
    }
    server.exec(QStringLiteral("COMMIT"));
    server.exec(QStringLiteral("ANALYZE"));
}

QString ServerPlant::clientConnInfo(const QString &adminConnInfo)
{
    static const QRegularExpression credentials(
        QStringLiteral(R"((^|\s)(user|password)\s*=\s*('[^']*'|\S+))"));
    QString info = adminConnInfo;
    info.remove(credentials);
    return info.simplified();
}

QString ServerPlant::createDatabase(const QString &adminConnInfo, const QString &name)
{
    AdminSession server(adminConnInfo);
    server.exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'")
                    .arg(quoteIdentifier(name)));
    static const QRegularExpression dbname(QStringLiteral(R"((^|\s)dbname\s*=\s*('[^']*'|\S+))"));
    QString info = adminConnInfo;
    info.remove(dbname);
    return info.simplified() + QStringLiteral(" dbname=") + name;
}

void ServerPlant::dropDatabase(const QString &adminConnInfo, const QString &name)
{
    AdminSession server(adminConnInfo);
    server.exec(
        QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(quoteIdentifier(name)));
}

void ServerPlant::exec(const QString &adminConnInfo, const QString &sql)
{
    AdminSession server(adminConnInfo);
    server.exec(sql);
}

void ServerPlant::execOnPlant(const QString &adminConnInfo, const QString &sql)
{
    static const QRegularExpression schemaPrefix(
        QStringLiteral(R"(\b(KORVA(?:_PEC|_PCP|_MAT|_FIS)?)\.)"),
        QRegularExpression::CaseInsensitiveOption);
    QString text = sql;
    text.replace(schemaPrefix, QStringLiteral("\\1_DADOS."));
    exec(adminConnInfo, text);
}

// ------------------------------------------------------------------ catalogue

namespace {

class PostgresCatalog : public db::ServerCatalog
{
public:
    QStringList storedPrograms() const override
    {
        // The embedded server's programs; those of a package or schema exist as server
        // functions (SET_ROLE and USER are spelled by the adapter itself).
        QStringList names;
        for (const QString &name : PlantSession::storedProgramNames())
            if (name.contains(QLatin1Char('.')) && !names.contains(name))
                names << name;
        return names;
    }
    QString redirectTable(const QString &qualifiedUpperName) const override
    {
        // The list-filter table is a temporary table of each session: private to it,
        // kept across commits, gone with the session.
        if (qualifiedUpperName == QLatin1String("KORVA.CLAUSULA_IN"))
            return QStringLiteral("PG_TEMP.CLAUSULA_IN");
        return {};
    }
    QStringList sessionStatements() const override
    {
        return sessionListTable().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    }
};

} // namespace

void installServerCatalog()
{
    if (!std::dynamic_pointer_cast<PostgresCatalog>(db::serverCatalog()))
        db::setServerCatalog(std::make_shared<PostgresCatalog>());
}

} // namespace hostdb
