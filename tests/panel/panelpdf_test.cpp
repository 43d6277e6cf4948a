#include "panelplant.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <set>

namespace {

struct PanelRun
{
    int exitCode = -1;
    QString output;
    QStringList pages; ///< the PDF's text, page by page, blanks collapsed
    QString pdfImages; ///< pdfimages -list of the file
};

QString collapse(QString text)
{
    static const QRegularExpression blanks(QStringLiteral("[ \\t]+"));
    return text.replace(blanks, QStringLiteral(" "));
}

/// Runs `r10host --panel` on the plant as a scheduled run would, with `painel` as the
/// settings' [painel] section, and reads the PDF back.
PanelRun runPanel(PanelPlant &plant, const QString &pdf, const QStringList &options,
                  const QByteArray &painel = {})
{
    PanelRun run;
    run.output = runHost(plant, QStringList{"--panel", pdf} + options, painel, &run.exitCode);
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {"-layout", pdf, "-"});
    EXPECT_TRUE(text.waitForFinished(60000));
    for (const QString &page : QString::fromUtf8(text.readAllStandardOutput()).split(u'\f'))
        run.pages << collapse(page);
    QProcess images;
    images.start(QStringLiteral("pdfimages"), {"-list", pdf});
    EXPECT_TRUE(images.waitForFinished(60000));
    run.pdfImages = QString::fromUtf8(images.readAllStandardOutput());
    return run;
}

QString runOut(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(60000));
    return QString::fromUtf8(process.readAllStandardOutput());
}

/// The lines of a page's text that are not blank.
QStringList linesOf(const QString &page)
{
    QStringList lines;
    for (const QString &line : page.split(u'\n')) {
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    }
    return lines;
}

/// "12.345" as the tables print a count.
long long count(const QString &text)
{
    return QString(text).remove(u'.').toLongLong();
}

class PanelPdf : public HandMadePlantSuite
{
};

TEST_F(PanelPdf, TheTablesHeadingsAndFooterReadBack)
{
    const QString pdf = s_plant->dir.filePath("painel.pdf");
    const PanelRun run =
        runPanel(*s_plant, pdf,
                 {"--from", "06/05/2024", "--to", "07/05/2024", "--line", "10", "--line", "12"});
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains("painel gravado em")) << run.output.toStdString();
    const QString all = run.pages.join(u'\n');
    const QStringList expected = {
        // Every page: title, period, lines, filters, user, emission, page, definition.
        "Painel de pH em Meias Carcaças",
        "Período: 06/05/2024 a 07/05/2024 Linhas: Linha Dois, Linha Um",
        "Filtros: Situação: Todas; Habilitações: <Todas>; Câmaras: <Todas>; Idades: <Todas>",
        "Usuário: TESTE",
        "Página 1 de 3",
        "Página 2 de 3",
        "Página 3 de 3",
        "Meia carcaça lida: um item das aberturas de câmara",
        // The charts' own texts, as text, not pictures.
        "Percentual diário de meias carcaças acima dos limites",
        "Histograma do pH (faixas de 0,05)",
        "p diário: pH ≥ 5,8 com limites de 3 sigma", // "fi" comes out as a ligature
        "Funil de produtores: pH ≥ 5,8 por leituras com pH",
        "12 meias carcaças lidas, 11 com pH; média 5,84, mediana 5,80; pH ≥ 5,8: 63,6%; pH ≥ "
        "6,0: 27,3%",
        // The tables; 5.825 is printed 5,82 (a half goes to the even neighbour).
        "Data Lidas Com pH Média Mediana pH ≥ 5,8 pH ≥ 6,0",
        "06/05/2024 6 5 5,87 5,80 60,0% 40,0%",
        "1 (produtor sem nome) Chácara Gama MT 2 2 5,82 5,82 100,0% 0,0% —",
        "2 Ana Criadora Fazenda Alfa Campo Grande/MS 6 6 5,84 5,85 66,7% 33,3%",
        "3 (produtor não informado) 2 2 5,90 5,90 50,0% 50,0%",
        "4 Bruno Pecuarista Sítio Beta Dourados/MS 2 1 5,79 5,79 0,0% 0,0%",
        "2 Câmara 02 6 5 5,85 5,80 60,0% 20,0%",
    };
    for (const QString &text : expected)
        EXPECT_TRUE(all.contains(text)) << text.toStdString() << "\n" << all.toStdString();
    EXPECT_EQ(run.pages.size() - (run.pages.back().trimmed().isEmpty() ? 1 : 0), 3);
    // Charts painted as vectors: the file holds no picture at all.
    EXPECT_EQ(run.pdfImages.split(u'\n', Qt::SkipEmptyParts).size(), 2)
        << run.pdfImages.toStdString();
}

