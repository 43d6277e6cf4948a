// The production path: statements to a server driver go as written, with only their
// placeholders replaced, and the result columns are typed from the driver's metadata.
#include "db/connection.h"
#include "db/errors.h"
#include "db/query.h"

#include "tests/common/serverdriver.h"

#include <QSqlField>

#include <gtest/gtest.h>

namespace {

class ServerPath : public ::testing::Test
{
protected:
    void SetUp() override
    {
        serverdriver::registerDrivers();
        serverdriver::recorder().reset();
    }
    void TearDown() override { serverdriver::recorder().reset(); }

    std::unique_ptr<db::Connection> connect(const char *driver)
    {
        auto c = std::make_unique<db::Connection>();
        c->setBackendDriver(QString::fromLatin1(driver));
        c->params().setValue(QStringLiteral("Database"), QStringLiteral("PLANTA"));
        c->open();
        return c;
    }

    static const QList<serverdriver::Execution> &executions()
    {
        return serverdriver::recorder().executions;
    }
};

} // namespace

TEST_F(ServerPath, TheTextReachesTheDriverAsWrittenWithOnlyItsPlaceholdersReplaced)
{
    const QString plain = QStringLiteral("select /*PRG#8431*/ Nome, q'[10:30]' Hora\n"
                                         "  from Korva.Pessoa@Remoto\n"
                                         " where Id = :A and Nome <> :b or Id = :a + 1");
    // Qt's own scan takes the apostrophe inside q'[...]' and a ':name' in a comment for
    // a literal and a parameter. The Oracle driver sends the text unchanged and binds by
    // position, so the first does no harm there; where Qt would rewrite the text or add
    // a slot the server does not see, the statement is refused before it runs.
    const QString quoted =
        QStringLiteral("SELECT q'[it's :x]' FROM DUAL@Remoto -- :y\nWHERE A = :a AND B = :b");
    const QString timeInComment = QStringLiteral("SELECT A FROM T -- read at 10:30\nWHERE B = :b");
    const QVariant one = QVariant::fromValue(qint64(1));
    const QVariant dois = QStringLiteral("dois");
    const struct
    {
        const char *driver;
        QString text;
        QString prepared; // empty: refused
        QVariantList bound;
    } cases[] = {
        {"QOCI", plain, plain, {one, dois, one}}, // Oracle reads :name itself
        {"QODBC",
         plain,
         QStringLiteral("select /*PRG#8431*/ Nome, q'[10:30]' Hora\n"
                        "  from Korva.Pessoa@Remoto\n"
                        " where Id = ? and Nome <> ? or Id = ? + 1"),
         {one, dois, one}},
        {"QOCI", quoted, quoted, {one, dois}},
        {"QODBC", quoted, {}, {}},
        {"QOCI", timeInComment, {}, {}},
        {"QODBC", timeInComment, {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.driver) + ": " + c.text.toStdString());
        serverdriver::recorder().reset();
        auto connection = connect(c.driver);
        db::Query q(*connection);
        q.setSql(c.text);
        if (db::Param *a = q.findParam(QStringLiteral("a")))
            a->setInteger(1);
        q.param(QStringLiteral("B")).setString(QStringLiteral("dois"));
        if (c.prepared.isEmpty()) {
            try {
                q.execute();
                ADD_FAILURE() << "the statement ran";
            } catch (const db::DatabaseError &e) {
                EXPECT_TRUE(e.message().contains(QLatin1String(c.driver))) << e.what();
            }
            EXPECT_TRUE(executions().isEmpty());
            continue;
        }
        q.execute();
        ASSERT_EQ(executions().size(), 1);
        EXPECT_EQ(executions()[0].prepared, c.prepared);
        EXPECT_EQ(executions()[0].bound, c.bound);
    }
}

TEST_F(ServerPath, ARolePasswordNeverTravelsWithAnError)
{
    serverdriver::recorder().failExecutionWith =
        QStringLiteral("ORA-01979: missing or invalid password for role");
    auto connection = connect("QODBC");
    db::Query q(*connection);
    const QString text = QStringLiteral("SET ROLE KORVA_USER IDENTIFIED BY \"Pass:Word?\"");
    q.setSql(text);
    EXPECT_TRUE(q.params().empty());
    try {
        q.execute();
        FAIL() << "the statement ran";
    } catch (const db::DatabaseError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("ORA-01979"))) << e.what();
        EXPECT_FALSE(e.statement().contains(QStringLiteral("Pass"))) << e.statement().toStdString();
    }
    ASSERT_EQ(executions().size(), 1);
    EXPECT_EQ(executions()[0].prepared, text);
    EXPECT_TRUE(executions()[0].bound.isEmpty());
}

TEST_F(ServerPath, WholeNumbersFromTheServerAreDeliveredAsIntegers)
{
    // As the Oracle driver describes NUMBER(4), NUMBER(10), NUMBER(10,2) and COUNT(*).
    QSqlRecord record;
    const struct
    {
        const char *name;
        int length;
        int precision;
    } columns[] = {{"CODIGO", 4, 0}, {"ID", 10, 0}, {"PESO", 10, 2}, {"QTDE", 38, -127}};
    for (const auto &c : columns) {
        QSqlField f(QString::fromLatin1(c.name), QMetaType(QMetaType::Double));
        f.setLength(c.length);
        f.setPrecision(c.precision);
        record.append(f);
    }
    serverdriver::recorder().record = record;
    serverdriver::recorder().rows = {{101.0, 2000000001.0, 120.5, 3.5}};

    auto connection = connect("QOCI");
    db::Query q(*connection);
    q.setSql(QStringLiteral("SELECT CODIGO, ID, PESO, QTDE FROM T"));
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.fieldByName(QStringLiteral("CODIGO")).dataType(), db::DataType::Int16);
    EXPECT_EQ(q.fieldByName(QStringLiteral("CODIGO")).value(), QVariant(101));
    EXPECT_EQ(q.fieldByName(QStringLiteral("ID")).dataType(), db::DataType::Bcd);
    EXPECT_EQ(q.fieldByName(QStringLiteral("ID")).value(), QVariant::fromValue(qint64(2000000001)));
    EXPECT_EQ(q.fieldByName(QStringLiteral("PESO")).dataType(), db::DataType::Double);
    EXPECT_EQ(q.fieldByName(QStringLiteral("PESO")).value(), QVariant(120.5));
    // A computed number is never rounded.
    EXPECT_EQ(q.fieldByName(QStringLiteral("QTDE")).value(), QVariant(3.5));
}
