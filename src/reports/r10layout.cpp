/*
 * Builds the R10 report once, in the constructor, as bands and elements with fixed places, and
 * fills it with data while it prints. The handlers at the end copy the model into four in-memory
 * pipelines, which the elements read by field name. Control runs from the report's start, which
 * loads the openings, through the detail band, which loads the half carcasses of one opening, to
 * the summary, which loads the counts and the legend. With a reader set, the detail and summary
 * handlers ask it for their part first, because the model is filled only as far as it has been
 * read.
 */
#include "reports/r10layout.h"

#include "data/formatsettings.h"
#include "reports/filterlist.h"

#include <algorithm>
#include <iterator>

namespace reports {

namespace {

const QString kArial = QStringLiteral("Arial");
constexpr double kLargura = 284.3; // printable width, A4 landscape with 6.35 mm margins
const QColor kCinzaClaro(238, 238, 238);
const QColor kPrata(192, 192, 192);

// Boxes are in millimetres, counted from the corner of the container they go into: the page for
// neither a band nor a region. The container creates the element, and the returned pointer serves
// only for further settings, so many callers drop it.
engine::Label *addLabel(engine::ElementContainer &into, const QString &name, const QString &caption,
                        QRectF box, double points, bool bold = false,
                        Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto *label = into.add<engine::Label>(name);
    label->setGeometry(box.left(), box.top(), box.width(), box.height());
    label->setCaption(caption);
    label->setFont(kArial, points, bold);
    label->setAlignment(align);
    return label;
}

// Starts with plain Arial; a cell that wants another face or style calls setFont() again on the
// result. The field name has to be a column of the pipeline that feeds the report the element sits
// in.
engine::DataText *addDataText(engine::ElementContainer &into, const QString &name,
                              const QString &field, QRectF box, double points, Qt::Alignment align,
                              const QString &format = {})
{
    auto *text = into.add<engine::DataText>(name);
    text->setGeometry(box.left(), box.top(), box.width(), box.height());
    text->setFieldName(field);
    text->setFont(kArial, points);
    text->setAlignment(align);
    text->setDisplayFormat(format);
    return text;
}

// Without a fill the brush gets a default-constructed QColor, which Qt regards as invalid, not as
// a colour. A cell that must be white or grey therefore passes its colour.
engine::Shape *addFrame(engine::ElementContainer &into, const QString &name, QRectF box,
                        const QColor &fill = {}, double pen = 0.2)
{
    auto *shape = into.add<engine::Shape>(name);
    shape->setGeometry(box.left(), box.top(), box.width(), box.height());
    shape->setPenWidth(pen);
    shape->setBrushColor(fill);
    return shape;
}

engine::Line *addLine(engine::ElementContainer &into, const QString &name, QRectF box,
                      Qt::Orientation orientation = Qt::Horizontal)
{
    auto *line = into.add<engine::Line>(name);
    line->setGeometry(box.left(), box.top(), box.width(), box.height());
    line->setOrientation(orientation);
    line->setPenWidth(0.2);
    return line;
}

// One column of the half-carcass table. The page header and the item rows both walk the same
// table, so a heading stays above its cells when a column moves. The texts are UTF-8 literals and
// go through QString::fromUtf8, because the titles carry accents.
struct Coluna
{
    const char *fonte;
    const char *titulo;
    // Not a unique key: SISBOV and D.I.A. both show NUMERO_DIA, so element names built from it
    // need a further part.
    const char *campo;
    double left;
    // The designed width; the frames are drawn with larguraCelula() instead.
    double width;
    Qt::Alignment align;
    const char *formato;
    double pontos;
    bool quebra;
};

// Cell boxes of the half-carcass rows; the page header prints the headings above them.
// Fifteen-digit animal numbers and long anomaly lists take the narrow face so that they
// stay inside their cells.
const Coluna kColunas[] = {
    {"Arial", "Lote", "LOTE", 0.0, 6.9, Qt::AlignRight, "", 7, false},
    {"Arial", "Seq.", "SEQUENCIAL", 6.6, 8.2, Qt::AlignHCenter, "", 7, false},
    {"Arial", "Banda", "BANDA", 14.6, 8.7, Qt::AlignHCenter, "", 7, false},
    {"Arial", "Habilitação", "PROCEDENCIA", 23.0, 15.6, Qt::AlignHCenter, "", 7, false},
    {"Arial Narrow", "SISBOV", "NUMERO_DIA", 38.3, 17.9, Qt::AlignHCenter, "", 7, false},
    {"Arial Narrow", "D.I.A.", "NUMERO_DIA", 56.1, 21.7, Qt::AlignHCenter, "", 7, false},
    {"Arial", "Idade", "IDADE", 77.5, 25.6, Qt::AlignHCenter, "", 7, false},
    {"Arial", "Sexo", "SEXO", 102.6, 17.9, Qt::AlignHCenter, "", 7, false},
    {"Arial", "Peso Banda", "PESO_BANDA", 119.6, 22.0, Qt::AlignRight, "#,0.000;-#,0.000", 7,
     false},
    {"Arial", "Peso Total", "PESO_TOTAL", 141.1, 22.0, Qt::AlignRight, "#,0.000;-#,0.000", 7,
     false},
    {"Arial", "Acabamento", "ACABAMENTO", 162.8, 22.0, Qt::AlignHCenter, "", 7, true},
    {"Arial", "Conforme Para", "STATUS", 184.4, 71.2, Qt::AlignHCenter, "", 6, true},
    {"Arial Narrow", "Motivo Desclassificação", "ANOMALIAS", 255.1, 29.4, Qt::AlignHCenter, "", 6,
     true},
};

// Shared by the detail band of an opening, the sub-report inside it and the sub-report's own
// detail band, so a row starts out equally high on all three levels.
constexpr double kAlturaLinha = 4.76;

// The designed cells overlap their neighbours by a few tenths of a millimetre, which
// prints as doubled rules; each frame ends where the next cell starts instead.
double larguraCelula(int i)
{
    constexpr int n = int(std::size(kColunas));
    // "Lote" is designed 6.9 wide, but "Seq." starts at 6.6, so its frame is 6.6 - 0.0 = 6.6 wide.
    // This relies on the table being sorted by left.
    if (i + 1 < n)
        return kColunas[i + 1].left - kColunas[i].left;
    // The last column has no neighbour and is cut at the printable edge instead: min(29.4, 284.3 -
    // 255.1) = 29.2.
    return std::min(kColunas[i].width, kLargura - kColunas[i].left);
}
constexpr double kRecuo = 1.0; // text inset from the cell frame

} // namespace

// The model and the filters are kept by reference and read at print time, so both must outlive the
// layout. Only ppBDEPipeline3 gets its columns here, because its rows are built by hand in the
// summary handler; the other three take theirs from the model when printing starts or reaches the
// summary.
R10Layout::R10Layout(const R10Modelo &modelo, const R10Filtros &filtros)
    : ppRelatorio(QStringLiteral("ppRelatorio")),
      ppBDEPipeline1(QStringLiteral("ppBDEPipeline1"), {}),
      ppBDEPipeline2(QStringLiteral("ppBDEPipeline2"), {}),
      ppBDEPipeline3(QStringLiteral("ppBDEPipeline3"),
                     {QStringLiteral("STATUS"), QStringLiteral("QUANTIDADE")}),
      ppBDEPipeline6(QStringLiteral("ppBDEPipeline6"), {}), m_modelo(modelo), m_filtros(filtros)
{
    engine::PageSetup &page = ppRelatorio.pageSetup();
    page.paper = QPageSize::A4;
    page.orientation = QPageLayout::Landscape;
    page.margins = QMarginsF(6.35, 6.35, 6.35, 6.35);
    page.documentName = QStringLiteral("Report");
    ppRelatorio.setPipeline(&ppBDEPipeline1);
    ppRelatorio.setFileFormat(QStringLiteral("PDF"));
    ppRelatorio.setLocale(FormatSettings().Locale);
    ppRelatorio.setFileName(engine::Report::defaultFileName());

    // The build methods come before the handlers are attached: the code below looks bands up by
    // kind and goes through ppSubReport3, which buildItems() sets. A handler attached earlier
    // would find neither.
    buildHeader();
    engine::Band &detail = ppRelatorio.addBand(engine::BandKind::Detail, kAlturaLinha);
    detail.setMaxPerPage(30);
    buildItems(detail);
    buildFooter();
    buildSummary();

    // The handlers capture this, so the layout has to stay at its address; that is why the class
    // cannot be copied.
    ppRelatorio.beforePrint = [this] { ppRelatorioBeforePrint(); };
    // A printed or filed report is the whole model: read to its end first, in the
    // report's session, or refused.
    ppRelatorio.beforeOutput = [this] {
        // Without a reader the model was handed over whole and there is nothing left to fetch.
        if (!leitor)
            return;
        // If the rest cannot be read, concluir() throws out of this handler. If everything was
        // read already, it returns at once and reports no progress. The callback gets the number
        // of openings finished so far, hence the + 1: with 0 of 12 read, the text says opening 1
        // of 12.
        leitor->concluir([this](int lidas, int total) {
            if (ppRelatorio.progress)
                ppRelatorio.progress(QStringLiteral("Lendo as meias carcaças: abertura %1 de %2...")
                                         .arg(lidas + 1)
                                         .arg(total));
        });
    };
    ppRelatorio.band(engine::BandKind::PageHeader)->beforePrint = [this] {
        ppHeaderBand1BeforePrint();
    };
    detail.beforePrint = [this] { ppDetailBand1BeforePrint(); };
    // This one belongs to the band inside the sub-report, not to the outer detail band: it deals
    // with one half carcass, the outer one with a whole opening.
    ppSubReport3->report().band(engine::BandKind::Detail)->beforePrint = [this] {
        ppDetailBand5BeforePrint();
    };
    ppRelatorio.band(engine::BandKind::Summary)->beforePrint = [this] {
        ppSummaryBand1BeforePrint();
    };
}

// From top to bottom: logo and title, the framed block of filters, then the column headings, which
// end at the band's lower edge of 54.5. The four filter labels whose text is known only at print
// time are kept in members for ppRelatorioBeforePrint().
void R10Layout::buildHeader()
{
    engine::Band &band = ppRelatorio.addBand(engine::BandKind::PageHeader, 54.5);

    ppImage1 = band.add<engine::Image>(QStringLiteral("ppImage1"));
    ppImage1->setGeometry(0, 0, 45.0, 16.4);
    ppImage1->setStretch(true);
    ppImage1->setKeepAspectRatio(true);
    ppImage1->setCenter(true);

    addLabel(band, QStringLiteral("ppLabel12"), QStringLiteral("Registro de pH em Meias Carcaças"),
             QRectF(kLargura - 130, 11.1, 130, 6.0), 14, true, Qt::AlignRight | Qt::AlignTop);

    addFrame(band, QStringLiteral("ppShape30"), QRectF(0, 17.5, kLargura, 47.4 - 17.5));

    // One line of the filter block. A line with a field reads its value from the current opening's
    // row; a line without one gets a plain label that a handler fills.
    struct LinhaFiltro
    {
        const char *legenda;
        const char *nomeLegenda;
        const char *nomeValor;
        const char *campo; // empty: a label set at print time
        const char *formato;
        double top;
    };
    const LinhaFiltro linhas[] = {
        {"Linha Produção:", "ppLabel13", "ppDBText6", "DESCRICAO_LINHA", "", 18.8},
        {"Data do Abate:", "ppLabel14", "ppDBText10", "DATA_ABATE", "dd/mm/yyyy", 22.8},
        {"Habilitação:", "ppLabel25", "ppLblProcedencia", "", "", 26.7},
        {"Lote:", "ppLabel26", "ppLblLote", "", "", 30.7},
        {"Câmara:", "ppLabel27", "ppLblCamara", "", "", 34.4},
        {"Idade", "ppLabelIdade", "ppLblIdade", "", "", 38.4},
        {"Situação:", "ppLabel16", "ppDBText15", "SITUACAO_FILTRO", "", 42.5},
    };
    for (const LinhaFiltro &linha : linhas) {
        addLabel(band, QString::fromUtf8(linha.nomeLegenda), QString::fromUtf8(linha.legenda),
                 QRectF(1.0, linha.top, 26.0, 3.6), 8, true, Qt::AlignRight | Qt::AlignVCenter);
        const QRectF valor(28.05, linha.top, 200.0, 3.6);
        // Tests the first character: an empty literal holds just the terminating zero and takes
        // the label branch.
        if (*linha.campo) {
            addDataText(band, QString::fromUtf8(linha.nomeValor), QString::fromUtf8(linha.campo),
                        valor, 8, Qt::AlignLeft | Qt::AlignVCenter,
                        QString::fromUtf8(linha.formato));
        } else {
            // The caption is a placeholder; ppRelatorioBeforePrint() overwrites it with the filter
            // text at each start.
            auto *label = addLabel(band, QString::fromUtf8(linha.nomeValor),
                                   QStringLiteral("<Todas>"), valor, 8);
            const QString nome = label->name();
            // The member is chosen by element name, and the last branch takes whatever is left. A
            // further line without a field needs its own branch here, or it would replace
            // ppLblIdade and leave the age label with its placeholder.
            if (nome == u"ppLblProcedencia")
                ppLblProcedencia = label;
            else if (nome == u"ppLblLote")
                ppLblLote = label;
            else if (nome == u"ppLblCamara")
                ppLblCamara = label;
            else
                ppLblIdade = label;
        }
    }

    // Right-aligned to end at 130.0 + 140.0 = 270.0, just before the grey R10 box, which starts at
    // 284.3 - 13.5 = 270.8.
    auto *sif = addDataText(band, QStringLiteral("ppDBText21"), QStringLiteral("SIF"),
                            QRectF(130.0, 18.8, 140.0, 3.6), 8, Qt::AlignRight | Qt::AlignVCenter);
    sif->setFont(kArial, 8, false, true);
    sif->setAutoSize(true);

    addFrame(band, QStringLiteral("ppShape31"), QRectF(kLargura - 13.5, 18.3, 12.8, 6.0),
             kCinzaClaro, 0);
    addLabel(band, QStringLiteral("ppLabel29"), QStringLiteral("R10"),
             QRectF(kLargura - 13.5, 18.3, 12.3, 6.0), 11, true, Qt::AlignRight | Qt::AlignVCenter);

    for (int i = 0; i < int(std::size(kColunas)); ++i) {
        const Coluna &coluna = kColunas[i];
        // The headings fill the rest of the band, 54.5 - 46.9 = 7.6 high, and use the same left
        // and width as the item cells below them.
        const QRectF box(coluna.left, 46.9, larguraCelula(i), 54.5 - 46.9);
        const QString titulo = QString::fromUtf8(coluna.titulo);
        // Three letters of the title keep the names apart where the field repeats: the two
        // NUMERO_DIA headings end in "SIS" and "D.I".
        addFrame(band,
                 QStringLiteral("ppShapeTitulo_") + QString::fromUtf8(coluna.campo) +
                     titulo.left(3),
                 box);
        // This heading alone is printed without bold.
        const bool regular = titulo == u"Motivo Desclassificação";
        auto *label = addLabel(band, QStringLiteral("ppLabelTitulo_") + titulo, titulo,
                               box.adjusted(0.3, 0.3, -0.3, -0.3), 7, !regular,
                               Qt::AlignHCenter | Qt::AlignVCenter);
        label->setWordWrap(true);
    }
}

// Puts a sub-report into the detail band, so that each opening prints a table of its own. That
// table reads ppBDEPipeline2, which ppDetailBand1BeforePrint() refills for the opening about to
// print. The cells come from kColunas, with the STATUS cell built apart because its colours change
// from row to row.
void R10Layout::buildItems(engine::Band &detail)
{
    ppSubReport3 = detail.add<engine::SubReport>(QStringLiteral("ppSubReport3"));
    ppSubReport3->setGeometry(0, 0, kLargura, kAlturaLinha);
    ppSubReport3->setKeepTogether(true);
    engine::Report &itens = ppSubReport3->report();
    itens.setPipeline(&ppBDEPipeline2);
    engine::Band &band = itens.addBand(engine::BandKind::Detail, kAlturaLinha);

    for (int i = 0; i < int(std::size(kColunas)); ++i) {
        const Coluna &coluna = kColunas[i];
        const QString campo = QString::fromUtf8(coluna.campo);
        const QRectF box(coluna.left, 0, larguraCelula(i), kAlturaLinha);
        // Fifteen-digit numbers need all the width their cell has.
        const double recuo = QByteArrayView(coluna.campo) == "NUMERO_DIA" ? 0.3 : kRecuo;
        // The SISBOV cell is 56.1 - 38.3 = 17.8 wide and leaves 17.8 - 0.6 = 17.2 for the number;
        // the usual inset would leave 15.8. The height shrinks from 4.76 to 3.76 in all columns.
        const QRectF texto = box.adjusted(recuo, 0.5, -recuo, -0.5);
        const Qt::Alignment align = coluna.align | Qt::AlignVCenter;
        const QString fonte = QString::fromUtf8(coluna.fonte);
        // Frame and text go into a region of their own and into members, since
        // ppDetailBand5BeforePrint() recolours both. Their boxes count from the region's corner,
        // hence the zero origin. This branch wraps the text whatever quebra says and does not use
        // formato.
        if (campo == u"STATUS") {
            auto *region = band.add<engine::Region>(QStringLiteral("ppRegionConformePara"));
            region->setGeometry(box.left(), box.top(), box.width(), box.height());
            region->setBorder(false);
            region->setTransparent(true);
            region->setStretch(true);
            region->setKeepTogether(true);
            ppShape18 = addFrame(*region, QStringLiteral("ppShape18"),
                                 QRectF(0, 0, box.width(), box.height()), Qt::white);
            // The frame follows the region's height, so that a status text wrapped over several
            // lines stays inside its coloured cell.
            ppShape18->setStretchWithParent(true);
            ppDBText24 =
                addDataText(*region, QStringLiteral("ppDBText24"), campo,
                            QRectF(kRecuo, 0.5, box.width() - 2 * kRecuo, box.height() - 1.0),
                            coluna.pontos, align);
            ppDBText24->setFont(fonte, coluna.pontos);
            ppDBText24->setWordWrap(true);
            continue;
        }
        // The left position makes the name unique for the two NUMERO_DIA columns, which end in
        // 38.3 and 56.1.
        auto *frame = addFrame(
            band, QStringLiteral("ppShapeItem_") + campo + QString::number(coluna.left), box);
        // Each frame follows the height of the row; otherwise the cells beside a wrapped text
        // would end higher than the one that grew.
        frame->setStretchWithParent(true);
        auto *text = addDataText(
            band, QStringLiteral("ppDBTextItem_") + campo + QString::number(coluna.left), campo,
            texto, coluna.pontos, align, QString::fromUtf8(coluna.formato));
        // Replaces the Arial set by addDataText(), which matters for the columns in the narrow
        // face.
        text->setFont(fonte, coluna.pontos);
        text->setWordWrap(coluna.quebra);
    }
}

// The emission label and its date are kept in members because ppHeaderBand1BeforePrint() shows or
// hides them. The label ends at 222.0 + 13 = 235.0, where the date begins.
void R10Layout::buildFooter()
{
    engine::Band &band = ppRelatorio.addBand(engine::BandKind::PageFooter, 9.53);
    addLine(band, QStringLiteral("ppLine6"), QRectF(0, 5.0, kLargura, 0.5));
    const double top = 5.9;
    const double h = 3.5;
    addLabel(band, QStringLiteral("ppLabel17"), QStringLiteral("Korva - Qualidade Industrial"),
             QRectF(0, top, 90, h), 8);
    addLabel(band, QStringLiteral("ppNomeUsuario"), QStringLiteral("Usuario:"),
             QRectF(104.5, top, 13, h), 8);
    addDataText(band, QStringLiteral("ppDBText12"), QStringLiteral("USUARIO"),
                QRectF(117.5, top, 60, h), 8, Qt::AlignLeft | Qt::AlignVCenter);
    ppLabel7 = addLabel(band, QStringLiteral("ppLabel7"), QStringLiteral("Emissão:"),
                        QRectF(222.0, top, 13, h), 8);
    ppSystemVariable1 = band.add<engine::SystemVariable>(QStringLiteral("ppSystemVariable1"));
    ppSystemVariable1->setGeometry(235.0, top, 20, h);
    ppSystemVariable1->setVariable(engine::Variable::PrintDate);
    ppSystemVariable1->setDisplayFormat(QStringLiteral("dd/mm/yyyy"));
    ppSystemVariable1->setFont(kArial, 8);
    ppSystemVariable1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto *pagina = band.add<engine::SystemVariable>(QStringLiteral("ppSystemVariable2"));
    pagina->setGeometry(kLargura - 25, top, 25, h);
    pagina->setVariable(engine::Variable::PageNumberDescription);
    pagina->setDescription(QStringLiteral("Página %1"));
    pagina->setFont(kArial, 8);
    pagina->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

// Sets two tables side by side, the counts by status on the left (0 to 63.2) and the legend of
// reasons on the right (75.0 to 241.2), with the signatures below. Each table is a sub-report with
// its own title, detail and summary band and its own pipeline, so the two can grow to different
// heights. The rows arrive later, in ppSummaryBand1BeforePrint().
void R10Layout::buildSummary()
{
    engine::Band &band = ppRelatorio.addBand(engine::BandKind::Summary, 40.0);

    // Counts by status.
    ppSubReport1 = band.add<engine::SubReport>(QStringLiteral("ppSubReport1"));
    ppSubReport1->setGeometry(0, 1.9, 63.2, 5.0);
    ppSubReport1->setKeepTogether(true);
    {
        engine::Report &totais = ppSubReport1->report();
        // The field names used below, STATUS and QUANTIDADE, are the columns the constructor gave
        // this pipeline; a change has to be made in both places.
        totais.setPipeline(&ppBDEPipeline3);
        engine::Band &title = totais.addBand(engine::BandKind::Title, 18.0);
        title.setKeepWithNext(true); // a table split over pages keeps its heading above a row
        addFrame(title, QStringLiteral("ppShapeTotal"), QRectF(0, 4.0, 63.2, 6.0), kPrata, 0.2);
        addLabel(title, QStringLiteral("ppLabelTotal"), QStringLiteral("Total de Meias Carcaças"),
                 QRectF(1.0, 4.0, 61.2, 6.0), 9, true, Qt::AlignHCenter | Qt::AlignVCenter);
        addFrame(title, QStringLiteral("ppShapeTotalTitulo"), QRectF(0, 12.5, 63.0, 5.5));
        addLabel(title, QStringLiteral("ppLabelStatus"), QStringLiteral("Status"),
                 QRectF(1.0, 12.5, 40, 5.5), 8);
        addLabel(title, QStringLiteral("ppLabelQuantidade"), QStringLiteral("Quantidade"),
                 QRectF(41.5, 12.5, 20.5, 5.5), 7, false, Qt::AlignRight | Qt::AlignVCenter);

        engine::Band &detail = totais.addBand(engine::BandKind::Detail, 3.4);
        auto *status =
            addDataText(detail, QStringLiteral("ppDBTextStatus"), QStringLiteral("STATUS"),
                        QRectF(1.0, 0.2, 40.0, 3.0), 7, Qt::AlignLeft | Qt::AlignTop);
        status->setWordWrap(true);
        addDataText(detail, QStringLiteral("ppDBTextQuantidade"), QStringLiteral("QUANTIDADE"),
                    QRectF(41.5, 0.2, 20.5, 3.0), 7, Qt::AlignRight | Qt::AlignTop,
                    QStringLiteral("0"));
        // Left edge, the divider before the quantities, and right edge. The position also goes
        // into the name, so the three rules stay distinct.
        for (double x : {0.0, 41.5, 63.0}) {
            auto *rule = addLine(detail, QStringLiteral("ppLineTotal%1").arg(x),
                                 QRectF(x, 0, 0.5, 3.4), Qt::Vertical);
            // The vertical rules grow with a row whose status text wraps, and so leave no gap
            // above the next row.
            rule->setStretchWithParent(true);
        }
        // A rule on top of every row: with wrapped status texts the row grows downwards, and the
        // next row's rule (or the total's frame) closes it wherever it ends.
        auto *under = addLine(detail, QStringLiteral("ppLineTotalBase"), QRectF(0, 0, 63.0, 0.5));
        under->setStretchWithParent(false);

        engine::Band &summary = totais.addBand(engine::BandKind::Summary, 5.0);
        addFrame(summary, QStringLiteral("ppShapeTotalSoma"), QRectF(0, 0, 62.9, 4.0));
        addLabel(summary, QStringLiteral("ppLabelTotalSoma"), QStringLiteral("Total"),
                 QRectF(1.0, 0, 30, 4.0), 7, true);
        // Adds up the QUANTIDADE column of the rows printed above, the same figures that
        // R10Modelo::totalMeiasCarcacas() sums.
        auto *soma = summary.add<engine::Sum>(QStringLiteral("ppDBCalc1"));
        soma->setGeometry(41.5, 0.3, 20.5, 3.4);
        soma->setFieldName(QStringLiteral("QUANTIDADE"));
        soma->setDisplayFormat(QStringLiteral("0"));
        soma->setFont(kArial, 7);
        soma->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // A blank label takes up the last millimetre of the band, 4.0 + 1.0 = 5.0, below the frame
        // of the total.
        addLabel(summary, QStringLiteral("L2"), QStringLiteral("    "), QRectF(0, 4.0, 10, 1.0), 7);
    }

    // Legend of disqualification reasons.
    ppSubReport5 = band.add<engine::SubReport>(QStringLiteral("ppSubReport5"));
    ppSubReport5->setGeometry(75.0, 8.1, 166.2, 5.0);
    ppSubReport5->setKeepTogether(true);
    {
        engine::Report &legenda = ppSubReport5->report();
        // The columns of this pipeline come from the model's legend, so CODIGO, DESCRICAO and QTDE
        // below must be names that legend has. For a report without openings,
        // R10LeitorModelo::iniciar() sets exactly these three.
        legenda.setPipeline(&ppBDEPipeline6);
        engine::Band &title = legenda.addBand(engine::BandKind::Title, 14.6);
        title.setKeepWithNext(true);
        addLabel(title, QStringLiteral("ppLabelMotivos"),
                 QStringLiteral("Motivo Desclassificações"), QRectF(0, 2.0, 100, 5.0), 9, true);
        addFrame(title, QStringLiteral("ppShapeMotivos"), QRectF(0, 8.6, 166.2, 6.0), kCinzaClaro,
                 0.2);
        addLabel(title, QStringLiteral("ppLabelCodigo"), QStringLiteral("Código"),
                 QRectF(0.5, 8.6, 13.4, 6.0), 8, false, Qt::AlignRight | Qt::AlignVCenter);
        addLabel(title, QStringLiteral("ppLabelDescricao"), QStringLiteral("Descrição"),
                 QRectF(16.0, 8.6, 130, 6.0), 8);
        addLabel(title, QStringLiteral("ppLabelQtde"), QStringLiteral("Quantidade"),
                 QRectF(149.0, 8.6, 16.5, 6.0), 8, false, Qt::AlignRight | Qt::AlignVCenter);

        engine::Band &detail = legenda.addBand(engine::BandKind::Detail, 4.8);
        struct Celula
        {
            const char *campo;
            double left, width;
            Qt::Alignment align;
        };
        // Each cell starts where the one before it ends: 0 + 14.6 = 14.6 and 14.6 + 134.4 = 149.0.
        // The last ends at 149.0 + 18.0 = 167.0, the width of the total's frame.
        const Celula celulas[] = {{"CODIGO", 0, 14.6, Qt::AlignRight},
                                  {"DESCRICAO", 14.6, 134.4, Qt::AlignLeft},
                                  {"QTDE", 149.0, 18.0, Qt::AlignRight}};
        for (const Celula &c : celulas) {
            const QString campo = QString::fromUtf8(c.campo);
            auto *frame = addFrame(detail, QStringLiteral("ppShapeLegenda_") + campo,
                                   QRectF(c.left, 0, c.width, 4.8));
            frame->setStretchWithParent(true);
            // The text keeps 0.8 free on either side, so the description has 134.4 - 1.6 = 132.8.
            // Code and quantity are shown as whole numbers; the description is plain text and the
            // one cell that wraps.
            auto *text = addDataText(detail, QStringLiteral("ppDBTextLegenda_") + campo, campo,
                                     QRectF(c.left + 0.8, 0.4, c.width - 1.6, 4.0), 8,
                                     c.align | Qt::AlignVCenter,
                                     campo == u"DESCRICAO" ? QString() : QStringLiteral("0"));
            text->setWordWrap(campo == u"DESCRICAO");
        }

        engine::Band &summary = legenda.addBand(engine::BandKind::Summary, 6.0);
        addFrame(summary, QStringLiteral("ppShapeLegendaTotal"), QRectF(0, 0, 167.0, 4.8));
        addLabel(summary, QStringLiteral("ppLabelLegendaTotal"), QStringLiteral("Total"),
                 QRectF(15.4, 0, 40, 4.8), 8, true);
        auto *soma = summary.add<engine::Sum>(QStringLiteral("ppDBCalc2"));
        soma->setGeometry(149.8, 0.4, 16.4, 4.0);
        soma->setFieldName(QStringLiteral("QTDE"));
        soma->setDisplayFormat(QStringLiteral("0"));
        soma->setFont(kArial, 8);
        soma->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Fills the band below the total's frame, 4.8 + 1.2 = 6.0.
        addLabel(summary, QStringLiteral("L3"), QStringLiteral("    "), QRectF(0, 4.8, 10, 1.2), 8);
    }

    addLabel(band, QStringLiteral("L1"), QStringLiteral("    "), QRectF(0, 14.6, 10, 2.0), 8);

    // Signatures, below the tables however far they stretch.
    ppRegionaAssinaturas = band.add<engine::Region>(QStringLiteral("ppRegionaAssinaturas"));
    ppRegionaAssinaturas->setGeometry(0, 17.9, 283.9, 21.8);
    ppRegionaAssinaturas->setBorder(false);
    ppRegionaAssinaturas->setKeepTogether(true);
    const char *cargos[] = {"Inspetor de Qualidade", "Supervisor de Qualidade",
                            "Garantia de Qualidade"};
    // The outer lines stand 4.0 in from the region's edges and the middle one is centred at (283.9
    // - 58.7) / 2 = 112.6. With the third at 221.2, both gaps between the lines are 49.9.
    const double lefts[] = {4.0, (283.9 - 58.7) / 2, 283.9 - 58.7 - 4.0};
    for (int i = 0; i < 3; ++i) {
        addLine(*ppRegionaAssinaturas, QStringLiteral("ppLineAssinatura%1").arg(i + 1),
                QRectF(lefts[i], 14.0, 58.7, 0.5));
        addLabel(*ppRegionaAssinaturas, QStringLiteral("ppLabelAssinatura%1").arg(i + 1),
                 QString::fromUtf8(cargos[i]), QRectF(lefts[i], 15.0, 58.7, 4.0), 8, true,
                 Qt::AlignHCenter | Qt::AlignVCenter);
    }
    // A first anchor only; ppSummaryBand1BeforePrint() sets it again once it knows whether the
    // legend shows.
    ppRegionaAssinaturas->setShiftRelativeTo(ppSubReport1);
}

// Runs at the start of each generation, preview or print, and resets what the last one left
// behind. Only the openings are loaded here; half carcasses, counts and legend follow when their
// bands are reached.
void R10Layout::ppRelatorioBeforePrint()
{
    // The tag is set before the provider is called, so a provider that fails or has no logo is not
    // asked again by a later generation of this layout.
    if (ppImage1->isVisible() && ppImage1Tag == 0) {
        ppImage1Tag = 1;
        try {
            if (logoProvider) {
                if (const std::optional<QImage> logo = logoProvider())
                    ppImage1->setImage(*logo);
            }
        } catch (...) {
            // A report without its logo is still the report.
        }
    }
    ppLblCamara->setCaption(m_filtros.listaCamaraFiltro);
    ppLblLote->setCaption(m_filtros.listaLoteFiltro);
    ppLblProcedencia->setCaption(m_filtros.listaProcedenciaFiltro);
    ppLblIdade->setCaption(m_filtros.listaIdadeFiltro);

    // Each generation binds to the model as it stands now, the last start's.
    ppBDEPipeline1.setColumns(m_modelo.colunasAbertura);
    for (const R10Abertura &abertura : m_modelo.aberturas)
        ppBDEPipeline1.addRow(abertura.valores);
    // The column names are known this early because R10LeitorModelo::iniciar() reads the first
    // opening, or opens an empty detail when there is none.
    ppBDEPipeline2.setColumns(m_modelo.colunasItem);
    // Drops the rows of an earlier generation; the summary handler fills both again.
    ppBDEPipeline3.clearRows();
    ppBDEPipeline6.clearRows();
}

// Works on elements of the page footer although it hangs on the header band. Label and date follow
// the same filter flag, so neither prints without the other.
void R10Layout::ppHeaderBand1BeforePrint()
{
    ppLabel7->setVisible(m_filtros.ImprimiDataEmissao);
    ppSystemVariable1->setVisible(m_filtros.ImprimiDataEmissao);
}

// Loads the half carcasses of the opening about to print. The pipeline's row number serves as
// index into m_modelo.aberturas, which holds because ppRelatorioBeforePrint() added one row per
// opening in that order.
void R10Layout::ppDetailBand1BeforePrint()
{
    // Must come before itens is touched, which stays empty for an opening not yet read. For one
    // already read it returns at once, so a second generation does not query again.
    if (leitor)
        leitor->lerAte(ppBDEPipeline1.currentRow());
    // Without this the half carcasses of the opening before would print again under this one.
    ppBDEPipeline2.clearRows();
    for (const QVariantList &item :
         m_modelo.aberturas.at(size_t(ppBDEPipeline1.currentRow())).itens)
        ppBDEPipeline2.addRow(item);
}

void R10Layout::ppDetailBand5BeforePrint()
{
    const bool marcada =
        AnomaliaMarcada(ppBDEPipeline2.value(QStringLiteral("ANOMALIAS")).toString());
    // Both colours are set for each row, not just for marked ones: the same two elements serve all
    // rows, and a red cell would otherwise stay red on the rows after it.
    ppShape18->setBrushColor(marcada ? Qt::red : Qt::white);
    ppDBText24->setColor(marcada ? Qt::white : Qt::black);
}

bool R10Layout::AnomaliaMarcada(const QString &anomalias)
{
    return !trimBlanks(anomalias).isEmpty();
}

// The last handler to need data. The counts and the legend exist in the model only after
// concluir(), so it comes first; when beforeOutput has already read to the end, the call does
// nothing.
void R10Layout::ppSummaryBand1BeforePrint()
{
    if (leitor)
        leitor->concluir();
    // The handler runs once per generation, and rows kept from an earlier one would double the
    // counts and their total.
    ppBDEPipeline3.clearRows();
    for (const auto &[status, quantidade] : m_modelo.totais)
        ppBDEPipeline3.addRow({status, quantidade});
    ppBDEPipeline6.setColumns(m_modelo.legenda.colunas);
    for (const QVariantList &linha : m_modelo.legenda.linhas)
        ppBDEPipeline6.addRow(linha);

    // A legend without rows is hidden as a whole, so its title and headings do not stand above an
    // empty table. This has to be settled before the signatures are anchored, because a hidden
    // legend must not count as one of the two.
    ppSubReport5->setVisible(ppBDEPipeline6.rowCount() > 0);
    // The totals table can end lower than the legend beside it (many status texts, few
    // reasons): the signatures go below whichever of the two ends lower.
    if (ppSubReport5->isVisible())
        ppRegionaAssinaturas->setShiftRelativeTo({ppSubReport1, ppSubReport5});
    else
        ppRegionaAssinaturas->setShiftRelativeTo(ppSubReport1);
}

} // namespace reports
