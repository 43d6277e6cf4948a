/*
 * Turns fixed arrays of rows, each pairing a query column with a JSON key and a value kind, into
 * heap-allocated lookup tables reached through global pointers. The arrays are plain constant
 * data; createFieldMaps() passes them one by one to build(), which copies every row into an entry
 * owned by its table. The pointers own the tables, and releaseFieldMaps() frees them and sets the
 * pointers back to null. Both functions work on the same eight globals, so a new map needs its
 * array, its pointer, a line in each function and an extern declaration in the header.
 */
#include "integration/mapeamentodadosparajson.h"

#include <utility>

// Constant initialisation sets these to null before any dynamic initialiser runs, so the release
// at the start of the first createFieldMaps() finds only nulls. Code that keeps a copy of one of
// these pointers holds a dangling address after a rebuild or a release.
FieldMapTable *MapeamentoEscalaAbate = nullptr;
FieldMapTable *MapeamentoNotaFiscalProdutor = nullptr;
FieldMapTable *MapeamentoCarcaca = nullptr;
FieldMapTable *MapeamentoPesagemLote = nullptr;
FieldMapTable *MapeamentoPesagem = nullptr;
FieldMapTable *MapeamentoCarcacaLote = nullptr;
FieldMapTable *MapeamentoLoteFornecedor = nullptr;
FieldMapTable *MapeamentoLadoCarcaca = nullptr;

