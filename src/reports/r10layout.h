#pragma once

#include "engine/engine.h"
#include "reports/r10data.h"

#include <QImage>
#include <QMap>
#include <functional>
#include <optional>

namespace reports {

/// The printed report R10, ppRelatorio: A4 landscape, a page header with the company
/// logo, the title, the filters in force and the column headings; per chamber opening
/// the rows of its half carcasses; a footer with user, emission date and page number;
/// a summary with the counts by status of every opening of the report, the legend of
/// disqualification reasons with their counts and three signature lines.
///
/// The handlers read the data sets and the filter state they are given; the window
/// that owns both fills the state before each report start.
class R10Layout
{
public:
    R10Layout(R10Data &data, const R10Filtros &filtros);
    R10Layout(const R10Layout &) = delete;
    R10Layout &operator=(const R10Layout &) = delete;

    /// Where the company logo comes from (called at most once per layout).
    std::function<std::optional<QImage>()> logoProvider;

    engine::Report ppRelatorio;

    engine::QueryPipeline ppBDEPipeline1;  ///< Q_Relatorio
    engine::QueryPipeline ppBDEPipeline2;  ///< Q_RelatorioItem
    engine::MemoryPipeline ppBDEPipeline3; ///< counts by status of all openings printed
    engine::QueryPipeline ppBDEPipeline6;  ///< qLegendaAnomalias

    // Elements the handlers change.
    engine::Image *ppImage1 = nullptr;
    int ppImage1Tag = 0;
    engine::Label *ppLblCamara = nullptr;
    engine::Label *ppLblLote = nullptr;
    engine::Label *ppLblProcedencia = nullptr;
    engine::Label *ppLblIdade = nullptr;
    engine::Label *ppLabel7 = nullptr;
    engine::SystemVariable *ppSystemVariable1 = nullptr;
    engine::Shape *ppShape18 = nullptr;
    engine::DataText *ppDBText24 = nullptr;
    engine::SubReport *ppSubReport1 = nullptr;
    engine::SubReport *ppSubReport3 = nullptr;
    engine::SubReport *ppSubReport5 = nullptr;
    engine::Region *ppRegionaAssinaturas = nullptr;

    /// Whether a half carcass's anomaly list marks its "Conforme Para" cell red: any
    /// text but blanks does.
    static bool AnomaliaMarcada(const QString &anomalias);

    /// Half-carcass rows of the openings generated so far in the current generation.
    int itensImpressos() const { return m_itensImpressos; }

    void ppRelatorioBeforePrint();
    void ppHeaderBand1BeforePrint();
    void ppDetailBand1BeforePrint();
    void ppDetailBand5BeforePrint();
    void ppSummaryBand1BeforePrint();

private:
    void buildHeader();
    void buildItems(engine::Band &detail);
    void buildFooter();
    void buildSummary();

    R10Data &m_data;
    const R10Filtros &m_filtros;
    /// Half-carcass counts per status text, over the openings printed so far.
    QMap<QString, double> m_totais;
    int m_itensImpressos = 0;
};

} // namespace reports
