/*
 * Drives the two connections of TGlobal_Library against a test plant and reads back what each
 * connect left in the session. make() builds a fresh, closed module over one shared plant, and
 * opening its main connection switches the role on, sets the session formats and sets the company,
 * in that order. The second connection takes its parameters from the main one at connect but runs
 * none of those statements by itself. One test replaces the backend driver with a recorder and
 * compares the statement texts instead of their effect.
 */
#include "data/globallibrary.h"
#include "db/connection.h"
#include "db/errors.h"
#include "db/query.h"
#include "plantfixture.h"
#include "tests/common/serverdriver.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

using testplant::TestPlant;

// A null comes back as an invalid QVariant, so callers can tell "no value" from 0 with isValid().
// Field 0 is read without a test for a row, so the statement has to return one, as a SELECT from
// DUAL does.
QVariant scalar(db::Connection &connection, const QString &sql)
{
    db::Query q(connection);
    q.setSql(sql);
    q.open();
    return q.field(0).isNull() ? QVariant() : q.field(0).value();
}

// Asks the database on the given connection, so the answer is that session's own company and not
// something the module remembers. The query throws while the role is off.
QVariant currentCompany(db::Connection &connection)
{
    return scalar(connection, QStringLiteral("SELECT KORVA.PKG_KORVA.GET_EMPRESA FROM DUAL"));
}

QString dateFormat(db::Connection &connection)
{
    return scalar(connection, QStringLiteral("SELECT VALUE FROM NLS_SESSION_PARAMETERS "
                                             "WHERE PARAMETER = 'NLS_DATE_FORMAT'"))
        .toString();
}

class GlobalLibrary : public ::testing::Test
{
protected:
    // A function-local static: the plant is built at the first call and then shared by the tests
    // of this fixture.
    static TestPlant &plant()
    {
        static TestPlant shared;
        return shared;
    }

    // The module comes back closed and without a DEFAULT COMPANY entry, so a test can still change
    // parameters before it connects. The role password is separate from the login, so a wrong one
    // lets the login succeed and fails only in the set-up after it.
    std::unique_ptr<TGlobal_Library> make(const QString &rolePassword = testplant::kRolePassword)
    {
        data::ModuleSettings settings;
        settings.rolePassword = rolePassword;
        settings.roleMinRounds = 1000; // the test plant's rounds
        settings.pdvUser = QStringLiteral("caixa");
        settings.pdvPassword = QStringLiteral("pdv-secret");
        settings.driver = plant().driver();
        auto lib = std::make_unique<TGlobal_Library>(settings);
        db::ParameterList &p = lib->DBXConnection->params();
        p.setValue(QStringLiteral("Database"), plant().database());
        p.setValue(QStringLiteral("User_Name"), testplant::kUser);
        p.setValue(QStringLiteral("Password"), testplant::kPassword);
        return lib;
    }
};

TEST_F(GlobalLibrary, StartsClosedWithTheModulesConnectionSettings)
{
    auto lib = make();
    EXPECT_FALSE(lib->DBXConnection->connected());
    EXPECT_FALSE(lib->SQLconectionThreads->connected());
    EXPECT_FALSE(lib->ePDVOFFLine());
    EXPECT_EQ(lib->DBXConnection->connectionName(), QStringLiteral("OracleConnection"));
    EXPECT_EQ(lib->DBXConnection->driverId(), QStringLiteral("Ora"));
    EXPECT_EQ(lib->Main_StyleRepository.sheet(QStringLiteral("Default2"))->slotStyles.size(), 12u);
    EXPECT_EQ(lib->ImageListPneus.images.size(), 2);
}

