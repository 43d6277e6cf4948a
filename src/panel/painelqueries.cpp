#include "panel/painelqueries.h"

namespace panel::sql {

// The half carcasses read, as report R10's anomaly tally finds them on one line-day:
// items of the openings in active chambers of type 'C', the carcass passing the
// situation and the lists, the habilitation of side B taken from its own pH destination.
#define R10_PAINEL_LEITURAS                                                                        \
    "  FROM KORVA_PEC.HISTORICO_ABERTURA_CAMARA H,\n"                                              \
    "       KORVA_PEC.HISTORICO_ABERTURA_CAMARA_ITEM HI,\n"                                        \
    "       KORVA_PEC.REGISTRO_ABATE R,\n"                                                         \
    "       KORVA_PEC.LOTE_ABATE LO,\n"                                                            \
    "       KORVA_PEC.DESTINO_ABATE DA,\n"                                                         \
    "       KORVA_MAT.CAMARA C"
#define R10_PAINEL_CONDICOES                                                                       \
    " WHERE H.ID_LINHA_PRODUCAO IN (SELECT NUMERO FROM KORVA.CLAUSULA_IN WHERE CHAVE = "           \
    "{ChaveLinhaPainel})\n"                                                                        \
    "   AND H.DATA_ABATE >= TO_DATE(:DATA_INICIAL,'DD/MM/YYYY')\n"                                 \
    "   AND H.DATA_ABATE <= TO_DATE(:DATA_FINAL,'DD/MM/YYYY')\n"                                   \
    "   AND H.DATA_ABATE IN (SELECT TO_DATE(CARACTER,'DD/MM/YYYY') FROM KORVA.CLAUSULA_IN "        \
    "WHERE CHAVE = {ChaveDiaPainel})\n"                                                            \
    "   AND H.ID_CAMARA = C.ID_CAMARA\n"                                                           \
    "   AND H.ID_HISTORICO_ABERTURA_CAMARA = HI.ID_HISTORICO_ABERTURA_CAMARA\n"                    \
    "   AND R.ID_REGISTRO_ABATE = HI.ID_REGISTRO_ABATE\n"                                          \
    "   AND LO.ID_LOTE_ABATE = R.ID_LOTE_ABATE\n"                                                  \
    "   AND HI.BANDA IN (1, 2)\n"                                                                  \
    "   AND DA.ID_DESTINO_ABATE = DECODE(HI.BANDA, 1, NVL(R.PROCEDENCIA_PH, "                      \
    "LO.ID_DESTINO_ABATE), NVL(NVL(R.PROCEDENCIA_PH_B, R.PROCEDENCIA_PH), "                        \
    "LO.ID_DESTINO_ABATE))\n"                                                                      \
    "   AND (((:SITUACAO = 0) AND (R.RESULTADO_CLASSIFICACAO = 'EX')) OR ((:SITUACAO = 1) "        \
    "AND (R.RESULTADO_CLASSIFICACAO <> 'EX')) OR (:SITUACAO = 2))\n"                               \
    "   AND C.ATIVO = 1\n"                                                                         \
    "   AND C.TIPO_CAMARA = 'C'\n"                                                                 \
    "   AND (((:FILTRARCAMARA = 1) AND (C.CODIGO_CAMARA IN (SELECT NUMERO FROM "                   \
    "KORVA.CLAUSULA_IN WHERE CHAVE = {ChaveCamaraPainel}))) OR (:FILTRARCAMARA = 0))\n"            \
    "   AND (((:FILTRARPROCEDENCIA = 1) AND (DA.SIGLA IN (SELECT CARACTER FROM "                   \
    "KORVA.CLAUSULA_IN WHERE CHAVE = {ChaveProcedenciaPainel}))) OR (:FILTRARPROCEDENCIA = 0))\n"  \
    "   AND (((:FILTRARIDADE = 1) AND (R.ID_IDADE IN (SELECT NUMERO FROM KORVA.CLAUSULA_IN "       \
    "WHERE CHAVE = {ChaveIdadePainel}))) OR (:FILTRARIDADE = 0))\n"

// Report R10 finds a day's openings by equality with the day (TO_DATE of its text), so an
// opening whose date carries a time of day is on no day of it. The period is its days,
// each compared just so: a day of the period counts what the same day counts on its own.
// The range before the list is what a server's planner reads to know how many openings
// the period holds, and so how to join their readings.
// The day goes out as text: its type would not survive the union on every backend. The
// columns a branch has no value for hold nulls of the column's type (NULLIF): a bare NULL
// has none, and a server matches the branches' columns one pair of branches at a time.
const char *const Leituras =
    "WITH /*PRG#8431*/ LEITURAS AS (\n"
    // The order's producer and property come with each reading: counted by them, the
    // producers' rows need no second pass over the readings.
    "SELECT H.DATA_ABATE, H.ID_CAMARA, OC.ID_PECUARISTA, OC.ID_PROPRIEDADE_RURAL, "
    "HI.VALOR_PH\n" R10_PAINEL_LEITURAS ",\n"
    "       KORVA_PEC.ORDEM_COMPRA_GADO OC\n" R10_PAINEL_CONDICOES
    "   AND OC.ID_ORDEM_COMPRA_GADO (+) = LO.ID_ORDEM_COMPRA_GADO)\n"
    "SELECT 'D' TABELA, TO_CHAR(DATA_ABATE, 'DD/MM/YYYY') DIA, NULLIF(0, 0) ID_CAMARA,\n"
    "       NULLIF(0, 0) CODIGO_CAMARA,\n"
    "       NULLIF('-', '-') DESCRICAO, NULLIF(0, 0) ID_PECUARISTA,\n"
    "       NULLIF('-', '-') NOME_PECUARISTA, NULLIF(0, 0) ID_PROPRIEDADE_RURAL,\n"
    "       NULLIF('-', '-') NOME_PROPRIEDADE, NULLIF('-', '-') MUNICIPIO, NULLIF('-', '-') UF,\n"
    "       VALOR_PH, COUNT(*) QTDE\n"
    "  FROM LEITURAS\n"
    " GROUP BY DATA_ABATE, VALOR_PH\n"
    "UNION ALL\n"
    // The chamber's code and description join its counts, not every reading.
    "SELECT 'C', NULLIF('-', '-'), C.ID_CAMARA, C.CODIGO_CAMARA, C.DESCRICAO, NULLIF(0, 0),\n"
    "       NULLIF('-', '-'), NULLIF(0, 0), NULLIF('-', '-'), NULLIF('-', '-'), NULLIF('-', '-'),\n"
    "       G.VALOR_PH, G.QTDE\n"
    "  FROM (SELECT ID_CAMARA, VALOR_PH, COUNT(*) QTDE\n"
    "          FROM LEITURAS\n"
    "         GROUP BY ID_CAMARA, VALOR_PH) G,\n"
    "       KORVA_MAT.CAMARA C\n"
    " WHERE C.ID_CAMARA = G.ID_CAMARA\n"
    "UNION ALL\n"
    // The producer is the purchase order's: a lot without one, or an order without a
    // producer or a property, still counts, under a group of its own.
    "SELECT 'P', NULLIF('-', '-'), NULLIF(0, 0), NULLIF(0, 0), NULLIF('-', '-'),\n"
    "       G.ID_PECUARISTA, PE.NOME, G.ID_PROPRIEDADE_RURAL, PR.NOME, PR.MUNICIPIO, PR.UF, "
    "G.VALOR_PH, G.QTDE\n"
    "  FROM (SELECT ID_PECUARISTA, ID_PROPRIEDADE_RURAL, VALOR_PH, COUNT(*) QTDE\n"
    "          FROM LEITURAS\n"
    "         GROUP BY ID_PECUARISTA, ID_PROPRIEDADE_RURAL, VALOR_PH) G,\n"
    "       KORVA_PEC.PECUARISTA PE,\n"
    "       KORVA_PEC.PROPRIEDADE_RURAL PR\n"
    " WHERE PE.ID_PECUARISTA (+) = G.ID_PECUARISTA\n"
    "   AND PR.ID_PROPRIEDADE_RURAL (+) = G.ID_PROPRIEDADE_RURAL";

const char *const LeiturasUmaAUma =
    "SELECT /*PRG#8431*/ H.DATA_ABATE, H.ID_CAMARA, LO.ID_ORDEM_COMPRA_GADO, "
    "HI.VALOR_PH\n" R10_PAINEL_LEITURAS "\n" R10_PAINEL_CONDICOES;

const char *const Camaras =
    "SELECT /*PRG#8431*/ C.ID_CAMARA, C.CODIGO_CAMARA, C.DESCRICAO FROM KORVA_MAT.CAMARA C";

const char *const Ordens =
    "SELECT /*PRG#8431*/ OC.ID_ORDEM_COMPRA_GADO, OC.ID_PECUARISTA, PE.NOME NOME_PECUARISTA,\n"
    "       OC.ID_PROPRIEDADE_RURAL, PR.NOME NOME_PROPRIEDADE, PR.MUNICIPIO, PR.UF\n"
    "  FROM KORVA_PEC.ORDEM_COMPRA_GADO OC,\n"
    "       KORVA_PEC.PECUARISTA PE,\n"
    "       KORVA_PEC.PROPRIEDADE_RURAL PR\n"
    " WHERE PE.ID_PECUARISTA (+) = OC.ID_PECUARISTA\n"
    "   AND PR.ID_PROPRIEDADE_RURAL (+) = OC.ID_PROPRIEDADE_RURAL";

#undef R10_PAINEL_LEITURAS
#undef R10_PAINEL_CONDICOES

} // namespace panel::sql