namespace {

// Holds only literal pointers and an enum, so the arrays need no construction at load; QString
// objects come into being only in build().
struct Row
{
    // Lookups ignore letter case, so the upper-case and lower-case spellings in the arrays match a
    // result column equally well.
    const char *column;
    const char *api;
    // The kind belongs to the pairing, not to the column: SEQUENCIA is tpString under
    // nr_escala_abate but tpInteger under in_nr_sequencial in the weighing maps.
    TJSONTipoCampo kind;
};

// A single blank names a JSON key that no result column feeds.

const Row kMapeamentoEscalaAbate[] = {
    {"NUMERO_ORDEM_PRODUCAO", "nr_op", TJSONTipoCampo::tpString},
    {"DATA_ABATE", "dt_abate", TJSONTipoCampo::tpDate},
    {"CNPJ_FRIGORIFICO", "cnpj_emp_destino", TJSONTipoCampo::tpString},
    {"PROPRIEDADE_RURAL", "faz_nome", TJSONTipoCampo::tpString},
    {"NUMERO_CAR", "faz_num_car", TJSONTipoCampo::tpString},
    {"INCRA", "faz_num_incra", TJSONTipoCampo::tpString},
    {" ", "faz_num_lar_lau", TJSONTipoCampo::tpString},
    {" ", "faz_num_licenca_ambiental", TJSONTipoCampo::tpString},
    {" ", "faz_num_licenca_operacao", TJSONTipoCampo::tpString},
    {"NIRF", "faz_num_nirf", TJSONTipoCampo::tpString},
    {" ", "faz_num_sisbov", TJSONTipoCampo::tpString},
    {"PROPRIEDADE_ENDERECO", "faz_endereco", TJSONTipoCampo::tpString},
    {"PROPRIEDADE_CIDADE", "faz_cidade", TJSONTipoCampo::tpString},
    {"PROPRIEDADE_ESTADO", "faz_estado", TJSONTipoCampo::tpString},
    {"PROPRIEDADE_CEP", "faz_cep", TJSONTipoCampo::tpString},
    {"ID_LOTE_ECOTRACE", "nr_lote_abate", TJSONTipoCampo::tpString},
    {"SEQUENCIA", "nr_escala_abate", TJSONTipoCampo::tpString},
    {"SEQUENCIA_INICIAL_LOTE", "nr_seq_abate", TJSONTipoCampo::tpString},
    {"CURRAIS", "nr_currais", TJSONTipoCampo::tpString},
    {"SIGLA", "mercado", TJSONTipoCampo::tpString},
    {"QUANTIDADE", "qtde", TJSONTipoCampo::tpInteger},
    {"ESPECIE", "tipo_animal", TJSONTipoCampo::tpString},
    {"GTAS", "gtas", TJSONTipoCampo::tpString},
    {"NOME_PRODUTOR", "prod_nome_razaosocial", TJSONTipoCampo::tpString},
    {"CNPJ_PROPRIEDADE", "prod_cpf_cnpj", TJSONTipoCampo::tpString},
    {"INSCRICAO_PRODUTOR", "prod_num_ie", TJSONTipoCampo::tpString},
    {"NUMERO_RG", "prod_rg", TJSONTipoCampo::tpString},
    {"RG_ORGAO_EMISSOR", "prod_rg_orgaoemissor", TJSONTipoCampo::tpString},
    {"DATA_NASCIMENTO_FORNECEDOR", "prod_dt_nascimento", TJSONTipoCampo::tpDate},
    {"ENDERECO", "prod_endereco", TJSONTipoCampo::tpString},
    {"CIDADE", "prod_cidade", TJSONTipoCampo::tpString},
    {"UF", "prod_estado", TJSONTipoCampo::tpString},
    {"CEP", "prod_cep", TJSONTipoCampo::tpString},
    {"E_MAIL", "prod_email", TJSONTipoCampo::tpString},
    {" ", "dt_alteracao_escala", TJSONTipoCampo::tpDate},
    {"NUMERO_MONITORAMENTO_TAC", "id_monitoramento", TJSONTipoCampo::tpString},
};

// None of these keys carries a prefix, unlike the in_ and v_ keys of the maps below.
const Row kMapeamentoNotaFiscalProdutor[] = {
    {"CHAVE_ACESSO", "chave", TJSONTipoCampo::tpString},
    {"NUMERO_NOTA_FISCAL_PRODUTOR", "numero", TJSONTipoCampo::tpString},
    {"SERIE", "serie", TJSONTipoCampo::tpString},
};

// The key is not always "in_" plus the column: id_contusao goes to in_flag_contusao,
// id_escala_abate to in_nr_escala_abate, and in_dif keeps its name. Identifiers also differ in
// kind, with id_destino_mercado numeric and id_empresa_abate a string.
const Row kMapeamentoCarcaca[] = {
    {"id_acabamento", "in_id_acabamento", TJSONTipoCampo::tpInteger},
    {"id_conformacao", "in_id_conformacao", TJSONTipoCampo::tpInteger},
    {"id_contusao", "in_flag_contusao", TJSONTipoCampo::tpInteger},
    {"data_abate", "in_dt_abate", TJSONTipoCampo::tpDate},
    {"id_destino_abate", "in_id_destino_abate", TJSONTipoCampo::tpInteger},
    {"id_destino_mercado", "in_id_destino_mercado", TJSONTipoCampo::tpNumeric},
    {"st_genero_animal", "in_st_genero_animal", TJSONTipoCampo::tpString},
    {"st_forn_cpf_cnpj", "in_st_forn_cpf_cnpj", TJSONTipoCampo::tpString},
    {"id_escala_abate", "in_nr_escala_abate", TJSONTipoCampo::tpInteger},
    {"id_empresa_abate", "in_id_empresa_abate", TJSONTipoCampo::tpString},
    {"st_forn_ie", "in_st_forn_ie", TJSONTipoCampo::tpString},
    {"id_status_integracao", "in_id_status_integracao", TJSONTipoCampo::tpInteger},
    {"nr_banda", "in_nr_banda", TJSONTipoCampo::tpInteger},
    {"id_maturidade", "in_id_maturidade", TJSONTipoCampo::tpInteger},
    {"nr_lote_abate", "in_nr_lote_abate", TJSONTipoCampo::tpString},
    {"id_raca", "in_id_raca", TJSONTipoCampo::tpInteger},
    {"nr_sequencial", "in_nr_sequencial", TJSONTipoCampo::tpInteger},
    {"nr_sequencial_final", "in_nr_sequencial_final", TJSONTipoCampo::tpInteger},
    {"st_sisbov", "in_st_sisbov", TJSONTipoCampo::tpString},
    {"st_chip", "in_st_chip", TJSONTipoCampo::tpString},
    {"peso", "in_peso", TJSONTipoCampo::tpNumeric},
    {"in_dif", "in_dif", TJSONTipoCampo::tpString},
    {"cod_barra_ind", "in_cod_barra_ind", TJSONTipoCampo::tpString},
};

// The four rows of kMapeamentoPesagem plus the lot; a change to a shared row has to be made in
// both arrays.
const Row kMapeamentoPesagemLote[] = {
    {"DATA_ABATE", "in_dt_abate", TJSONTipoCampo::tpDate},
    {"SEQUENCIA", "in_nr_sequencial", TJSONTipoCampo::tpInteger},
    {"CARCACA", "in_nr_banda", TJSONTipoCampo::tpInteger},
    {"PESO", "in_peso", TJSONTipoCampo::tpNumeric},
    {"ID_LOTE_ECOTRACE", "in_nr_lote_abate", TJSONTipoCampo::tpString},
};

const Row kMapeamentoPesagem[] = {
    {"DATA_ABATE", "in_dt_abate", TJSONTipoCampo::tpDate},
    {"SEQUENCIA", "in_nr_sequencial", TJSONTipoCampo::tpInteger},
    {"CARCACA", "in_nr_banda", TJSONTipoCampo::tpInteger},
    {"PESO", "in_peso", TJSONTipoCampo::tpNumeric},
};

// The same pairings as kMapeamentoPesagemLote without the weight.
const Row kMapeamentoCarcacaLote[] = {
    {"DATA_ABATE", "in_dt_abate", TJSONTipoCampo::tpDate},
    {"SEQUENCIA", "in_nr_sequencial", TJSONTipoCampo::tpInteger},
    {"CARCACA", "in_nr_banda", TJSONTipoCampo::tpInteger},
    {"ID_LOTE_ECOTRACE", "in_nr_lote_abate", TJSONTipoCampo::tpString},
};

// Keys start with v_ here, and some names change beyond the prefix: st_forn_ie becomes v_forn_ie
// and forn_nfs becomes v_forn_nfes.
const Row kMapeamentoLoteFornecedor[] = {
    {"data_abate", "v_dt_abate", TJSONTipoCampo::tpDate},
    {"st_forn_cpf_cnpj", "v_forn_cpf_cnpj", TJSONTipoCampo::tpString},
    {"st_forn_ie", "v_forn_ie", TJSONTipoCampo::tpString},
    {"forn_nfs", "v_forn_nfes", TJSONTipoCampo::tpString},
    {"nr_lote_abate", "v_nr_lote_abate", TJSONTipoCampo::tpString},
    {"nr_sequencial", "v_nr_sequencial", TJSONTipoCampo::tpInteger},
    {"nr_sequencial_final", "v_nr_sequencial_final", TJSONTipoCampo::tpInteger},
    {"id_escala_abate", "v_nr_escala_abate", TJSONTipoCampo::tpInteger},
};

// The date column is dt_abate here, not data_abate as in the two other lower-case maps, so the
// queries behind them are not interchangeable.
const Row kMapeamentoLadoCarcaca[] = {
    {"dt_abate", "in_dt_abate", TJSONTipoCampo::tpDate},
    {"nr_sequencial", "in_nr_sequencial", TJSONTipoCampo::tpInteger},
    {"nr_lote_abate", "in_nr_lote_abate", TJSONTipoCampo::tpString},
    {"nr_lado", "in_nr_lado", TJSONTipoCampo::tpInteger},
};

// Taking the array by reference lets the compiler deduce N, so rows can be added without keeping a
// count. The caller owns the returned table.
template <std::size_t N> FieldMapTable *build(const Row (&rows)[N])
{
    auto *table = new FieldMapTable;
    for (const Row &row : rows) {
        // Array order becomes index order, and the blank-named rows rely on it: find(" ") returns
        // only the first of them, faz_num_lar_lau at index 6, so the others are reached by index.
        // fromLatin1 reads one character per byte, which suits names kept to ASCII.
        table->add(std::make_unique<TDeDadosParaJSON>(QString::fromLatin1(row.column),
                                                      QString::fromLatin1(row.api), row.kind));
    }
    return table;
}

} // namespace

