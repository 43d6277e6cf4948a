#pragma once

#include "engine/engine.h"
#include "reports/r10data.h"
#include "reports/r10model.h"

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
/// The handlers read the report's model and the filter state they are given. With a
/// reader, the model is read as the pages reach it (each opening's half carcasses before
/// it prints, the counts and legend before the summary), once: a second generation
/// (printing from the preview) prints the same model.
class R10Layout
{
public:
    R10Layout(const R10Modelo &modelo, const R10Filtros &filtros);
    R10Layout(const R10Layout &) = delete;
    R10Layout &operator=(const R10Layout &) = delete;

    /// Where the company logo comes from (called at most once per layout).
    std::function<std::optional<QImage>()> logoProvider;
    /// Reads the model as the pages need it; none when the model is already whole.
    R10LeitorModelo *leitor = nullptr;

    engine::Report ppRelatorio;

    engine::MemoryPipeline ppBDEPipeline1; ///< the chamber openings (Q_Relatorio)
    engine::MemoryPipeline
        ppBDEPipeline2; ///< half carcasses of the opening printing (Q_RelatorioItem)
    engine::MemoryPipeline ppBDEPipeline3; ///< counts by status of all openings
    engine::MemoryPipeline ppBDEPipeline6; ///< the legend (qLegendaAnomalias)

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

    const R10Modelo &m_modelo;
    const R10Filtros &m_filtros;
};

} // namespace reports
