/*
 * Checks that text typed into a lookup search travels beside the SQL as a value and does not
 * become part of it. The helper follows the whole path: a QueryText takes the where line and value
 * of a SearchCondition, fills a db::Query, and a RowSet loads the result. PlantTest supplies a new
 * database with six destinations for each test, so expected codes and row counts are fixed.
 */
#include "lookup/querytext.h"
#include "lookup/rowset.h"
#include "lookup/searchcondition.h"

#include "lookupfixture.h"

using namespace lookup;
using namespace lookuptest;

namespace {

class SearchText : public PlantTest
{
protected:
    /// Runs a search the way the dialogs build it and returns the codes found.
    QStringList search(const QString &sql, const QString &column, const QString &op,
                       const QString &text, QString *statement = nullptr)
    {
        QueryText query = QueryText::multiSelection(sql);
        const SearchCondition condition = buildSearchCondition(column, CaseMode::Exact, op, text);
        query.setWhere(condition.whereLine, condition.value);
        db::Query run(connection());
        query.applyTo(run);
        if (statement)
            *statement = run.sqlText();
        RowSet rows;
        rows.load(run);
        // Column 0 is the SEL mark, so the code is in column 1.
        QStringList codes;
        for (int row = 0; row < rows.rowCount(); ++row)
            codes.append(rows.text(row, 1));
        return codes;
    }
};

TEST_F(SearchText, CannotChangeTheStatement)
{
    struct Case
    {
        const char *op;
        const char *text;
        QStringList expected;
    } cases[] = {
        {"=", "SIF", {"SIF"}},
        {"=", "x' OR '1'='1", {}},
        {"=", "SIF' --", {}},
        {"=", "SIF /* x */", {}},
        {"Contendo", "'; DELETE FROM korva_pec.destino_abate; --", {}},
        {"Contendo", "\") OR (\"Destino\" IS NOT NULL", {}},
        {"<>", "'' OR 1=1", {"SIF", "UE", "CHN", "USA", "RUS"}},
        {"Iniciado", ":OUTRO", {}},
        // LIKE wildcards typed by the user keep their meaning.
        {"Iniciado", "S%", {"SIF"}},
        {"Iniciado", "U_", {"UE", "USA"}},
        {"=", "U_", {}},
    };
    // Only five of the six destinations have type 'P'. HAL turning up in a result would mean that
    // the typed text had got past this condition.
    const QString sql = QStringLiteral("select 0 SEL, d.sigla \"Destino\" from "
                                       "korva_pec.destino_abate d where d.tipo_destino = 'P'");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        QString statement;
        EXPECT_EQ(search(sql, QStringLiteral("Destino"), QString::fromUtf8(c.op),
                         QString::fromUtf8(c.text), &statement),
                  c.expected);
        // The right rows alone do not prove how the text travelled, so the statement itself is
        // searched for it.
        EXPECT_FALSE(statement.contains(QString::fromUtf8(c.text)));
    }
    // All six rows are still there after the case whose text contains a DELETE.
    EXPECT_EQ(column(QStringLiteral("select count(*) from korva_pec.destino_abate")),
              QStringList({"6"}));
}

TEST_F(SearchText, ColumnNamesGoInAsQuotedIdentifiers)
{
    // A caption with a double quote in it is still one identifier.
    const QString sql = QStringLiteral("select 0 SEL, d.sigla \"Si\"\"gla\" from "
                                       "korva_pec.destino_abate d where d.tipo_destino = 'P'");
    EXPECT_EQ(search(sql, QStringLiteral("Si\"gla"), QStringLiteral("="), QStringLiteral("UE")),
              QStringList({"UE"}));
    // Quoted as a whole, this caption names a column that does not exist, so an error is the right
    // outcome; a list of codes would mean that part of it was read as a condition.
    EXPECT_THROW(
        search(sql, QStringLiteral("Si\") OR (1=1"), QStringLiteral("="), QStringLiteral("UE")),
        db::DatabaseError);
}

} // namespace
