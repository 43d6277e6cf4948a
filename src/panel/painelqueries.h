#pragma once

#include <QDate>
#include <QString>
#include <QVector>

namespace panel::sql {

// The panel's statements, Oracle SQL as the rest of the module. Their lists travel under
// keys of their own (reports::ChaveLinhaPainel and the like), so that a panel read on the
// connection of a report still being paged leaves that report's lists as its start wrote
// them; the texts name them and go through reports::comChaves().

/// On a server: the half carcasses of the period are joined and filtered once and counted
/// by pH value per day, per chamber and per producer in the same pass (grouping sets),
/// each group a row marked by TABELA ('D', 'C', 'P'), the chamber's and the producer's
/// names joined to the counts. The lines and the days are written into the text: the
/// planner then knows how many openings the period holds, and joins their readings by
/// hashing the large tables for a year and by index for a few days. Mean, median, shares,
/// totals and the histogram come out exact from those counts.
/// The carcasses are those with ids from :PRIMEIRA to :ULTIMA when :LIMITARCARCACAS is 1
/// (see faixaDasLeituras), all of them when it is 0.
QString leiturasAgrupadas(const QVector<int> &linhas, const QDate &inicio, const QDate &fim);
/// On a server: the lowest and the highest carcass id (PRIMEIRA, ULTIMA) that the period's
/// openings of those lines read, both null when they read none.
QString faixaDasLeituras(const QVector<int> &linhas, const QDate &inicio, const QDate &fim);

/// On the embedded database: the readings of the period, one row each (DATA_ABATE,
/// ID_CAMARA, BANDA, VALOR_PH, ID_REGISTRO_ABATE), an opening at a time, counted by the
/// module. Their carcasses (CarcacasDaFaixa, Carcacas), lots and pH destinations (Lotes,
/// Destinos) are read once and looked up by the module: the file's engine would search
/// three tables for every reading, and would sort every reading once per grouping.
extern const char *const LeiturasUmaAUma;
/// The carcasses that pass the situation and the age list (ID_REGISTRO_ABATE,
/// ID_LOTE_ABATE, PROCEDENCIA_PH, PROCEDENCIA_PH_B): those with ids from :PRIMEIRA to
/// :ULTIMA, found by id, or all of them, read in the table's order.
extern const char *const CarcacasDaFaixa;
extern const char *const Carcacas;
/// The lowest and highest carcass id.
extern const char *const FaixaDasCarcacas;
/// Every lot (ID_LOTE_ABATE, ID_DESTINO_ABATE, ID_ORDEM_COMPRA_GADO).
extern const char *const Lotes;
/// The pH destinations that pass the habilitation list (ID_DESTINO_ABATE).
extern const char *const Destinos;
/// Every chamber (ID_CAMARA, CODIGO_CAMARA, DESCRICAO) and every purchase order with its
/// producer and property (ID_ORDEM_COMPRA_GADO, ID_PECUARISTA, NOME_PECUARISTA,
/// ID_PROPRIEDADE_RURAL, NOME_PROPRIEDADE, MUNICIPIO, UF), to name what LeiturasUmaAUma
/// counted.
extern const char *const Camaras;
extern const char *const Ordens;

} // namespace panel::sql
