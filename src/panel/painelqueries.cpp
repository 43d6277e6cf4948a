#include "panel/painelqueries.h"

#include <QStringList>

namespace panel::sql {

// The half carcasses read, as report R10's anomaly tally finds them on one line-day:
// items of the openings in active chambers of type 'C', the carcass passing the
// situation and the lists, the habilitation of side B taken from its own pH destination.
// The openings' lines and days are each statement's own; these are the openings' items,
#define R10_PAINEL_ITENS                                                                           \
    "   AND H.ID_CAMARA = C.ID_CAMARA\n"                                                           \
    "   AND H.ID_HISTORICO_ABERTURA_CAMARA = HI.ID_HISTORICO_ABERTURA_CAMARA\n"                    \
    "   AND HI.BANDA IN (1, 2)\n"                                                                  \
    "   AND C.ATIVO = 1\n"                                                                         \
    "   AND C.TIPO_CAMARA = 'C'\n"                                                                 \
    "   AND (((:FILTRARCAMARA = 1) AND (C.CODIGO_CAMARA IN (SELECT NUMERO FROM "                   \
    "KORVA.CLAUSULA_IN WHERE CHAVE = {ChaveCamaraPainel}))) OR (:FILTRARCAMARA = 0))\n"
// what their carcasses pass,
#define R10_PAINEL_CARCACA                                                                         \
    "(((:SITUACAO = 0) AND (R.RESULTADO_CLASSIFICACAO = 'EX')) OR ((:SITUACAO = 1) "               \
    "AND (R.RESULTADO_CLASSIFICACAO <> 'EX')) OR (:SITUACAO = 2))\n"                               \
    "   AND (((:FILTRARIDADE = 1) AND (R.ID_IDADE IN (SELECT NUMERO FROM KORVA.CLAUSULA_IN "       \
    "WHERE CHAVE = {ChaveIdadePainel}))) OR (:FILTRARIDADE = 0))\n"
// and the pH destination of the item's side: the carcass's own, else its lot's.
#define R10_PAINEL_DESTINO_PH                                                                      \
    "DECODE(HI.BANDA, 1, NVL(R.PROCEDENCIA_PH, LO.ID_DESTINO_ABATE), "                             \
    "NVL(NVL(R.PROCEDENCIA_PH_B, R.PROCEDENCIA_PH), LO.ID_DESTINO_ABATE))"
#define R10_PAINEL_PROCEDENCIA                                                                     \
    "(((:FILTRARPROCEDENCIA = 1) AND (DA.SIGLA IN (SELECT CARACTER FROM KORVA.CLAUSULA_IN "        \
    "WHERE CHAVE = {ChaveProcedenciaPainel}))) OR (:FILTRARPROCEDENCIA = 0))"

// One pass over the period's readings: the opening first (its lines and days written
// out), then its chamber, items, carcasses, lots and destinations, as explicit joins in
// the order a server joins them (it keeps the written order of explicit joins: the lots
// are hashed with their producers once instead of each reading looking its order up). Report R10
// finds a day's openings by equality with the day, so an opening whose date carries a time of day
// is on no day of it: the period is its days, each compared just so.
static const char *const kLeiturasAgrupadas =
    "SELECT /*PRG#8431*/ G.TABELA, G.DIA, G.ID_CAMARA, C.CODIGO_CAMARA, C.DESCRICAO,\n"
    "       G.ID_PECUARISTA, PE.NOME NOME_PECUARISTA, G.ID_PROPRIEDADE_RURAL,\n"
    "       PR.NOME NOME_PROPRIEDADE, PR.MUNICIPIO, PR.UF, G.VALOR_PH, G.QTDE\n"
    "  FROM (SELECT DECODE(GROUPING(H.DATA_ABATE), 0, 'D',\n"
    "                      DECODE(GROUPING(H.ID_CAMARA), 0, 'C', 'P')) TABELA,\n"
    "               TO_CHAR(H.DATA_ABATE, 'DD/MM/YYYY') DIA, H.ID_CAMARA, LO.ID_PECUARISTA,\n"
    "               LO.ID_PROPRIEDADE_RURAL, HI.VALOR_PH, COUNT(*) QTDE\n"
    "          FROM KORVA_PEC.HISTORICO_ABERTURA_CAMARA H\n"
    "               CROSS JOIN KORVA_MAT.CAMARA C\n"
    "               CROSS JOIN KORVA_PEC.HISTORICO_ABERTURA_CAMARA_ITEM HI\n"
    "               CROSS JOIN KORVA_PEC.REGISTRO_ABATE R\n"
    // The lot with its order's producer, joined once per lot, not per reading. The
    // producer is the purchase order's: a lot without one, or an order without a
    // producer or a property, still counts, under a group of its own.
    "               CROSS JOIN (SELECT LO.ID_LOTE_ABATE, LO.ID_DESTINO_ABATE, OC.ID_PECUARISTA,\n"
    "                                  OC.ID_PROPRIEDADE_RURAL\n"
    "                             FROM KORVA_PEC.LOTE_ABATE LO,\n"
    "                                  KORVA_PEC.ORDEM_COMPRA_GADO OC\n"
    "                            WHERE OC.ID_ORDEM_COMPRA_GADO (+) = LO.ID_ORDEM_COMPRA_GADO) LO\n"
    "               CROSS JOIN KORVA_PEC.DESTINO_ABATE DA\n"
    "         WHERE H.ID_LINHA_PRODUCAO IN (%1)\n"
    "           AND H.DATA_ABATE IN (%2)\n" R10_PAINEL_ITENS
    "           AND R.ID_REGISTRO_ABATE = HI.ID_REGISTRO_ABATE\n"
    "           AND (((:LIMITARCARCACAS = 1) AND (R.ID_REGISTRO_ABATE >= :PRIMEIRA)\n"
    "                 AND (R.ID_REGISTRO_ABATE <= :ULTIMA)) OR (:LIMITARCARCACAS = 0))\n"
    "           AND " R10_PAINEL_CARCACA "           AND LO.ID_LOTE_ABATE = R.ID_LOTE_ABATE\n"
    "           AND DA.ID_DESTINO_ABATE = " R10_PAINEL_DESTINO_PH "\n"
    "           AND " R10_PAINEL_PROCEDENCIA "\n"
    "         GROUP BY GROUPING SETS ((H.DATA_ABATE, HI.VALOR_PH), (H.ID_CAMARA, HI.VALOR_PH),\n"
    "                                (LO.ID_PECUARISTA, LO.ID_PROPRIEDADE_RURAL, "
    "HI.VALOR_PH))) G,\n"
    "       KORVA_MAT.CAMARA C,\n"
    "       KORVA_PEC.PECUARISTA PE,\n"
    "       KORVA_PEC.PROPRIEDADE_RURAL PR\n"
    " WHERE C.ID_CAMARA (+) = G.ID_CAMARA\n"
    "   AND PE.ID_PECUARISTA (+) = G.ID_PECUARISTA\n"
    "   AND PR.ID_PROPRIEDADE_RURAL (+) = G.ID_PROPRIEDADE_RURAL";

static const char *const kFaixaDasLeituras =
    "SELECT /*PRG#8431*/ MIN(HI.ID_REGISTRO_ABATE) PRIMEIRA, MAX(HI.ID_REGISTRO_ABATE) ULTIMA\n"
    "  FROM KORVA_PEC.HISTORICO_ABERTURA_CAMARA H,\n"
    "       KORVA_PEC.HISTORICO_ABERTURA_CAMARA_ITEM HI\n"
    " WHERE H.ID_LINHA_PRODUCAO IN (%1)\n"
    "   AND H.DATA_ABATE IN (%2)\n"
    "   AND HI.ID_HISTORICO_ABERTURA_CAMARA = H.ID_HISTORICO_ABERTURA_CAMARA";

// The lines and the days of a period written into a text's %1 and %2: numbers and dates
// of the module's own making, nothing a user typed.
static QString comLinhasEDias(const char *texto, const QVector<int> &linhas, const QDate &inicio,
                              const QDate &fim)
{
    QStringList ids;
    for (const int linha : linhas)
        ids << QString::number(linha);
    QStringList dias;
    for (QDate dia = inicio; dia <= fim; dia = dia.addDays(1))
        dias << QStringLiteral("DATE '%1'").arg(dia.toString(QStringLiteral("yyyy-MM-dd")));
    return QString::fromLatin1(texto).arg(ids.join(QStringLiteral(", ")),
                                          dias.join(QStringLiteral(", ")));
}

QString leiturasAgrupadas(const QVector<int> &linhas, const QDate &inicio, const QDate &fim)
{
    return comLinhasEDias(kLeiturasAgrupadas, linhas, inicio, fim);
}

QString faixaDasLeituras(const QVector<int> &linhas, const QDate &inicio, const QDate &fim)
{
    return comLinhasEDias(kFaixaDasLeituras, linhas, inicio, fim);
}

// The period's range is what the file's engine searches the openings by; each day of
// the list is then compared with the opening's date.
const char *const LeiturasUmaAUma =
    "SELECT /*PRG#8431*/ H.DATA_ABATE, H.ID_CAMARA, HI.BANDA, HI.VALOR_PH, HI.ID_REGISTRO_ABATE\n"
    "  FROM KORVA_PEC.HISTORICO_ABERTURA_CAMARA H,\n"
    "       KORVA_PEC.HISTORICO_ABERTURA_CAMARA_ITEM HI,\n"
    "       KORVA_MAT.CAMARA C\n"
    " WHERE H.ID_LINHA_PRODUCAO IN (SELECT NUMERO FROM KORVA.CLAUSULA_IN WHERE CHAVE = "
    "{ChaveLinhaPainel})\n"
    "   AND H.DATA_ABATE >= TO_DATE(:DATA_INICIAL,'DD/MM/YYYY')\n"
    "   AND H.DATA_ABATE <= TO_DATE(:DATA_FINAL,'DD/MM/YYYY')\n"
    "   AND H.DATA_ABATE IN (SELECT TO_DATE(CARACTER,'DD/MM/YYYY') FROM KORVA.CLAUSULA_IN "
    "WHERE CHAVE = {ChaveDiaPainel})\n" R10_PAINEL_ITENS;

#define R10_PAINEL_CARCACAS                                                                        \
    "SELECT /*PRG#8431*/ R.ID_REGISTRO_ABATE, R.ID_LOTE_ABATE, R.PROCEDENCIA_PH, "                 \
    "R.PROCEDENCIA_PH_B\n"                                                                         \
    "  FROM KORVA_PEC.REGISTRO_ABATE R\n"

const char *const CarcacasDaFaixa = R10_PAINEL_CARCACAS " WHERE R.ID_REGISTRO_ABATE >= :PRIMEIRA\n"
                                                        "   AND R.ID_REGISTRO_ABATE <= :ULTIMA\n"
                                                        "   AND " R10_PAINEL_CARCACA;

const char *const Carcacas = R10_PAINEL_CARCACAS " WHERE " R10_PAINEL_CARCACA;

const char *const FaixaDasCarcacas = "SELECT /*PRG#8431*/ MIN(R.ID_REGISTRO_ABATE), "
                                     "MAX(R.ID_REGISTRO_ABATE) FROM KORVA_PEC.REGISTRO_ABATE R";

const char *const Lotes = "SELECT /*PRG#8431*/ LO.ID_LOTE_ABATE, LO.ID_DESTINO_ABATE, "
                          "LO.ID_ORDEM_COMPRA_GADO FROM KORVA_PEC.LOTE_ABATE LO";

const char *const Destinos = "SELECT /*PRG#8431*/ DA.ID_DESTINO_ABATE FROM "
                             "KORVA_PEC.DESTINO_ABATE DA WHERE " R10_PAINEL_PROCEDENCIA;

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

#undef R10_PAINEL_ITENS
#undef R10_PAINEL_CARCACA
#undef R10_PAINEL_CARCACAS
#undef R10_PAINEL_DESTINO_PH
#undef R10_PAINEL_PROCEDENCIA

} // namespace panel::sql
