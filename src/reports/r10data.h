#pragma once

#include "db/query.h"

#include <QDate>
#include <QMap>
#include <QString>

namespace db {
class Connection;
}

namespace reports {

/// What the report window hands to its queries and to the printed report: the chosen
/// line, date and situation, the four list switches and texts of the last report
/// start, and the company's emission-date switch.
struct R10Filtros
{
    double idLinhaProducao = 0;
    QDate dataAbate;
    int situacao = 2; ///< 0 "Conforme", 1 "Não Conforme", 2 "Todas"
    qint16 filtrarCamara = 0;
    qint16 filtrarLote = 0;
    qint16 filtrarProcedencia = 0;
    qint16 filtrarIdade = 0;
    QString listaCamaraFiltro = QStringLiteral("<Todas>");
    QString listaLoteFiltro = QStringLiteral("<Todas>");
    QString listaProcedenciaFiltro = QStringLiteral("<Todas>");
    QString listaIdadeFiltro = QStringLiteral("<Todas>");
    bool ImprimiDataEmissao = false;
};

/// The data sets of report R10 on one connection, and the operations that open them.
/// Every list the queries filter by must already be in the list-filter table.
class R10Data
{
public:
    explicit R10Data(db::Connection &connection);
    R10Data(const R10Data &) = delete;
    R10Data &operator=(const R10Data &) = delete;

    db::Connection &connection() const { return m_connection; }

    db::Query Q_LinhaProducao;
    db::Query Q_Relatorio;
    db::Query Q_RelatorioItem;
    db::Query Q_Total;
    db::Query Q_Anomalias;
    db::Query qLegendaAnomalias;

    /// Production lines the session's user may report on, the current company's first.
    void OpenLinhaProducao();
    /// The company's switch for printing the emission date: true only for a value of 1.
    bool LerImprimiDataEmissao(double codigoEmpresa);
    /// One row per chamber opening of the line and date that passes the filters.
    void OpenRelatorio(const R10Filtros &filtros);
    /// Re-opens the half carcasses and the counts of one chamber opening.
    void OpenDetalhe(double idHistoricoAberturaCamara, double idCamara, const R10Filtros &filtros);
    /// Rebuilds the anomaly tally on this connection: one row per code occurrence under
    /// the tally key. A failing statement stops it with the database's error.
    void CountAnomalias(const R10Filtros &filtros);
    /// One tally row, through a statement of its own.
    void AddContagem(int chave, const QString &texto, double qtde);
    /// The legend: reasons found in the tally with their counts.
    void OpenLegenda();

private:
    db::Connection &m_connection;
};

/// Adds the counts of one opening (Q_Total's rows) to the counts per status text of
/// the report; the query is left on its first row.
void somarTotais(db::Query &total, QMap<QString, double> &totais);

} // namespace reports
