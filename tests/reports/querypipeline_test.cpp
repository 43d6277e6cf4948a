/*
 * Prints a small master-detail report from two live queries and checks the texts that land on the
 * page. The fixture builds an SQLite file, opens a connection on it and gives each query a
 * pipeline, one for the outer report and one for the sub-report. While the report runs, the detail
 * band's handler binds the current order's ID and re-opens the item query, so the two queries
 * advance in step. The tests then cover formatting, the values read past the last row, a second
 * run, and errors thrown inside the handler.
 */
#include "tests/engine/testreports.h"

#include "reports/querypipeline.h"

#include "db/connection.h"
#include "db/errors.h"
#include "db/query.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <sqlite3.h>

using namespace engine;
using reports::QueryPipeline;

namespace {

// Master-detail over a real SQLite file: the detail query is re-opened for every master
// row by the band's handler, as the reports do.
struct QueryReport : testing::Test
{
    // The file is written and closed through the raw SQLite handle before the connection opens it,
    // so the rows are committed first. The queries get their SQL here but are not opened: the
    // first run does that.
    void SetUp() override
    {
        // A plain database file, not a plant: no plant session on it, whatever suite ran before.
        db::setEmbeddedServer(nullptr);
        path = dir.filePath("orders.db");
        sqlite3 *handle = nullptr;
        ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &handle), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(handle,
                               "CREATE TABLE ORDERS(ID NUMBER(10), NAME VARCHAR2(30), DATA DATE);"
                               "CREATE TABLE ITEMS(ORDER_ID NUMBER(10), PESO NUMBER(10,3));"
                               "INSERT INTO ORDERS VALUES (1, 'Primeira', '2024-03-07');"
                               "INSERT INTO ORDERS VALUES (2, 'Segunda', '2024-03-08');"
                               "INSERT INTO ITEMS VALUES (1, 1234.5);"
                               "INSERT INTO ITEMS VALUES (1, -2.25);"
                               "INSERT INTO ITEMS VALUES (2, 10);",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(handle);
        connection.setDriverId("Ora");
        connection.params().setValue("Database", path);
        connection.open();

        orders.setSql("SELECT ID, NAME, DATA FROM ORDERS ORDER BY ID");
        items.setSql("SELECT PESO FROM ITEMS WHERE ORDER_ID = :ID ORDER BY PESO DESC");
        report.setPipeline(&master);
        report.setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
        Band &detail = report.addBand(BandKind::Detail, 6);
        // Runs before the band prints an order. The item query must be closed and re-opened after
        // the parameter changes, or the sub-report would print the previous order's items.
        detail.beforePrint = [this] {
            items.close();
            items.param("ID").setFloat(orders.fieldByName("ID").asFloat());
            items.open();
        };
        auto *name = detail.add<DataText>("txtName");
        name->setGeometry(0, 0, 40, 5);
        name->setFieldName("name"); // any case
        auto *date = detail.add<DataText>("txtData");
        date->setGeometry(50, 0, 30, 5);
        date->setFieldName("DATA");
        date->setDisplayFormat("dd/mm/yyyy");
        auto *sub = detail.add<SubReport>("subItems");
        sub->setGeometry(0, 6, 100, 0);
        sub->report().setPipeline(&itemPipeline);
        Band &row = sub->report().addBand(BandKind::Detail, 5);
        auto *weight = row.add<DataText>("txtPeso");
        weight->setGeometry(0, 0, 30, 5);
        weight->setFieldName("PESO");
        weight->setDisplayFormat("#,0.000;-#,0.000");
        // The summary prints after the last order, when the master is already at its end, so its
        // two fields show what the pipeline answers there.
        Band &summary = report.addBand(BandKind::Summary, 5);
        auto *last = summary.add<DataText>("txtLast"); // past the end: the last row
        last->setGeometry(0, 0, 40, 5);
        last->setFieldName("NAME");
        auto *lastDate = summary.add<DataText>("txtLastData");
        lastDate->setGeometry(50, 0, 30, 5);
        lastDate->setFieldName("DATA");
        lastDate->setDisplayFormat("dd/mm/yyyy");
    }