TEST_F(PanelPdf, RefusalsLeaveAnEarlierFileAsItWas)
{
    struct Caso
    {
        const char *nome;
        QStringList opcoes;
        QByteArray painel;
        int status;
        const char *mensagem;
    };
    const Caso casos[] = {
        {"sem leituras",
         {"--from", "01/01/2023", "--to", "31/01/2023"},
         {},
         3,
         "Nenhuma meia carcaça lida de 01/01/2023 a 31/01/2023"},
        {"linha sem permissão",
         {"--from", "06/05/2024", "--to", "07/05/2024", "--line", "13"},
         {},
         2,
         "A linha de produção 13 não existe ou não está disponível para o usuário."},
        {"período invertido",
         {"--from", "07/05/2024", "--to", "06/05/2024"},
         {},
         2,
         "Período inválido"},
        {"mais de 366 dias", {"--from", "01/01/2023", "--to", "02/01/2024"}, {}, 2, "tem 367 dias"},
        {"data que não é data",
         {"--from", "31/02/2024", "--to", "06/05/2024"},
         {},
         2,
         "'31/02/2024' não é uma data válida"},
        {"limite mal escrito",
         {"--from", "06/05/2024", "--to", "07/05/2024"},
         "limite1=cinco\n",
         2,
         "[painel] limite1=cinco não é um pH"},
    };
    const QString pdf = s_plant->dir.filePath("anterior.pdf");
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        {
            QFile f(pdf);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("painel anterior");
        }
        const PanelRun run = runPanel(*s_plant, pdf, c.opcoes, c.painel);
        EXPECT_EQ(run.exitCode, c.status) << run.output.toStdString();
        EXPECT_TRUE(run.output.contains(QString::fromUtf8(c.mensagem))) << run.output.toStdString();
        QFile f(pdf);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("painel anterior"));
    }
}

TEST_F(PanelPdf, TheThresholdsComeFromTheSettings)
{
    const QString pdf = s_plant->dir.filePath("limites.pdf");
    const PanelRun run = runPanel(*s_plant, pdf, {"--from", "06/05/2024", "--to", "07/05/2024"},
                                  "limite1=5,85\nlimite2=6.1\nminimo_leituras=2\n");
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    const QString all = run.pages.join(u'\n');
    for (const char *text : {"Data Lidas Com pH Média Mediana pH ≥ 5,85 pH ≥ 6,1",
                             "06/05/2024 6 5 5,87 5,80 40,0% 20,0%",
                             "Produtores: pH ≥ 5,85 (com ao menos 2 leituras com pH)"})
        EXPECT_TRUE(all.contains(QString::fromUtf8(text))) << text << "\n" << all.toStdString();
}