TEST_F(GlobalLibrary, EveryConnectPreparesTheSessionWithTheDefaultCompany)
{
    // An absent, empty or non-numeric entry gives company 0 instead of an error, and blanks around
    // a number are ignored: " 2 " gives 2.
    const struct
    {
        const char *name;
        const char *company; // null: no entry at all
        double expected;
    } cases[] = {
        {"twelve", "12", 12},        {"absent", nullptr, 0},      {"empty", "", 0},
        {"not a number", "doze", 0}, {"blanks around", " 2 ", 2},
    };
    auto lib = make();
    db::Connection &c = *lib->DBXConnection;
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        // The entry is read while connecting, so each case needs a new connect to take effect. On
        // the first pass the connection has not been opened yet, and close() has to accept that.
        c.close();
        if (k.company)
            c.params().setValue(QStringLiteral("DEFAULT COMPANY"), QString::fromLatin1(k.company));
        else
            c.params().remove(QStringLiteral("DEFAULT COMPANY"));
        ASSERT_NO_THROW(c.open());
        EXPECT_DOUBLE_EQ(currentCompany(c).toDouble(), k.expected);
        EXPECT_EQ(dateFormat(c), QStringLiteral("DD/MM/YYYY"));
    }
}

TEST_F(GlobalLibrary, ReconnectingRestoresTheDefaultCompany)
{
    auto lib = make();
    db::Connection &c = *lib->DBXConnection;
    c.params().setValue(QStringLiteral("DEFAULT COMPANY"), QStringLiteral("12"));
    c.open();
    // A company other than the default 12, so the last check can tell a new set-up from a value
    // that merely stayed.
    lib->SetEmpresa(2);
    EXPECT_DOUBLE_EQ(currentCompany(c).toDouble(), 2);
    c.close();
    c.open();
    EXPECT_DOUBLE_EQ(currentCompany(c).toDouble(), 12);
}

TEST_F(GlobalLibrary, AWrongRolePasswordStopsTheSetUpAndLeavesTheConnectionOpen)
{
    auto lib = make(QStringLiteral("Wrong-Role-Secret"));
    db::Connection &c = *lib->DBXConnection;
    c.params().setValue(QStringLiteral("DEFAULT COMPANY"), QStringLiteral("12"));
    try {
        c.open();
        // FAIL() returns from the test instead of throwing, so it can't end up in the handler
        // below.
        FAIL() << "the connect succeeded";
    } catch (const db::DatabaseError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("ORA-01979"))) << e.what();
        // The password is written into the SET ROLE text instead of being bound, so both the
        // message and the statement carried by the error have to be checked for it.
        EXPECT_FALSE(e.message().contains(QStringLiteral("Wrong-Role-Secret")));
        EXPECT_FALSE(e.statement().contains(QStringLiteral("Wrong-Role-Secret")));
    }
    // The login itself worked and only the set-up after it failed, so the connection stays open,
    // without the role.
    ASSERT_TRUE(c.connected());
    // The later statements never ran: once the role is on, no company and the server's
    // own date format.
    db::Query role(c);
    // The company can't be read until the role is on, so it is switched on by hand here with the
    // plant's real password.
    role.setSql(
        QStringLiteral("SET ROLE KORVA_USER IDENTIFIED BY \"%1\"").arg(testplant::kRolePassword));
    role.execute();
    EXPECT_FALSE(currentCompany(c).isValid());
    EXPECT_EQ(dateFormat(c), QStringLiteral("DD-MON-RR"));
}

TEST_F(GlobalLibrary, ASettingsFileWithoutTheRolePasswordIsNamedInTheMessage)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sem-papel.ini"));
    {
        // The enclosing block closes the file, and so flushes it, before load() reads it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[database]\ndriver=" + plant().driver().toLatin1() + "\n");
    }
    // Built from load(path) and not by make(), so that the settings come from a real file whose
    // path the error can name together with the missing key.
    TGlobal_Library lib(data::ModuleSettings::load(path));
    db::ParameterList &p = lib.DBXConnection->params();
    p.setValue(QStringLiteral("Database"), plant().database());
    p.setValue(QStringLiteral("User_Name"), testplant::kUser);
    p.setValue(QStringLiteral("Password"), testplant::kPassword);
    try {
        lib.DBXConnection->open();
        FAIL() << "the connect succeeded";
    } catch (const std::exception &e) {
        const QString message = QString::fromUtf8(e.what());
        EXPECT_TRUE(message.contains(path)) << e.what();
        EXPECT_TRUE(message.contains(QStringLiteral("role/password"))) << e.what();
    }
}