    void TearDown() override { db::setEmbeddedServer(previousServer); }

    QStringList texts(const Page &page, const QString &element)
    {
        QStringList out;
        for (const Primitive *item : page.findElement(element))
            out << item->text;
        return out;
    }

    // Read while the fixture is constructed, before SetUp clears the embedded server, so TearDown
    // can put back what an earlier suite had installed.
    const std::shared_ptr<db::EmbeddedServer> previousServer = db::embeddedServer();
    QTemporaryDir dir;
    QString path;
    // Declaration order matters: the queries are built on the connection and the pipelines on the
    // queries, and destruction runs in reverse.
    db::Connection connection{"EngineQueryPipeline"};
    db::Query orders{connection};
    db::Query items{connection};
    QueryPipeline master{"orders", orders};
    QueryPipeline itemPipeline{"items", items};
    Report report;
};

TEST_F(QueryReport, PrintsTheRowsOfEachQueryWithTheirFormats)
{
    const std::vector<Page> pages = generateAll(report);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(texts(pages[0], "txtName"), QStringList({"Primeira", "Segunda"}));
    EXPECT_EQ(texts(pages[0], "txtData"), QStringList({"07/03/2024", "08/03/2024"}));
    // The sub-report's rows of both orders follow one another: order 1 gives 1234.5 and -2.25 by
    // descending weight, then order 2 gives 10. The Brazilian locale turns 1234.5 into
    // "1.234,500".
    EXPECT_EQ(texts(pages[0], "txtPeso"), QStringList({"1.234,500", "-2,250", "10,000"}));
    EXPECT_EQ(texts(pages[0], "txtLast"), QStringList({"Segunda"}));
    EXPECT_EQ(texts(pages[0], "txtLastData"), QStringList({"08/03/2024"}));
}

TEST_F(QueryReport, PastTheEndTheLastRowAnswersWithItsTypedValues)
{
    std::map<QString, QVariant> inRow; // as the fields read on the last row
    Band &detail = *report.band(BandKind::Detail);
    const auto reopenItems = detail.beforePrint;
    // Wraps the fixture's handler instead of replacing it, since the items must still be
    // re-opened. Each order overwrites the map, so after the run it holds the values of order 2.
    detail.beforePrint = [&] {
        reopenItems();
        for (const char *field : {"ID", "NAME", "DATA"})
            inRow[field] = master.value(field);
    };
    generateAll(report);
    ASSERT_TRUE(master.eof());
    for (const auto &[field, value] : inRow) {
        SCOPED_TRACE(field.toStdString());
        EXPECT_EQ(master.value(field).metaType(), value.metaType());
        EXPECT_EQ(master.value(field), value);
    }
    EXPECT_EQ(inRow["DATA"].toDate(), QDate(2024, 3, 8));
    // SQLite keeps the date as text, so a value that came back as a string would show that the
    // column's declared type was lost.
    EXPECT_NE(inRow["DATA"].metaType().id(), QMetaType::QString);
}

TEST_F(QueryReport, ASecondRunReadsTheQueryAgainFromItsFirstRow)
{
    generateAll(report);
    db::Query insert(connection);
    insert.setSql("INSERT INTO ORDERS VALUES (3, 'Terceira', '2024-03-09')");
    insert.execute();
    orders.close(); // as the report's owner does before starting it again
    const std::vector<Page> pages = generateAll(report);
    EXPECT_EQ(texts(pages.at(0), "txtName"), QStringList({"Primeira", "Segunda", "Terceira"}));
}

TEST_F(QueryReport, DatabaseErrorsFromHandlersLeaveTheGenerator)
{
    // The statement fails when the handler opens it, in the middle of the run, and the exception
    // has to pass through generateAll to the caller.
    items.setSql("SELECT PESO FROM NO_SUCH_TABLE WHERE ORDER_ID = :ID");
    EXPECT_THROW(generateAll(report), db::DatabaseError);
}

} // namespace
