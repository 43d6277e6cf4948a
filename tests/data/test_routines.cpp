/*
 * Exercises the free routines that reach the database through the global pointer Global_Library:
 * server time, the value rows in KORVA.CLAUSULA_IN and the company logo. SetUp connects a new
 * module to a shared plant and points Global_Library at it, and TearDown clears the pointer again.
 * The final test, outside the fixture, depends on that, since it checks what the routines do
 * without a module. Values added under a key are read back by rows(), and the tests use different
 * keys to stay apart.
 */
#include "data/globallibrary.h"
#include "data/globalroutines.h"
#include "db/connection.h"
#include "db/errors.h"
#include "db/query.h"
#include "plantfixture.h"

#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

namespace {

using data::Variant;
using testplant::TestPlant;

// An invalid QVariant marks a null column, which lets a test see which of the three was filled.
struct Row
{
    QVariant numero, data, caracter;
};

class SharedRoutines : public ::testing::Test
{
protected:
    // One plant serves the whole fixture, so a test clears the keys it uses before it counts rows.
    static TestPlant &plant()
    {
        static TestPlant shared;
        return shared;
    }

    void SetUp() override
    {
        data::ModuleSettings settings;
        settings.rolePassword = testplant::kRolePassword;
        settings.roleMinRounds = 1000; // the test plant's rounds
        settings.driver = plant().driver();
        m_lib = std::make_unique<TGlobal_Library>(settings);
        db::ParameterList &p = m_lib->DBXConnection->params();
        p.setValue(QStringLiteral("Database"), plant().database());
        p.setValue(QStringLiteral("User_Name"), testplant::kUser);
        p.setValue(QStringLiteral("Password"), testplant::kPassword);
        p.setValue(QStringLiteral("DEFAULT COMPANY"), QStringLiteral("1"));
        m_lib->DBXConnection->open();
        // A borrowed pointer: m_lib keeps ownership. It is set after open(), so a connect that
        // throws does not leave the routines pointing at this module.
        Global_Library = m_lib.get();
    }
    // m_lib is destroyed with the fixture object, after TearDown, so the pointer is cleared while
    // the module still exists.
    void TearDown() override { Global_Library = nullptr; }

    // Queries the table directly instead of using the routines under test. Sorting by all three
    // columns makes the order of the rows predictable.
    std::vector<Row> rows(int chave)
    {
        db::Query q(*m_lib->DBXConnection);
        q.setSql(QStringLiteral("SELECT NUMERO, DATA, CARACTER FROM KORVA.CLAUSULA_IN "
                                "WHERE CHAVE = :c ORDER BY NUMERO, DATA, CARACTER"));
        q.param(QStringLiteral("c")).setInteger(chave);
        q.open();
        std::vector<Row> out;
        for (q.first(); !q.eof(); q.next()) {
            auto v = [&](int i) { return q.field(i).isNull() ? QVariant() : q.field(i).value(); };
            out.push_back({v(0), v(1), v(2)});
        }
        return out;
    }