// Connects once per backend name and compares the recorded statements. The recorder is shared
// between passes, so it is reset before each connect that is examined and once more at the end;
// otherwise old executions or the forced failure would carry over.
TEST_F(GlobalLibrary, OnAServerTheRolePasswordGoesQuotedAndTheSessionTextsAsWritten)
{
    serverdriver::registerDrivers();
    for (const char *driver : {"QOCI", "QODBC"}) {
        SCOPED_TRACE(driver);
        serverdriver::recorder().reset();
        auto lib = make(QStringLiteral("Mixed-Case_Role"));
        db::Connection &c = *lib->DBXConnection;
        c.setBackendDriver(QString::fromLatin1(driver));
        c.params().setValue(QStringLiteral("DEFAULT COMPANY"), QStringLiteral("12"));
        c.open();
        const QList<serverdriver::Execution> runs = serverdriver::recorder().executions;
        // ASSERT, because the checks below index the list up to 2.
        ASSERT_EQ(runs.size(), 3);
        EXPECT_EQ(runs[0].prepared,
                  QStringLiteral("SET ROLE KORVA_USER IDENTIFIED BY \"Mixed-Case_Role\""));
        EXPECT_TRUE(runs[0].bound.isEmpty());
        EXPECT_EQ(runs[1].prepared, QStringLiteral("BEGIN KORVA.SET_NLS_PARAMETERS; END;"));
        // Only the placeholder depends on the driver: :empresa for QOCI and ? for QODBC. The value
        // is bound as the number 12.0, converted from the text "12".
        EXPECT_EQ(runs[2].prepared,
                  QLatin1String(driver) == QLatin1String("QOCI")
                      ? QStringLiteral("BEGIN KORVA.PKG_KORVA.SET_EMPRESA(:empresa); END;")
                      : QStringLiteral("BEGIN KORVA.PKG_KORVA.SET_EMPRESA(?); END;"));
        EXPECT_EQ(runs[2].bound, QVariantList({12.0}));
        c.close();

        // The server refuses the role: its message is shown, the password nowhere.
        serverdriver::recorder().reset();
        // Makes the next connect fail at its first statement, the SET ROLE, with the text a server
        // would send.
        serverdriver::recorder().failExecutionWith =
            QStringLiteral("ORA-01979: missing or invalid password for role 'KORVA_USER'");
        try {
            c.open();
            FAIL() << "the connect succeeded";
        } catch (const db::DatabaseError &e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("ORA-01979"))) << e.what();
            EXPECT_FALSE(e.message().contains(QStringLiteral("Mixed-Case_Role")));
            EXPECT_FALSE(e.statement().contains(QStringLiteral("Mixed-Case_Role")));
        }
        c.close();
    }
    serverdriver::recorder().reset();
}

TEST_F(GlobalLibrary, OfflinePointOfSaleSkipsTheSessionSetUp)
{
    auto lib = make();
    // Has to come before open(), because the set-up runs as part of the connect.
    lib->setEPDVOFFLine(true);
    db::Connection &c = *lib->DBXConnection;
    ASSERT_NO_THROW(c.open());
    // Without the role the session's company cannot even be read.
    EXPECT_THROW(currentCompany(c), db::DatabaseError);
}

TEST_F(GlobalLibrary, SecondConnectionCopiesTheMainParametersAndRunsNoSessionStatement)
{
    auto lib = make();
    lib->DBXConnection->params().setValue(QStringLiteral("DEFAULT COMPANY"), QStringLiteral("12"));
    db::Connection &second = *lib->SQLconectionThreads;
    // A value that the connect must overwrite; if the second connection kept its own parameters,
    // the comparison below would fail.
    second.params().setValue(QStringLiteral("Database"),
                             QStringLiteral("/design-time/placeholder"));
    ASSERT_NO_THROW(second.open());
    db::ParameterList expected = lib->DBXConnection->params();
    // The second connection's list equals the main one except for EnableBCD, which is turned off.
    expected.setValue(QStringLiteral("EnableBCD"), QStringLiteral("False"));
    EXPECT_EQ(second.params(), expected);
    // Copying the parameters does not open the main connection.
    EXPECT_FALSE(lib->DBXConnection->connected());
    EXPECT_THROW(currentCompany(second), db::DatabaseError);

    // Called by hand, the set-up reads the second connection's own company entry.
    lib->SQLconectionThreadsAfterConnect(second);
    EXPECT_DOUBLE_EQ(currentCompany(second).toDouble(), 12);
}

