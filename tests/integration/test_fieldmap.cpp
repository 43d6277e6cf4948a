/*
 * Checks the eight global field map tables that createFieldMaps builds and releaseFieldMaps takes
 * down. Two table-driven tests use the fixture: one pins the size, ends and inner agreement of
 * each table, the other the lookup by column name. The last test does without the fixture because
 * it calls build and release itself, in unusual orders.
 */
#include "integration/mapeamentodadosparajson.h"

#include <gtest/gtest.h>

namespace {

// Builds the tables anew for each test and releases them afterwards, so no test depends on what
// another left in the globals.
class FieldMapTest : public ::testing::Test
{
protected:
    void SetUp() override { integration::createFieldMaps(); }
    void TearDown() override { integration::releaseFieldMaps(); }
};

struct TableShape
{
    // The address of the global pointer, not its value: the table is fetched when the loop reaches
    // the row, and a null one is reported there.
    FieldMapTable **table;
    const char *name;
    int count;
    const char *firstColumn;
    const char *lastApiKey;
};

TEST_F(FieldMapTest, EveryTableHasItsEntriesInOrder)
{
    const TableShape shapes[] = {
        {&MapeamentoEscalaAbate, "EscalaAbate", 36, "NUMERO_ORDEM_PRODUCAO", "id_monitoramento"},
        {&MapeamentoNotaFiscalProdutor, "NotaFiscalProdutor", 3, "CHAVE_ACESSO", "serie"},
        {&MapeamentoCarcaca, "Carcaca", 23, "id_acabamento", "in_cod_barra_ind"},
        {&MapeamentoPesagemLote, "PesagemLote", 5, "DATA_ABATE", "in_nr_lote_abate"},
        {&MapeamentoPesagem, "Pesagem", 4, "DATA_ABATE", "in_peso"},
        {&MapeamentoCarcacaLote, "CarcacaLote", 4, "DATA_ABATE", "in_nr_lote_abate"},
        {&MapeamentoLoteFornecedor, "LoteFornecedor", 8, "data_abate", "v_nr_escala_abate"},
        {&MapeamentoLadoCarcaca, "LadoCarcaca", 4, "dt_abate", "in_nr_lado"},
    };
    for (const TableShape &s : shapes) {
        SCOPED_TRACE(s.name);
        const FieldMapTable *t = *s.table;
        ASSERT_NE(t, nullptr);
        // Must stop the test on a mismatch: with an empty table the last-entry check below would
        // ask for entry -1.
        ASSERT_EQ(t->count(), s.count);
        EXPECT_EQ(t->name(0), QLatin1String(s.firstColumn));
        EXPECT_EQ(t->entry(t->count() - 1)->NomeColunaAPI(), QLatin1String(s.lastApiKey));
        // The name list and the entries have to stay in step, index by index.
        for (int i = 0; i < t->count(); ++i)
            EXPECT_EQ(t->name(i), t->entry(i)->NomeColunaDataSet());
    }
}

struct Lookup
{
    FieldMapTable **table;
    const char *column;
    const char *apiKey;
    // Checked besides the key because similar columns differ: in Carcaca, id_destino_mercado is
    // tpNumeric but id_destino_abate is tpInteger.
    TJSONTipoCampo kind;
};

TEST_F(FieldMapTest, LookupIgnoresCaseAndFindsTheFirstOfAName)
{
    const Lookup cases[] = {
        // five columns are a single blank: the first one answers
        {&MapeamentoEscalaAbate, " ", "faz_num_lar_lau", TJSONTipoCampo::tpString},
        {&MapeamentoCarcaca, "DATA_ABATE", "in_dt_abate", TJSONTipoCampo::tpDate},
        {&MapeamentoLoteFornecedor, "Nr_Lote_Abate", "v_nr_lote_abate", TJSONTipoCampo::tpString},
        // the same column travels as text in one message and as a number in others
        {&MapeamentoEscalaAbate, "SEQUENCIA", "nr_escala_abate", TJSONTipoCampo::tpString},
        {&MapeamentoPesagemLote, "sequencia", "in_nr_sequencial", TJSONTipoCampo::tpInteger},
        {&MapeamentoPesagem, "SEQUENCIA", "in_nr_sequencial", TJSONTipoCampo::tpInteger},
        {&MapeamentoCarcacaLote, "SEQUENCIA", "in_nr_sequencial", TJSONTipoCampo::tpInteger},
        {&MapeamentoCarcaca, "id_destino_mercado", "in_id_destino_mercado",
         TJSONTipoCampo::tpNumeric},
        {&MapeamentoCarcaca, "id_destino_abate", "in_id_destino_abate", TJSONTipoCampo::tpInteger},
        {&MapeamentoEscalaAbate, "QUANTIDADE", "qtde", TJSONTipoCampo::tpInteger},
    };
    for (const Lookup &c : cases) {
        SCOPED_TRACE(c.column);
        const TDeDadosParaJSON *e = (*c.table)->find(QString::fromLatin1(c.column));
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->NomeColunaAPI(), QLatin1String(c.apiKey));
        EXPECT_EQ(e->TipoDoCampoJSON(), c.kind);
    }
    // Index 6 is the first of the blank columns, the entry that the first case above gets from
    // find.
    EXPECT_EQ(MapeamentoEscalaAbate->indexOf(QStringLiteral(" ")), 6);
    // Only case is ignored: a space does not match the underscore of DATA_ABATE, and a name that
    // is not found gives nullptr.
    EXPECT_EQ(MapeamentoCarcaca->find(QStringLiteral("DATA ABATE")), nullptr);
    EXPECT_EQ(MapeamentoCarcaca->find(QString()), nullptr);
}

TEST(FieldMapLifecycle, ReleaseClearsEveryTableAndBuildingAgainWorks)
{
    integration::createFieldMaps();
    integration::createFieldMaps(); // a rebuild must not leak the first set
    integration::releaseFieldMaps();
    // The list copies the pointers after the release, so t holds what each global contains now.
    for (FieldMapTable *t : {MapeamentoEscalaAbate, MapeamentoNotaFiscalProdutor, MapeamentoCarcaca,
                             MapeamentoPesagemLote, MapeamentoPesagem, MapeamentoCarcacaLote,
                             MapeamentoLoteFornecedor, MapeamentoLadoCarcaca})
        EXPECT_EQ(t, nullptr);
    integration::releaseFieldMaps(); // releasing twice is harmless
    integration::createFieldMaps();
    // Four entries, as in the LadoCarcaca row above: the double release has not spoiled the next
    // build.
    EXPECT_EQ(MapeamentoLadoCarcaca->count(), 4);
    integration::releaseFieldMaps();
}

} // namespace
