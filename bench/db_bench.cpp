// Cost of running a typical report query through the Oracle-dialect adapter: a
// UNION ALL of two comma joins with (+) marks, DECODE, NVL and SUBSTR, on a few
// thousand rows.
#include "db/connection.h"
#include "db/oracleadapter.h"
#include "db/query.h"
#include "db/statementcache.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

// The two halves differ only in the BANDA they select, and ABERTURA occurs in both but is set once
// by name. SUBSTR from position 0 is a real dialect difference: Oracle treats 0 as 1 and returns
// FEMEA, where SQLite's own substr would return FEME.
const char *const reportQuery = R"(SELECT /*PRG#8431*/ DISTINCT T.*
FROM (
  SELECT R.ID, L.SEQ || '-' || DECODE(I.BANDA, 1, 'A', 'B') SEQUENCIA, NVL(D.NUMERO, R.BRINCO) NUMERO_DIA,
         SUBSTR(DECODE(R.SEXO, 'F', 'FEMEA', DECODE(R.SEXO, 'M', 'MACHO', '')), 0, 5) SEXO,
         DECODE(I.BANDA, 1, P.PESO1, P.PESO2) PESO_BANDA, NVL(P.PESO1, 0) + NVL(P.PESO2, 0) PESO_TOTAL
    FROM ITEM I, REG R, LOTE L, DIA D, PESAGEM P
   WHERE I.ID_REG = R.ID AND R.ID_LOTE = L.ID AND R.ID_DIA = D.ID (+)
     AND P.ID_LOTE (+) = L.ID AND I.BANDA = 1 AND I.ID_ABERTURA = :ABERTURA
  UNION ALL
  SELECT R.ID, L.SEQ || '-' || DECODE(I.BANDA, 1, 'A', 'B') SEQUENCIA, NVL(D.NUMERO, R.BRINCO) NUMERO_DIA,
         SUBSTR(DECODE(R.SEXO, 'F', 'FEMEA', DECODE(R.SEXO, 'M', 'MACHO', '')), 0, 5) SEXO,
         DECODE(I.BANDA, 1, P.PESO1, P.PESO2) PESO_BANDA, NVL(P.PESO1, 0) + NVL(P.PESO2, 0) PESO_TOTAL
    FROM ITEM I, REG R, LOTE L, DIA D, PESAGEM P
   WHERE I.ID_REG = R.ID AND R.ID_LOTE = L.ID AND R.ID_DIA = D.ID (+)
     AND P.ID_LOTE (+) = L.ID AND I.BANDA = 2 AND I.ID_ABERTURA = :ABERTURA
) T
ORDER BY T.SEQUENCIA)";

// The tables are filled through plain SQLite, and only then does the adapter's connection open the
// file. The directory is declared first so that it is destroyed last, after the connection.
struct Plant
{
    QTemporaryDir dir;
    db::Connection connection;

