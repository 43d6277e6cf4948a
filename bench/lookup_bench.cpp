// Cost of one lookup search: the caller's query wrapped with its WHERE line, run with
// the bound search text, and every row copied into the in-memory row set; and of the
// marking buttons over all rows.

#include "db/connection.h"
#include "db/query.h"
#include "hostdb/embeddedserver.h"
#include "hostdb/plantbuilder.h"
#include "lookup/marking.h"
#include "lookup/querytext.h"
#include "lookup/rowset.h"
#include "lookup/searchcondition.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// Used both to create the role and to enable it. SET ROLE appends it without quotes, so it must
// stay a single plain word.
const QString kRole = QStringLiteral("BenchRole1");

// A plant file of the given number of destinations with a session logged in to it. The connection
// is declared after the directory, so it closes before the file is deleted.
struct Plant
{
    QTemporaryDir dir;
    std::unique_ptr<db::Connection> connection;

    explicit Plant(int rows)
    {
        hostdb::installEmbeddedServer();
        const QString path = dir.filePath(QStringLiteral("plant.db"));
        hostdb::CreateOptions options;
        options.kdfIterations = 1000;
        auto builder = hostdb::PlantBuilder::create(
            path, {QStringLiteral("BENCH"), QStringLiteral("bench-pw"), kRole}, options);
        // One transaction for all the rows, rather than a commit for each of up to 5000 inserts.
        builder.begin();
        for (int i = 1; i <= rows; ++i) {
            // Every seventh destination is inactive: of 100 rows 14 have ATIVO 0, which leaves 86
            // for the search below.
            builder.exec(
                QStringLiteral(
                    "INSERT INTO KORVA_PEC.DESTINO_ABATE (ID_DESTINO_ABATE, SIGLA, "
                    "DESCRICAO, TIPO_DESTINO, PRIORIDADE, ATIVO) VALUES (?, ?, ?, 'P', ?, ?)"),
                {i, QStringLiteral("D%1").arg(i), QStringLiteral("Destino número %1").arg(i), i,
                 i % 7 == 0 ? 0 : 1});
        }
        builder.commit();
        builder.close();
        connection = std::make_unique<db::Connection>(QStringLiteral("LookupBench"));
        connection->params().setValue(QStringLiteral("Database"), path);
        connection->params().setValue(QStringLiteral("User_Name"), QStringLiteral("BENCH"));
        connection->params().setValue(QStringLiteral("Password"), QStringLiteral("bench-pw"));
        connection->open();
        db::Query role(*connection);
        role.setSql(QStringLiteral("SET ROLE KORVA_USER IDENTIFIED BY ") + kRole);
        role.execute();
    }
};

// One plant for each row count, kept because the library may call a benchmark several times while
// it settles the number of iterations. The reference stays valid as the map grows.
Plant &plant(int rows)
{
    static std::map<int, std::unique_ptr<Plant>> plants;
    auto &p = plants[rows];
    if (!p)
        p = std::make_unique<Plant>(rows);
    return *p;
}

void BM_SearchIntoRowSet(benchmark::State &state)
{
    Plant &p = plant(int(state.range(0)));
    // The search names its column by the alias given here, so the two spellings must agree.
    const QString sql = QStringLiteral(
        "select 0 SEL, d.sigla \"Destino\", d.descricao \"Descrição\", d.ativo "
        "from korva_pec.destino_abate d where d.tipo_destino = 'P' order by prioridade");
    for (auto _ : state) {
        // Built anew on every pass, so that wrapping the query counts in the search's cost.
        lookup::QueryText text = lookup::QueryText::multiSelection(sql);
        const auto condition =
            lookup::buildSearchCondition(QStringLiteral("Descrição"), lookup::CaseMode::Upper,
                                         QStringLiteral("Contendo"), QString());
        text.setWhere(condition.whereLine, condition.value);
        // This line begins with AND and continues the WHERE line, so it must come after setWhere.
        text.appendLine(QStringLiteral("AND \"ATIVO\" = 1"));
        db::Query query(*p.connection);
        text.applyTo(query);
        lookup::RowSet rows;
        rows.load(query);
        benchmark::DoNotOptimize(rows.rowCount());
    }
    // Counts the rows in the table, not those returned: 100 a pass, although the ATIVO filter
    // leaves at most 86.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SearchIntoRowSet)->Arg(100)->Arg(5000)->Unit(benchmark::kMillisecond);

// Works on rows made in memory, so no database time is included.
void BM_InvertMarks(benchmark::State &state)
{
    const int count = int(state.range(0));
    lookup::RowSet rows;
    std::vector<std::vector<QVariant>> values;
    std::vector<int> shown;
    // Column 0 is the mark, starting at 0, and the list of shown rows names every row, as if no
    // filter hid any.
    for (int i = 0; i < count; ++i) {
        values.push_back({0, QStringLiteral("D%1").arg(i)});
        shown.push_back(i);
    }
    rows.assign({QStringLiteral("SEL"), QStringLiteral("Destino")}, std::move(values));
    for (auto _ : state) {
        // The rows are filled only once, so each pass starts from the marks the previous one left.
        // The result list is new each time and does not grow.
        lookup::applyMarks(rows, 0, shown, lookup::MarkAction::Invert);
        QStringList result;
        lookup::collectSelection(rows, true, 0, -1, result);
        benchmark::DoNotOptimize(result.size());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_InvertMarks)->Arg(5000)->Unit(benchmark::kMicrosecond);

} // namespace
