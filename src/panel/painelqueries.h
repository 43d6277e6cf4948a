#pragma once

namespace panel::sql {

// The panel's statements, Oracle SQL as the rest of the module. Their lists travel under
// keys of their own (reports::ChaveLinhaPainel and the like), so that a panel read on the
// connection of a report still being paged leaves that report's lists as its start wrote
// them; the texts name them and go through reports::comChaves().

/// On a server: the half carcasses of the period are joined and filtered once (the WITH
/// block) and counted by pH value per day, per chamber and per producer, each group a row
/// marked by TABELA ('D', 'C', 'P'). Mean, median, shares, totals and the histogram come
/// out exact from those counts.
extern const char *const Leituras;

/// On the embedded database: the same half carcasses, one row each (DATA_ABATE,
/// ID_CAMARA, ID_ORDEM_COMPRA_GADO, VALOR_PH), counted by the module. The file's engine
/// would sort every reading once per grouping; the module counts them in one pass.
extern const char *const LeiturasUmaAUma;
/// Every chamber (ID_CAMARA, CODIGO_CAMARA, DESCRICAO) and every purchase order with its
/// producer and property (ID_ORDEM_COMPRA_GADO, ID_PECUARISTA, NOME_PECUARISTA,
/// ID_PROPRIEDADE_RURAL, NOME_PROPRIEDADE, MUNICIPIO, UF), to name what LeiturasUmaAUma
/// counted.
extern const char *const Camaras;
extern const char *const Ordens;

} // namespace panel::sql