    // Pass a multiple of 20. With 3010, carcasses 3001 to 3010 would belong to lot 151, while the
    // loop creates only 150 lots, and the query's inner join would lose them.
    explicit Plant(int carcasses)
    {
        const QString path = dir.filePath(QStringLiteral("bench.db"));
        sqlite3 *h = nullptr;
        sqlite3_open(path.toUtf8().constData(), &h);
        // The closing BEGIN puts the thousands of inserts below into one transaction; otherwise
        // SQLite would commit each statement by itself, which is far slower.
        sqlite3_exec(h, R"(
            CREATE TABLE LOTE(ID NUMBER, SEQ NUMBER(4));
            CREATE TABLE REG(ID NUMBER, ID_LOTE NUMBER, ID_DIA NUMBER, SEXO CHAR(1), BRINCO VARCHAR2(20));
            CREATE TABLE DIA(ID NUMBER PRIMARY KEY, NUMERO VARCHAR2(20));
            CREATE TABLE PESAGEM(ID_LOTE NUMBER, PESO1 NUMBER(10,2), PESO2 NUMBER(10,2));
            CREATE TABLE ITEM(ID_ABERTURA NUMBER, ID_REG NUMBER, BANDA NUMBER(1));
            CREATE INDEX ITEM_ABERTURA ON ITEM(ID_ABERTURA);
            CREATE INDEX REG_ID ON REG(ID);
            CREATE INDEX LOTE_ID ON LOTE(ID);
            CREATE INDEX PESAGEM_LOTE ON PESAGEM(ID_LOTE);
            BEGIN;)", nullptr, nullptr, nullptr);
        for (int lot = 1; lot <= carcasses / 20; ++lot) {
            sqlite3_exec(h, QStringLiteral("INSERT INTO LOTE VALUES (%1, %1); INSERT INTO PESAGEM VALUES (%1, 120.5, 118.25);")
                                .arg(lot).toUtf8().constData(), nullptr, nullptr, nullptr);
        }
        for (int r = 1; r <= carcasses; ++r) {
            // Carcass 21, for example, goes to lot 2 and opening 1, is marked F, and has no ID_DIA
            // because 21 divides by 3. The outer join keeps it, and NVL then shows its BRINCO,
            // B21, instead of a DIA number. Its two ITEM rows are the two halves.
            const QString sql = QStringLiteral(
                "INSERT INTO REG VALUES (%1, %2, %3, '%4', 'B%1'); INSERT INTO DIA VALUES (%1, 'D%1');"
                "INSERT INTO ITEM VALUES (%5, %1, 1); INSERT INTO ITEM VALUES (%5, %1, 2);")
                                    .arg(r).arg((r - 1) / 20 + 1).arg(r % 3 ? QString::number(r) : QStringLiteral("NULL"))
                                    .arg(r % 2 ? QLatin1Char('F') : QLatin1Char('M')).arg(r % 10);
            sqlite3_exec(h, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
        }
        // ANALYZE stores the statistics SQLite's planner uses to choose among the indexes.
        sqlite3_exec(h, "COMMIT; ANALYZE;", nullptr, nullptr, nullptr);
        sqlite3_close(h);
        connection.params().setValue(QStringLiteral("Database"), path);
        connection.open();
    }
};

Plant &plant()
{
    // 3000 carcasses, 6000 half-carcass items in ten chamber openings.
    static Plant p(3000);
    return p;
}

// Needs no database: this is the translation's own share of the uncached run below.
void BM_Translate(benchmark::State &state)
{
    const QString text = QString::fromUtf8(reportQuery);
    for (auto _ : state)
        benchmark::DoNotOptimize(db::translateOracle(text));
}
BENCHMARK(BM_Translate)->Unit(benchmark::kMicrosecond);

// Every run translates and prepares afresh (a new text each time).
void BM_TranslatePrepareExecute(benchmark::State &state)
{
    Plant &p = plant();
    int serial = 0;
    qint64 rows = 0;
    for (auto _ : state) {
        p.connection.statementCache().clear();
        db::Query q(p.connection);
        q.setSql(QString::fromUtf8(reportQuery) + QStringLiteral("\n/* run %1 */").arg(++serial));
        // The remainder runs over the openings 0 to 9 that the plant fills. Each has 300 carcasses
        // with two halves, so every run should return 600 rows; DISTINCT removes none, as the ID
        // and the band letter tell them apart.
        q.param(QStringLiteral("ABERTURA")).setFloat(serial % 10);
        q.open();
        rows += q.recordCount();
    }
    state.counters["rows/run"] = benchmark::Counter(double(rows) / double(state.iterations()));
}
BENCHMARK(BM_TranslatePrepareExecute)->Unit(benchmark::kMillisecond);

// The same text again on the connection: cached translation, reused statement.
void BM_ExecuteCached(benchmark::State &state)
{
    Plant &p = plant();
    int serial = 0;
    qint64 rows = 0;
    for (auto _ : state) {
        db::Query q(p.connection);
        q.setSql(QString::fromUtf8(reportQuery));
        // Only the bound value changes, over the same openings as in the uncached benchmark, so
        // the difference between the two times is what translating and preparing cost.
        q.param(QStringLiteral("ABERTURA")).setFloat(++serial % 10);
        q.open();
        rows += q.recordCount();
    }
    state.counters["rows/run"] = benchmark::Counter(double(rows) / double(state.iterations()));
}
BENCHMARK(BM_ExecuteCached)->Unit(benchmark::kMillisecond);

} // namespace
