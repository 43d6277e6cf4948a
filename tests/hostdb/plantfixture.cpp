/*
 * Builds the sample plant the tests share and gives them a direct SQLite connection with a user
 * session on it. PlantFixture creates the files in a temporary folder and fills them through its
 * builder, which stays open for later changes. RawSession opens the same files separately, logs
 * in, and turns SQLite errors into exceptions or text. The rows are chosen together, so changing
 * one can alter expected results in several tests.
 */
#include "plantfixture.h"

#include <QFile>
#include <sqlite3.h>
#include <stdexcept>

namespace hostdb::test {

// m_path is computed from m_dir, so m_dir must stay declared before it. Members are destroyed in
// reverse, which releases the builder before the folder is removed.
PlantFixture::PlantFixture() : m_path(m_dir.filePath(QStringLiteral("plant.db")))
{
    CreateOptions options;
    // A low round count keeps the many logins in the tests quick.
    options.kdfIterations = 1000;
    m_builder = std::make_unique<PlantBuilder>(
        PlantBuilder::create(m_path, {kUser, kPassword, kRolePassword}, options));
    m_builder->grantCompany(kUser, 1);
    // The rows cover the edge cases: carcass 102 has no D.I.A., 103 has a rendering type, lot 11
    // has an order without owner and lot 12 has no order. Anomaly ids run from 5 down to 1 while
    // their times go up, so sorting by id instead of time gives a different list.
    m_builder->exec(QStringLiteral(R"(
        INSERT INTO KORVA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (1, 'MATRIZ'), (2, 'FILIAL');
        INSERT INTO KORVA_PEC.DESTINO_ABATE (ID_DESTINO_ABATE, SIGLA, DESCRICAO, TIPO_DESTINO, PRIORIDADE, ATIVO, CLASSIFICACAO_RASTREABILIDADE) VALUES
          (1, 'UE', 'UNIAO EUROPEIA', 'P', 1, 1, 'S'), (2, 'CHN', 'CHINA', 'P', 2, 1, 'N'),
          (5, 'RUS', 'RUSSIA', 'P', 5, 0, 'N'), (6, 'MI', 'MERCADO INTERNO', 'P', 9, 1, 'N'),
          (7, 'GRX', 'GRAXARIA', 'G', 99, 1, 'N');
        INSERT INTO KORVA_PEC.MOTIVO_DESCLASSIFICACAO (ID_MOTIVO_DESCLASSIFICACAO, CODIGO, DESCRICAO) VALUES
          (1, 101, 'PH ACIMA DE 5,8'), (2, 102, 'HEMATOMA'), (3, 103, 'CONTUSAO');
        INSERT INTO KORVA_PEC.MOTIVO_DESCLASSIFICACAO_DESTINO VALUES (1, 1), (1, 2), (2, 1);
        INSERT INTO KORVA_PEC.PONTO_CONTROLE VALUES (1, 'PH', 'PH'), (2, 'TOI', 'TOALETE');
        INSERT INTO KORVA_PEC.TIPIFICACAO_GADO (ID_TIPIFICACAO_GADO, DESCRICAO, GRAXARIA, MOTIVO_DESCLASSIFICACAO) VALUES
          (1, 'BOI', 0, NULL), (5, 'CONDENADO', 1, 'GRAXARIA');
        INSERT INTO KORVA_PEC.PECUARISTA (ID_PECUARISTA, NOME) VALUES (1, 'JOSÉ DA SILVA');
        INSERT INTO KORVA_PEC.PROPRIEDADE_RURAL (ID_PROPRIEDADE_RURAL, ID_PECUARISTA, NOME) VALUES (1, 1, 'FAZENDA BOA VISTA');
        INSERT INTO KORVA_PEC.ORDEM_COMPRA_GADO (ID_ORDEM_COMPRA_GADO, CODIGO_EMPRESA, ID_PECUARISTA, ID_PROPRIEDADE_RURAL) VALUES
          (1, 1, 1, 1), (2, 1, NULL, NULL);
        INSERT INTO KORVA_PEC.LOTE_ABATE (ID_LOTE_ABATE, ID_ORDEM_COMPRA_GADO, SEQUENCIA, DATA, ID_DESTINO_ABATE) VALUES
          (10, 1, 1, '2024-05-06', 1), (11, 2, 2, '2024-05-06', 1), (12, NULL, 3, '2024-05-06', 2);
        INSERT INTO KORVA_PEC.DIA (ID_DIA, NUMERO_DIA) VALUES (1, '105000000000001');
        INSERT INTO KORVA_PEC.REGISTRO_ABATE (ID_REGISTRO_ABATE, ID_LOTE_ABATE, CODIGO_EMPRESA, DATA_ABATE, SEQUENCIA_ABATE, ID_TIPIFICACAO, ID_DIA) VALUES
          (100, 10, 1, '2024-05-06', 1, 1, 1), (101, 10, 1, '2024-05-06', 2, 1, 1),
          (102, 11, 1, '2024-05-06', 3, 1, NULL), (103, 12, 1, '2024-05-06', 4, 5, 1);
        INSERT INTO KORVA_PEC.HISTORICO_ANOMALIA (ID_HISTORICO_ANOMALIA, ID_REGISTRO_ABATE, ID_PONTO_CONTROLE, ID_MOTIVO_DESCLASSIFICACAO, BANDA, DATA_HORA) VALUES
          (5, 101, 1, 2, 'B', '2024-05-07 06:01:00'), (4, 101, 1, 1, 'A', '2024-05-07 06:02:00'),
          (3, 101, 1, 3, NULL, '2024-05-07 06:03:00'), (2, 101, 1, 2, 'B', '2024-05-07 06:04:00'),
          (1, 101, 2, 3, NULL, '2024-05-07 06:05:00');
    )"));
}

RawSession::RawSession(const QString &path, const QString &user, const QString &password)
{
    // Without the create flag a wrong path fails here instead of leaving a new empty database
    // behind.
    if (sqlite3_open_v2(path.toUtf8().constData(), &m_handle, SQLITE_OPEN_READWRITE, nullptr)
        != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, and it must still be closed.
        // Closing a null handle does nothing.
        sqlite3_close(m_handle);
        m_handle = nullptr;
        throw PlantError(QStringLiteral("cannot open %1").arg(path));
    }
    try {
        m_session = PlantSession::open(m_handle, user, password);
    } catch (...) {
        // A constructor that throws never reaches its destructor, so a refused login has to close
        // the handle itself.
        sqlite3_close(m_handle);
        m_handle = nullptr;
        throw;
    }
}

RawSession::~RawSession()
{
    // The session is closed while its handle is still valid. The shared pointer lets go only after
    // this body has run, when the handle is already closed.
    if (m_session)
        m_session->close();
    sqlite3_close(m_handle);
}

// Steps the statement once, so later rows are never computed. No row, SQL NULL and a blob all come
// back as a null QVariant.
QVariant RawSession::scalar(const QString &sql)
{
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(m_handle, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(m_handle));
    QVariant value;
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        switch (sqlite3_column_type(stmt, 0)) {
        case SQLITE_INTEGER:
            value = qint64(sqlite3_column_int64(stmt, 0));
            break;
        case SQLITE_FLOAT:
            value = sqlite3_column_double(stmt, 0);
            break;
        case SQLITE_TEXT:
            value = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
            break;
        default:
            break;
        }
    }
    // The text is copied before finalizing because SQLite owns the buffer and later calls may
    // change it. Throwing waits until the statement is released.
    const std::string error = sqlite3_errmsg(m_handle);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        throw std::runtime_error(error);
    return value;
}

// Runs every statement in the text and drops any rows. On an error the remaining statements are
// skipped.
void RawSession::exec(const QString &sql)
{
    char *error = nullptr;
    if (sqlite3_exec(m_handle, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : "error";
        sqlite3_free(error);
        throw std::runtime_error(message);
    }
}

// Goes through scalar(), so it reports errors from compiling the first statement or from its first
// step, not those a later row would raise.
QString RawSession::errorOf(const QString &sql)
{
    try {
        scalar(sql);
    } catch (const std::runtime_error &error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

// A file that can't be opened gives the same empty result as an empty file, so callers that care
// must check existence too.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace hostdb::test
