/*
 * Logs in to a plant database through db::Connection and db::Query under the "Ora" driver id and
 * sends Oracle-style SQL, so the embedded server is exercised along the path application code
 * takes. The fixture installs the server once, then gives each test its own plant files. A test
 * opens connections with connect(), runs prepareSession() to enable the role, the date format and
 * the company, and reads single values with text().
 */
#include "plantfixture.h"

#include "db/connection.h"
#include "db/errors.h"
#include "db/query.h"
#include "hostdb/embeddedserver.h"

#include <gtest/gtest.h>

using namespace hostdb;
using namespace hostdb::test;

namespace {

// GoogleTest builds a new fixture object for each test, so the plant files and the connection
// counter start afresh and the tests don't depend on each other's order.
class ThroughConnection : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { installEmbeddedServer(); }

    std::unique_ptr<db::Connection> connect(const QString &password = kPassword)
    {
        // The counter gives each connection in a test its own name, hostdb-test-1 and then
        // hostdb-test-2, so two can be open side by side.
        auto connection = std::make_unique<db::Connection>(
            QStringLiteral("hostdb-test-%1").arg(++m_connections));
        connection->setDriverId(QStringLiteral("Ora"));
        // The database parameter is the path of the plant's main file, not a server name.
        connection->params().setValue(QStringLiteral("Database"), m_plant.path());
        connection->params().setValue(QStringLiteral("User_Name"), kUser);
        connection->params().setValue(QStringLiteral("Password"), password);
        connection->open();
        return connection;
    }

    // The three statements the data module runs after every connect.
    static void prepareSession(db::Connection &connection, double company)
    {
        // The role comes first: until it is enabled the session refuses the KORVA programs that
        // the next two statements call.
        db::Query query(connection);
        // A password that is not a plain identifier travels quoted, as the data module sends it.
        query.setSql(QStringLiteral("SET ROLE KORVA_USER IDENTIFIED BY \"%1\"").arg(kRolePassword));
        query.execute();
        query.setSql(QStringLiteral("BEGIN KORVA.SET_NLS_PARAMETERS; END;"));
        query.execute();
        query.setSql(QStringLiteral("BEGIN KORVA.PKG_KORVA.SET_EMPRESA(:empresa); END;"));
        query.param(QStringLiteral("empresa")).setFloat(company);
        query.execute();
    }

    static QString text(db::Connection &connection, const QString &sql)
    {
        db::Query query(connection);
        query.setSql(sql);
        query.open();
        // A marker for no rows keeps an empty result apart from a field that reads as empty text.
        return query.eof() ? QStringLiteral("<none>") : query.field(0).asString();
    }

    PlantFixture m_plant;
    int m_connections = 0;
};

TEST_F(ThroughConnection, SessionSetUpAndStoredProgramsRunAsOracleSql)
{
    auto connection = connect();
    prepareSession(*connection, 1);
    EXPECT_EQ(text(*connection, QStringLiteral("SELECT TRIM(USER) FROM DUAL")), QStringLiteral("ANA"));
    EXPECT_EQ(text(*connection, QStringLiteral("SELECT KORVA.PKG_KORVA.GET_EMPRESA FROM DUAL")),
              QStringLiteral("1"));
    // Side B of carcass 101 carries reason 102, which rules out UE. CHN and MI remain, as RUS is
    // inactive and GRX is not of type 'P'.
    EXPECT_EQ(text(*connection, QStringLiteral(
                  "SELECT KORVA_PEC.PKG_DESTINO_ABATE.CONCATENA_DESTINO(R.ID_REGISTRO_ABATE, 'B') "
                  "FROM KORVA_PEC.REGISTRO_ABATE R WHERE R.ID_REGISTRO_ABATE = 101")),
              QStringLiteral("CHN/MI"));
    // The plant has two companies, but ANA is granted only company 1, hence one row.
    EXPECT_EQ(text(*connection, QStringLiteral(
                  "select count(*) from korva_fis.empresa e where KORVA.PERMISSAO_EMPRESA( e.codigo_empresa) = 1")),
              QStringLiteral("1"));
    // Read day first, the text is 6 May 2024, the date of lots 10, 11 and 12.
    EXPECT_EQ(text(*connection, QStringLiteral(
                  "SELECT COUNT(*) FROM KORVA_PEC.LOTE_ABATE L WHERE L.DATA = '06/05/2024'")),
              QStringLiteral("3"));
}

TEST_F(ThroughConnection, WrongPasswordsAreRefused)
{
    try {
        connect(QStringLiteral("wrong"));
        ADD_FAILURE() << "connected";
    } catch (const db::DatabaseError &error) {
        EXPECT_TRUE(error.message().contains(QLatin1String("ORA-01017")));
    }
    auto connection = connect();
    db::Query query(*connection);
    query.setSql(QStringLiteral("SET ROLE KORVA_USER IDENTIFIED BY wrong"));
    EXPECT_THROW(query.execute(), db::DatabaseError);
    // The failed SET ROLE must leave the session as it was, so the correct login alone still
    // doesn't open the plant's tables.
    query.setSql(QStringLiteral("SELECT COUNT(*) FROM KORVA_PEC.REGISTRO_ABATE"));
    EXPECT_THROW(query.open(), db::DatabaseError);
}

TEST_F(ThroughConnection, ListTableIsPrivateToEachConnection)
{
    auto first = connect();
    auto second = connect();
    prepareSession(*first, 1);
    prepareSession(*second, 1);
    // Both connections write key 3 before either list is read. In a shared table the second DELETE
    // would remove the first row and both would read CHN.
    for (auto [connection, value] : {std::pair{first.get(), QStringLiteral("UE")},
                                     std::pair{second.get(), QStringLiteral("CHN")}}) {
        db::Query query(*connection);
        query.setSql(QStringLiteral("DELETE KORVA.CLAUSULA_IN WHERE CHAVE = :Chave"));
        query.param(QStringLiteral("Chave")).setInteger(3);
        query.execute();
        query.setSqlLines({QStringLiteral("INSERT INTO KORVA.CLAUSULA_IN ( CHAVE , "),
                           QStringLiteral("CARACTER ) "), QStringLiteral("VALUES ( :CHAVE , :DADOS )")});
        query.param(QStringLiteral("CHAVE")).setInteger(3);
        query.param(QStringLiteral("DADOS")).setString(value);
        query.execute();
    }
    const QString chosen = QStringLiteral(
        "select d.sigla from korva_pec.destino_abate d where d.sigla in "
        "(select caracter from korva.clausula_in c where c.chave = 3)");
    EXPECT_EQ(text(*first, chosen), QStringLiteral("UE"));
    EXPECT_EQ(text(*second, chosen), QStringLiteral("CHN"));
}

} // namespace