namespace integration {

void createFieldMaps()
{
    // Frees the tables of an earlier call first; otherwise the assignments below would overwrite
    // their only owning pointers.
    releaseFieldMaps();
    MapeamentoEscalaAbate = build(kMapeamentoEscalaAbate);
    MapeamentoNotaFiscalProdutor = build(kMapeamentoNotaFiscalProdutor);
    MapeamentoCarcaca = build(kMapeamentoCarcaca);
    MapeamentoPesagemLote = build(kMapeamentoPesagemLote);
    MapeamentoPesagem = build(kMapeamentoPesagem);
    MapeamentoCarcacaLote = build(kMapeamentoCarcacaLote);
    MapeamentoLoteFornecedor = build(kMapeamentoLoteFornecedor);
    MapeamentoLadoCarcaca = build(kMapeamentoLadoCarcaca);
}

void releaseFieldMaps()
{
    // exchange nulls the global before delete runs, so the pointer never holds a freed address and
    // a repeated call deletes null, which does nothing. Deleting a table also destroys its
    // entries, held by unique_ptr.
    delete std::exchange(MapeamentoEscalaAbate, nullptr);
    delete std::exchange(MapeamentoNotaFiscalProdutor, nullptr);
    delete std::exchange(MapeamentoCarcaca, nullptr);
    delete std::exchange(MapeamentoPesagemLote, nullptr);
    delete std::exchange(MapeamentoPesagem, nullptr);
    delete std::exchange(MapeamentoCarcacaLote, nullptr);
    delete std::exchange(MapeamentoLoteFornecedor, nullptr);
    delete std::exchange(MapeamentoLadoCarcaca, nullptr);
}

} // namespace integration
