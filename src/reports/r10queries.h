#pragma once

#include "reports/chavesclausulain.h"

#include <QDate>
#include <QString>

/// The SQL texts of report R10, in one place. They are Oracle SQL; values reach them
/// only as named parameters, except the two module-made values the lookup dialog's
/// queries must carry as text (a company code and a date).
namespace reports {

/// The texts below name the keys of the list-filter table ("{ChaveCamara}"): they run
/// through comChaves(); the functions return them so already.
namespace sql {

extern const char *const LinhaProducao;
extern const char *const Relatorio;
extern const char *const RelatorioItem;
extern const char *const Total;
extern const char *const Anomalias;
/// The legend reads the tally key, so its text is built around ChaveContagemAnomalias.
QString legendaAnomalias();
extern const char *const ParametroDataEmissao;
extern const char *const InsertContagem;
/// One statement that adds `linhas` rows to the tally key: binds HABILITACAO1, QTDE1,
/// HABILITACAO2, QTDE2, and so on.
QString insertContagens(int linhas);

extern const char *const PesquisaProcedencia;
extern const char *const PesquisaIdade;
/// The lot and chamber pickers carry the chosen line's company and the slaughter date
/// as text, because the lookup dialog takes its query as text only. Both values are
/// produced here from typed values, never from what the user typed.
QString pesquisaLote(double codigoEmpresa, const QDate &dataAbate);
QString pesquisaCamara(double codigoEmpresa, const QDate &dataAbate);

/// A company code as an SQL number literal; a date as the 'dd/mm/yyyy' text that the
/// queries read with TO_DATE(..., 'DD/MM/YYYY') (empty text when null).
QString numberLiteral(double value);
QString dateLiteral(const QDate &date);

} // namespace sql
} // namespace reports