TEST_F(GlobalLibrary, OfflinePointOfSaleGivesTheSecondConnectionThePosAccount)
{
    auto lib = make();
    lib->DBXConnection->params().setValue(QStringLiteral("DEFAULT COMPANY"), QStringLiteral("3"));
    lib->setEPDVOFFLine(true);
    db::Connection &second = *lib->SQLconectionThreads;
    // Called directly instead of through open(), so the resulting parameters can be examined
    // without logging in with the point-of-sale account.
    lib->SQLconectionThreadsBeforeConnect(second);
    const db::ParameterList &p = second.params();
    EXPECT_EQ(p.value(QStringLiteral("DriverName")), QStringLiteral("Oracle (Core Lab)"));
    EXPECT_EQ(p.value(QStringLiteral("ConnectionName")), QStringLiteral("Oracle (Core Lab)"));
    EXPECT_EQ(p.value(QStringLiteral("LibraryName")), QStringLiteral("dbexpoda.dll"));
    EXPECT_EQ(p.value(QStringLiteral("GetDriverFunc")), QStringLiteral("getSQLDriverORA"));
    EXPECT_EQ(p.value(QStringLiteral("DATABASE")), plant().database());
    EXPECT_EQ(p.value(QStringLiteral("USER_NAME")), QStringLiteral("caixa"));
    EXPECT_EQ(p.value(QStringLiteral("PASSWORD")), QStringLiteral("pdv-secret"));
    EXPECT_EQ(p.value(QStringLiteral("DEFAULT COMPANY")), QStringLiteral("3"));
    EXPECT_EQ(p.value(QStringLiteral("EnableBCD")), QStringLiteral("False"));
}

TEST_F(GlobalLibrary, QueriesOnTheConnectionDeliverTheModulesFieldTypes)
{
    auto lib = make();
    lib->DBXConnection->open();
    db::Query q(*lib->DBXConnection);
    // WHERE 1 = 0 yields no rows, so the field types have to come from the column declarations and
    // the test needs no data.
    q.setSql(
        QStringLiteral("SELECT P.PESO1, P.CARCACA1, Q.PRIORIDADE, P.ID_QUALIDADE_CARCACA, "
                       "P.ID_LOTE_ABATE, H.DATA_HORA_ABERTURA FROM KORVA_PEC.CARCACA_PESAGEM P, "
                       "KORVA_PEC.DESTINO_ABATE Q, KORVA_PEC.HISTORICO_ABERTURA_CAMARA H "
                       "WHERE 1 = 0"));
    q.open();
    // Whole numbers take a type by precision: 1 digit gives SByte, 3 give Int16 and 5 give Int32.
    // Ten digits can exceed a 32-bit integer and stay Bcd, while a column with decimals becomes
    // Double.
    const struct
    {
        const char *column;
        db::DataType type;
    } cases[] = {
        {"PESO1", db::DataType::Double},               // NUMBER(10,3)
        {"CARCACA1", db::DataType::SByte},             // NUMBER(1)
        {"PRIORIDADE", db::DataType::Int16},           // NUMBER(3)
        {"ID_QUALIDADE_CARCACA", db::DataType::Int32}, // NUMBER(5)
        {"ID_LOTE_ABATE", db::DataType::Bcd},          // NUMBER(10) keeps the driver's type
        {"DATA_HORA_ABERTURA", db::DataType::DateTimeStamp},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.column);
        EXPECT_EQ(q.fieldByName(QString::fromLatin1(c.column)).dataType(), c.type);
    }
}

TEST_F(GlobalLibrary, SetEmpresaOnAClosedConnectionFails)
{
    auto lib = make();
    // The call does not connect on demand; it throws and leaves opening to the caller.
    EXPECT_THROW(lib->SetEmpresa(2), db::DatabaseError);
}

} // namespace
