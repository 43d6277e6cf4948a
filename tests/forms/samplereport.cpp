/*
 * Builds a fixed list report in code, so that tests and screenshots have known data without a
 * database. The constructor fills the pipeline first, then ties it to the report and lays out
 * header, detail and footer. Header captions and detail fields use the same column positions and
 * must keep the same order.
 */
#include "samplereport.h"

#include "engine/band.h"
#include "engine/shapes.h"
#include "engine/textelement.h"

#include <QDate>

namespace formstest {

SampleReport::SampleReport(int rows, bool brokenField)
    : pipeline(QStringLiteral("itens"), {"CAMARA", "LOTE", "SEQUENCIA", "LADO", "PESO"}),
      report(QStringLiteral("ppRelatorio"))
{
    // For example, i = 45 gives chamber 1 + 45 / 40 = 2, lot 100 + 45 / 10 = 104, sequence 46,
    // side B and weight 110.25 + 33.75 = 144. The values must follow the order of the column names
    // above.
    for (int i = 0; i < rows; ++i)
        pipeline.addRow({1 + i / 40, 100 + i / 10, i + 1, i % 2 ? "B" : "A", 110.25 + i * 0.75});
    report.pageSetup().orientation = QPageLayout::Landscape;
    report.pageSetup().documentName = QStringLiteral("Relatório de teste");
    // The report is given a pointer to the pipeline. The pipeline is declared first in the class,
    // so it is destroyed after the report.
    report.setPipeline(&pipeline);
    report.setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    // Captures this, so the object must stay where it was built.
    report.beforePrint = [this] { ++generations; };

    engine::Band &header = report.addBand(engine::BandKind::PageHeader, 18);
    auto *title = header.add<engine::Label>("lblTitulo");
    title->setGeometry(0, 2, 284, 8);
    title->setCaption(QStringLiteral("Relatório de teste"));
    title->setFont(QStringLiteral("Arial"), 14, true);
    title->setAlignment(Qt::AlignHCenter);
    const char *captions[] = {"Câmara", "Lote", "Sequência", "Lado", "Peso"};
    for (int c = 0; c < 5; ++c) {
        auto *caption = header.add<engine::Label>(QStringLiteral("lblCol%1").arg(c));
        caption->setGeometry(10 + c * 50, 12, 45, 5);
        caption->setCaption(QString::fromUtf8(captions[c]));
        caption->setFont(QStringLiteral("Arial"), 9, true);
    }
    auto *rule = header.add<engine::Line>("linTitulo");
    rule->setGeometry(0, 17.5, 284, 0.3);

    engine::Band &detail = report.addBand(engine::BandKind::Detail, 6);
    const char *fields[] = {"CAMARA", "LOTE", "SEQUENCIA", "LADO", "PESO"};
    for (int c = 0; c < 5; ++c) {
        auto *text = detail.add<engine::DataText>(QStringLiteral("txtCol%1").arg(c));
        text->setGeometry(10 + c * 50, 0.5, 45, 5);
        // With brokenField the weight column asks for a field the pipeline does not have.
        text->setFieldName(QLatin1String(brokenField && c == 4 ? "NAO_EXISTE" : fields[c]));
        text->setFont(QStringLiteral("Arial"), 9);
        if (c == 4)
            text->setDisplayFormat(QStringLiteral("#,0.000;-#,0.000"));
    }

    engine::Band &footer = report.addBand(engine::BandKind::PageFooter, 8);
    auto *page = footer.add<engine::SystemVariable>("varPagina");
    page->setGeometry(234, 2, 50, 5);
    page->setVariable(engine::Variable::PageNumberDescription);
    page->setAlignment(Qt::AlignRight);
    page->setFont(QStringLiteral("Arial"), 8);
}

} // namespace formstest