    std::unique_ptr<TGlobal_Library> m_lib;
};

TEST_F(SharedRoutines, ServerTimeComesFromTheServerClock)
{
    // Moved back five seconds because a server time cut to whole seconds can lie just before the
    // local one; the upper limit below has the same slack.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-5);
    const QDateTime server = GetDataHoraServidor();
    EXPECT_TRUE(server.isValid());
    EXPECT_GE(server, before);
    EXPECT_LE(server, QDateTime::currentDateTime().addSecs(5));
}

TEST_F(SharedRoutines, EachValueGoesToTheColumnOfItsType)
{
    const QDateTime when(QDate(2024, 5, 10), QTime(13, 45, 0));
    const struct
    {
        const char *name;
        Variant value;
        const char *column;
        QVariant expected;
    } cases[] = {
        {"16-bit integer", Variant::fromSmallint(-7), "NUMERO", -7},
        {"32-bit integer", Variant::fromInteger(15), "NUMERO", 15},
        {"single", Variant::fromSingle(2.5f), "NUMERO", 2.5},
        {"double", Variant::fromDouble(6.75), "NUMERO", 6.75},
        {"currency", Variant::fromCurrency(data::Currency::fromDouble(1234.5678)), "NUMERO",
         1234.5678},
        {"byte", Variant::fromByte(200), "NUMERO", 200},
        {"date-time", Variant::fromDate(when), "DATA", when},
        {"8-bit text", Variant::fromAnsiString("SIF-1"), "CARACTER", QStringLiteral("SIF-1")},
        {"UTF-16 text", Variant::fromString(QStringLiteral("Habilitação")), "CARACTER",
         QStringLiteral("Habilitação")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the row of the case before, so that exactly one row is expected after the
        // insert.
        ClearClausulaIn(4);
        AddClausulaIn(4, c.value);
        const auto r = rows(4);
        ASSERT_EQ(r.size(), 1u);
        const QString column = QString::fromLatin1(c.column);
        // Together the three checks require exactly one filled column: the other two must be null,
        // not 0 or empty text.
        EXPECT_EQ(r[0].numero.isValid(), column == u"NUMERO");
        EXPECT_EQ(r[0].data.isValid(), column == u"DATA");
        EXPECT_EQ(r[0].caracter.isValid(), column == u"CARACTER");
        if (column == u"NUMERO")
            EXPECT_NEAR(r[0].numero.toDouble(), c.expected.toDouble(), 1e-9);
        else if (column == u"DATA")
            EXPECT_EQ(r[0].data.toDateTime(), c.expected.toDateTime());
        else
            EXPECT_EQ(r[0].caracter.toString(), c.expected.toString());
    }
}

TEST_F(SharedRoutines, OtherTypesAreRefusedBeforeTheDatabase)
{
    ClearClausulaIn(5);
    // One accepted row to start with: a count that stays at 1 shows that a refused value neither
    // added a row nor cleared the key.
    AddClausulaIn(5, Variant::fromInteger(1));
    // The type decides, not the value: 3 would fit in NUMERO, yet as a Word or Int64 it is
    // refused. An array or by-reference flag on varInteger also makes it a different type.
    const struct
    {
        const char *name;
        Variant value;
    } cases[] = {
        {"empty", Variant()},
        {"null", Variant::null()},
        {"boolean", Variant::fromBoolean(true)},
        {"OLE string", Variant::fromOleStr(QStringLiteral("x"))},
        {"signed 8-bit", Variant::fromShortInt(3)},
        {"unsigned 16-bit", Variant::fromWord(3)},
        {"unsigned 32-bit", Variant::fromUInt32(3)},
        {"64-bit", Variant::fromInt64(3)},
        {"unsigned 64-bit", Variant::fromUInt64(3)},
        {"array of integers", Variant::withType(data::varArray | data::varInteger, QVariant(3))},
        {"integer by reference", Variant::withType(data::varByRef | data::varInteger, QVariant(3))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            AddClausulaIn(5, c.value);
            ADD_FAILURE() << "accepted";
        } catch (const db::DatabaseError &) {
            // This handler stands before the one for runtime_error so that a database error is
            // reported as such and not compared with the refusal text.
            ADD_FAILURE() << "reached the database";
        } catch (const std::runtime_error &e) {
            EXPECT_STREQ(e.what(), "Tipo de dado inválido!");
        }
        EXPECT_EQ(rows(5).size(), 1u);
    }
}

TEST_F(SharedRoutines, ClearingRemovesOneKeyAndDuplicatesStay)
{
    ClearClausulaIn(6);
    ClearClausulaIn(7);
    AddClausulaIn(6, Variant::fromInteger(2));
    AddClausulaIn(6, Variant::fromInteger(2));
    AddClausulaIn(7, Variant::fromInteger(12));
    EXPECT_EQ(rows(6).size(), 2u);
    // A membership test still matches each outer row once.
    db::Query q(*m_lib->DBXConnection);
    // Key 6 holds the number 2 twice. A join on NUMERO would count that company twice, whereas IN
    // gives 1.
    q.setSql(QStringLiteral("SELECT COUNT(*) FROM KORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA IN "
                            "(SELECT NUMERO FROM KORVA.CLAUSULA_IN WHERE CHAVE = 6)"));
    q.open();
    EXPECT_EQ(q.field(0).asInteger(), 1);
    q.close();

    ClearClausulaIn(6);
    EXPECT_TRUE(rows(6).empty());
    // Clearing key 6 must leave the row of key 7 alone.
    EXPECT_EQ(rows(7).size(), 1u);
    // A key without rows is cleared without an error.
    EXPECT_NO_THROW(ClearClausulaIn(424242));
}

TEST_F(SharedRoutines, TheLogoIsABitmapOrNothing)
{
    // Only data that really decodes as a BMP gives a logo. A JPEG is refused although it is a
    // picture, and a null, damaged data or a missing company row gives an empty optional, not an
    // exception.
    const struct
    {
        const char *name;
        double company;
        bool logo;
    } cases[] = {
        {"BMP logo", 1, true},
        {"null logo", 2, false},
        {"bytes that only start like a BMP", 3, false},
        {"JPEG logo", 12, false},
        {"company without a row", 77, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        m_lib->SetEmpresa(c.company);
        const auto logo = GetLogotipoEmpresa();
        EXPECT_EQ(logo.has_value(), c.logo);
        if (logo) {
            // Size and corner colour show that the pixels were decoded and not just the format
            // recognised.
            EXPECT_EQ(logo->size(), QSize(6, 4));
            EXPECT_EQ(QColor(logo->pixel(0, 0)), QColor(10, 36, 106));
        }
    }
    // A lost connection is one more way of having no logo.
    m_lib->DBXConnection->close();
    EXPECT_FALSE(GetLogotipoEmpresa().has_value());
}

TEST(SharedRoutinesWithoutModule, NeedTheDataModule)
{
    // ASSERT, because with a pointer still set the calls below would run against that module and
    // prove nothing.
    ASSERT_EQ(Global_Library, nullptr);
    EXPECT_THROW(GetDataHoraServidor(), std::logic_error);
    EXPECT_THROW(ClearClausulaIn(1), std::logic_error);
    // Unlike the two routines above, the logo routine reports a missing module as "no logo" and
    // does not throw.
    EXPECT_FALSE(GetLogotipoEmpresa().has_value());
}

} // namespace