// Written by the engine's own writer: its Producer, every font an embedded subset mapped
// back to Unicode and of the one family checked before writing (the charts' text too, not
// the desktop's font), and the charts of the first page as paths, not a picture of them.
TEST_F(PanelPdf, IsWrittenByTheEnginesWriterWithChartsAsVectors)
{
    const QString pdf = s_plant->dir.filePath("escritor.pdf");
    const PanelRun run = runPanel(*s_plant, pdf, {"--from", "06/05/2024", "--to", "07/05/2024"});
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(runOut("pdfinfo", {pdf}).contains(QRegularExpression("Producer: +r10report\n")));

    const QStringList fonts = runOut("pdffonts", {pdf}).split(u'\n', Qt::SkipEmptyParts).mid(2);
    EXPECT_GE(fonts.size(), 2);
    static const QRegularExpression subset(QStringLiteral("^[A-Z]{6}\\+LiberationSans\\S* "));
    for (const QString &line : fonts) {
        const QStringList c = line.split(u' ', Qt::SkipEmptyParts);
        EXPECT_TRUE(subset.match(line).hasMatch()) << line.toStdString();
        EXPECT_EQ(c.mid(c.size() - 5, 3), QStringList({"yes", "yes", "yes"})) << line.toStdString();
    }

    // The first page's content: many path segments, no image drawn.
    const QString pages = runOut("qpdf", {"--show-pages", pdf});
    const QRegularExpressionMatch content =
        QRegularExpression(QStringLiteral("page 1: .*\\n *content:\\n *(\\d+) 0 R")).match(pages);
    ASSERT_TRUE(content.hasMatch()) << pages.toStdString();
    const QString stream =
        runOut("qpdf", {"--show-object=" + content.captured(1), "--filtered-stream-data", pdf});
    EXPECT_GT(stream.count(QRegularExpression(QStringLiteral(" [lc]\\n"))), 500);
    EXPECT_GT(stream.count(QStringLiteral(" TJ ")), 50) << "the charts' labels as text";
    EXPECT_FALSE(stream.contains(QStringLiteral(" Do "))) << "no picture on the page";
}

// A table longer than a page goes on with its title "(continuação)" and its column header
// on every page; no row is lost between pages and no title is left without its rows.
TEST(PanelPdfLongTables, GoOnWithTheirTitleAndHeaderOnEveryPage)
{
    const auto plant = PanelPlant::demo(4, 1, 45);
    const QString pdf = plant->dir.filePath("longo.pdf");
    const PanelRun run = runPanel(*plant, pdf, {"--from", "06/05/2024", "--to", "30/06/2024"});
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    const QString header = QStringLiteral("Data Lidas Com pH Média Mediana pH ≥ 5,8 pH ≥ 6,0");
    static const QRegularExpression dayRow(QStringLiteral("^(\\d\\d/\\d\\d/\\d{4}) ([\\d.]+) "));
    std::set<QString> days;
    long long read = 0;
    int continued = 0;
    for (int i = 2; i < run.pages.size(); ++i) {
        SCOPED_TRACE(i + 1);
        const QStringList lines = linesOf(run.pages[i]);
        int headerAt = -1;
        for (int k = 0; k < lines.size(); ++k) {
            const QString &line = lines[k];
            if (line == header && headerAt < 0)
                headerAt = k;
            if (line.startsWith(QStringLiteral("Por dia (continuação)"))) {
                ++continued;
                EXPECT_EQ(k + 1 < lines.size() ? lines[k + 1] : QString(), header);
            }
            // A table's title is followed by its header and at least one row.
            if (line.startsWith(QStringLiteral("Por "))) {
                ASSERT_LT(k + 2, lines.size()) << line.toStdString();
                EXPECT_FALSE(lines[k + 2].startsWith(QStringLiteral("Meia carcaça lida:")))
                    << line.toStdString();
            }
            const QRegularExpressionMatch m = dayRow.match(line);
            if (!m.hasMatch())
                continue;
            EXPECT_GE(headerAt, 0) << "a row before the column header: " << line.toStdString();
            EXPECT_TRUE(days.insert(m.captured(1)).second)
                << "printed twice: " << line.toStdString();
            read += count(m.captured(2));
        }
    }
    EXPECT_GE(days.size(), 40u);
    EXPECT_GE(continued, 1);
    // Every day's readings add up to the period's, as the first page says.
    const QRegularExpressionMatch total =
        QRegularExpression(QStringLiteral("([\\d.]+) meias carcaças lidas")).match(run.pages[0]);
    ASSERT_TRUE(total.hasMatch()) << run.pages[0].toStdString();
    EXPECT_EQ(read, count(total.captured(1)));
}

} // namespace
